/*
 * Turns the filters of a playing graph into audio and subtitle menu entries, and turns menu clicks
 * back into filter calls. FindGraphFilters scans the graph once for the interfaces the menus need.
 * The Get functions read the splitter and the subtitle filter into TKStreamEntry lists. The Fill
 * functions build checkable items that store an entry's indexes as dynamic properties, and EntryOf
 * reads them back. The Default functions pick an item by caption, and the Select functions apply a
 * clicked item to the filters and tick it.
 */
#include "forms/videostreams.h"

#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"
#include "core/text/kwideformat.h"
#include "forms/videomenus.h"
#include "media/core/uuids.h"
#include "media/filters/locale.h"

namespace kolvarin {

namespace {

using media::ComPtr;

// AddEntry writes these property names and EntryOf reads them, so the two must stay the same.
constexpr char kStreamIndex[] = "StreamIndex";
constexpr char kLanguageIndex[] = "LanguageIndex";

// The captions of the splitter's streams of the given major types.
template <class Accept>
void SplitterEntries(media::IAMStreamSelect* splitter, const char16_t* untitled, Accept accept,
                     std::vector<TKStreamEntry>& entries)
{
    // A null splitter or a failed Count adds nothing. A stream whose Info fails or whose major
    // type is rejected is skipped. Only accepted streams advance the running number, while
    // StreamIndex keeps the splitter's own index. For example, stream 0 video, then streams 1 and
    // 2 audio with no language, give "Audio Track 1" and "Audio Track 2" with stream indexes 1 and
    // 2.
    uint32_t count = 0;
    if (!splitter || media::Failed(splitter->Count(&count)))
        return;
    int running = 0;
    for (uint32_t i = 0; i < count; ++i) {
        media::AMMediaType type;
        media::LCID lcid = 0;
        std::u16string name;
        if (media::Failed(
                splitter->Info(static_cast<int32_t>(i), &type, nullptr, &lcid, nullptr, &name, nullptr, nullptr)) ||
            !accept(type.majortype))
            continue;
        ++running;
        std::u16string caption;
        // With a locale the caption is the trimmed English language name, plus " - name" when the
        // stream has a name.
        if (lcid) {
            caption = TrimWide(media::EnglishLanguageName(lcid));
            if (!name.empty())
                caption += u" - " + name;
        } else
            caption = WideFormat(untitled, running);
        // A splitter entry has no filter language here; the subtitle code may fill one in
        // afterwards.
        entries.push_back({caption, static_cast<int>(i), -1});
    }
}

// The indexes are stored as dynamic properties on the item, so EntryOf can recover the entry from
// the clicked action alone.
QAction* AddEntry(QMenu& menu, const TKStreamEntry& entry)
{
    QAction* item = menu.addAction(QString::fromStdU16String(entry.Caption));
    item->setCheckable(true);
    item->setProperty(kStreamIndex, entry.StreamIndex);
    item->setProperty(kLanguageIndex, entry.LanguageIndex);
    return item;
}

// Matches a substring in any case, so "eng" matches "English - Main".
bool Contains(const std::u16string& caption, const std::u16string& part)
{
    return WideLowerCase(caption).find(WideLowerCase(part)) != std::u16string::npos;
}

} // namespace

// Keeps the first filter that offers each interface, and one filter may fill several fields. A
// null graph or a failed enumeration leaves every field null. The loop ends at the first result
// other than S_OK.
TKGraphFilters FindGraphFilters(media::IFilterGraph* graph)
{
    TKGraphFilters found;
    ComPtr<media::IEnumFilters> filters;
    if (!graph || media::Failed(graph->EnumFilters(filters.put())))
        return found;
    ComPtr<media::IBaseFilter> filter;
    while (filters->Next(1, filter.put(), nullptr) == media::S_OK) {
        if (!found.Splitter)
            found.Splitter = filter.as<media::IAMStreamSelect>();
        if (!found.Subtitles)
            found.Subtitles = filter.as<media::IDirectVobSub>();
        if (!found.DvdControl)
            found.DvdControl = filter.as<media::IDvdControl2>();
        if (!found.DvdInfo)
            found.DvdInfo = filter.as<media::IDvdInfo2>();
    }
    return found;
}

std::vector<TKStreamEntry> GetAudioStreamEntries(media::IAMStreamSelect* splitter)
{
    std::vector<TKStreamEntry> entries;
    SplitterEntries(
        splitter, u"Audio Track %d", [](const media::GUID& major) { return major == media::MEDIATYPE_Audio; }, entries);
    return entries;
}

std::vector<TKStreamEntry> GetSubtitleStreamEntries(media::IAMStreamSelect* splitter, media::IDirectVobSub* subtitles)
{
    std::vector<TKStreamEntry> entries;
    // Without a subtitle filter the list stays empty, even when the splitter has subtitle streams.
    if (!subtitles)
        return entries;
    SplitterEntries(
        splitter, u"Subtitle Track %d",
        [](const media::GUID& major) { return major == media::MEDIATYPE_Subtitle || major == media::MEDIATYPE_Text; },
        entries);
    // The filter's embedded language shows whichever of the splitter's
    // streams is enabled: those streams choose it, and it is no entry of
    // its own.
    int32_t embedded = -1;
    // If the embedded language cannot be read, embedded stays -1. The splitter entries then keep
    // LanguageIndex -1, and no filter language is skipped below.
    if (!entries.empty() && media::Succeeded(subtitles->get_EmbeddedLanguage(&embedded)))
        for (TKStreamEntry& e : entries)
            e.LanguageIndex = embedded;
    int32_t count = 0;
    if (media::Failed(subtitles->get_LanguageCount(&count)))
        return entries;
    // Every filter language except the embedded one becomes an entry with no stream. For example,
    // with a count of 3 and an embedded language of 1, entries are added for languages 0 and 2.
    for (int32_t i = 0; i < count; ++i) {
        if (i == embedded)
            continue;
        std::u16string name;
        subtitles->get_LanguageName(i, &name);
        entries.push_back({TrimWide(name), -1, i});
    }
    return entries;
}

void FillAudioStreamMenu(QMenu& menu, const std::vector<TKStreamEntry>& entries)
{
    menu.clear();
    for (const TKStreamEntry& e : entries)
        AddEntry(menu, e);
}

void FillSubtitleStreamMenu(QMenu& menu, const std::vector<TKStreamEntry>& entries, const std::u16string& offText)
{
    menu.clear();
    if (entries.empty())
        return;
    // The off item has both indexes at -1, which is exactly what SelectSubtitleStream treats as
    // off.
    AddEntry(menu, {offText, -1, -1});
    menu.addSeparator();
    for (const TKStreamEntry& e : entries)
        AddEntry(menu, e);
}

// A null item gives an empty caption and both indexes at -1. A missing or non-integer property
// also reads as -1.
TKStreamEntry EntryOf(const QAction* item)
{
    TKStreamEntry e;
    if (!item)
        return e;
    bool ok = false;
    const int stream = item->property(kStreamIndex).toInt(&ok);
    e.StreamIndex = ok ? stream : -1;
    const int language = item->property(kLanguageIndex).toInt(&ok);
    e.LanguageIndex = ok ? language : -1;
    e.Caption = StreamName(item);
    return e;
}

std::u16string StreamName(const QAction* item)
{
    std::u16string name = item ? item->text().toStdU16String() : std::u16string();
    // Removes a single leading ampersand, the marker Qt uses for keyboard mnemonics.
    if (!name.empty() && name[0] == u'&')
        name.erase(0, 1);
    return name;
}

// Returns the first item whose caption contains the language. Otherwise it returns the first item,
// or null when the menu is empty.
QAction* DefaultAudioItem(const QMenu& menu, const std::u16string& language)
{
    const std::vector<QAction*> items = MenuItems(menu);
    if (!language.empty())
        for (QAction* a : items)
            if (Contains(a->text().toStdU16String(), language))
                return a;
    return items.empty() ? nullptr : items.front();
}

QAction* DefaultSubtitleItem(const QMenu& menu, const std::u16string& subtitle, bool subtitleFailed)
{
    const std::vector<QAction*> items = MenuItems(menu);
    // An empty preference or "-" skips the caption search.
    if (!subtitle.empty() && subtitle != u"-")
        for (QAction* a : items)
            if (Contains(a->text().toStdU16String(), subtitle))
                return a;
    // The "off" item, the separator and at least one subtitle.
    if (menu.actions().size() <= 2)
        return nullptr;
    return subtitleFailed ? items[1] : items[0];
}

bool SelectAudioStream(QMenu& menu, QAction* item, const TKGraphFilters& filters)
{
    if (!filters.Splitter)
        return false;
    // The splitter is asked to enable the item's stream, and the item is ticked without checking
    // the result of that call.
    filters.Splitter->Enable(EntryOf(item).StreamIndex, media::AMSTREAMSELECTENABLE_ENABLE);
    CheckOnly(MenuItems(menu), item);
    return true;
}

bool SelectSubtitleStream(QMenu& menu, QAction* item, const TKGraphFilters& filters)
{
    if (!filters.Subtitles)
        return false;
    const TKStreamEntry e = EntryOf(item);
    // Both indexes at -1 mark the off item, which only hides subtitles and leaves the selected
    // language as it was.
    if (e.StreamIndex < 0 && e.LanguageIndex < 0) {
        filters.Subtitles->put_HideSubtitles(true); // the "off" item
    } else {
        // The language is set before subtitles are shown again. Entries for filter languages have
        // no stream index, so they never touch the splitter.
        filters.Subtitles->put_SelectedLanguage(e.LanguageIndex);
        filters.Subtitles->put_HideSubtitles(false);
        if (filters.Splitter && e.StreamIndex > -1)
            filters.Splitter->Enable(e.StreamIndex, media::AMSTREAMSELECTENABLE_ENABLE);
    }
    CheckOnly(MenuItems(menu), item);
    return true;
}

} // namespace kolvarin
