/*
 * Finds the graph's stream selector, subtitle filter and disc interfaces, builds the audio and
 * subtitle choices from them, picks defaults by caption text and enables a chosen entry. Each
 * TKStreamEntry holds a caption, a splitter stream index and a subtitle-filter language index,
 * with -1 where there is none, and the Select functions act on whichever is set. Splitter streams
 * come first in splitter order, followed by the subtitle filter's own languages.
 */
#include "video/videotracks.h"

#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"
#include "core/text/kwideformat.h"
#include "media/core/uuids.h"
#include "media/filters/locale.h"

namespace kolvarin::video {

namespace {

using media::ComPtr;

// The captions of the splitter's streams of the given major types.
template <class Accept>
void SplitterEntries(media::IAMStreamSelect* splitter, const char16_t* untitled, Accept accept,
                     std::vector<TKStreamEntry>& entries)
{
    uint32_t count = 0;
    if (!splitter || media::Failed(splitter->Count(&count)))
        return;
    // Counts accepted streams only, so untitled captions are numbered within their type. Example:
    // the third stream, if it is the second audio stream, becomes "Audio Track 2", with stream
    // index 2.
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
        // A known locale gives its English name, plus " - name" when the stream has a name.
        if (lcid) {
            caption = TrimWide(media::EnglishLanguageName(lcid));
            if (!name.empty())
                caption += u" - " + name;
        } else
            caption = WideFormat(untitled, running);
        entries.push_back({caption, static_cast<int>(i), -1});
    }
}

bool Contains(const std::u16string& caption, const std::u16string& part)
{
    return WideLowerCase(caption).find(WideLowerCase(part)) != std::u16string::npos;
}

} // namespace

TKGraphFilters FindGraphFilters(media::IFilterGraph* graph)
{
    TKGraphFilters found;
    ComPtr<media::IEnumFilters> filters;
    if (!graph || media::Failed(graph->EnumFilters(filters.put())))
        return found;
    ComPtr<media::IBaseFilter> filter;
    while (filters->Next(1, filter.put(), nullptr) == media::S_OK) {
        // The first filter offering each interface wins, and one filter may fill several.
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
    // Without a subtitle filter there are no subtitle choices, even when the splitter has subtitle
    // streams.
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
    if (!entries.empty() && media::Succeeded(subtitles->get_EmbeddedLanguage(&embedded)))
        for (TKStreamEntry& e : entries)
            e.LanguageIndex = embedded;
    int32_t count = 0;
    if (media::Failed(subtitles->get_LanguageCount(&count)))
        return entries;
    for (int32_t i = 0; i < count; ++i) {
        // Example: 3 languages with embedded 0 add languages 1 and 2, each with stream index -1.
        if (i == embedded)
            continue;
        std::u16string name;
        subtitles->get_LanguageName(i, &name);
        entries.push_back({TrimWide(name), -1, i});
    }
    return entries;
}

int DefaultAudioEntry(const std::vector<TKStreamEntry>& entries, const std::u16string& language)
{
    // The first case-insensitive caption containing the language; otherwise the first entry; -1
    // when there are none.
    if (!language.empty())
        for (size_t i = 0; i < entries.size(); ++i)
            if (Contains(entries[i].Caption, language))
                return static_cast<int>(i);
    return entries.empty() ? -1 : 0;
}

int DefaultSubtitleEntry(const std::vector<TKStreamEntry>& choices, const std::u16string& subtitle, bool subtitleFailed)
{
    // An empty or "-" setting skips the caption search.
    if (!subtitle.empty() && subtitle != u"-")
        for (size_t i = 0; i < choices.size(); ++i)
            if (Contains(choices[i].Caption, subtitle))
                return static_cast<int>(i);
    // The "off" entry and at least one subtitle.
    if (choices.size() < 2)
        return -1;
    return subtitleFailed ? 1 : 0;
}

bool SelectAudioStream(const TKStreamEntry& entry, const TKGraphFilters& filters)
{
    if (!filters.Splitter)
        return false;
    // The result here means only that a splitter exists.
    filters.Splitter->Enable(entry.StreamIndex, media::AMSTREAMSELECTENABLE_ENABLE);
    return true;
}

bool SelectSubtitleStream(const TKStreamEntry& entry, const TKGraphFilters& filters)
{
    if (!filters.Subtitles)
        return false;
    // Both indices at -1 is the "off" entry that ReadTracks adds.
    if (entry.StreamIndex < 0 && entry.LanguageIndex < 0) {
        filters.Subtitles->put_HideSubtitles(true); // the "off" entry
    } else {
        filters.Subtitles->put_SelectedLanguage(entry.LanguageIndex);
        filters.Subtitles->put_HideSubtitles(false);
        // Entries of the filter's own languages only set the language; splitter entries also
        // enable their stream.
        if (filters.Splitter && entry.StreamIndex > -1)
            filters.Splitter->Enable(entry.StreamIndex, media::AMSTREAMSELECTENABLE_ENABLE);
    }
    return true;
}

} // namespace kolvarin::video
