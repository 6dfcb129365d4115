// The video controller's track lists (a file's streams or a disc's menus)
// and the disc's commands and events.
#include <string>

#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "media/core/controlif.h"
#include "playback/ksystem.h"
#include "video/dskitfiltergraph.h"
#include "video/dskitvideowindow.h"
#include "video/videocontroller.h"
#include "video/videocontroller_p.h"

namespace kolvarin::video {

namespace {

// Status texts (from 1).
constexpr int kTextDvdLanguage = 15, kTextDvdSubtitle = 16, kTextChapterOfTitle = 17, kTextAudiostream = 33,
              kTextSubtitlestream = 34;
// The subtitle list's "off" choice (VideoPopupMenu_Subtitles).
constexpr int kTextSubtitlesOff = 2;

// The play system's type, or None when there is no play system, so callers can test the type
// without a null check of their own.
TSystemType CurrentType() { return PlaySystem ? PlaySystem->SystemType() : TSystemType::None; }

// Only these two types have splitter streams to list. ReadTracks and SelectDefaultTracks return at
// once for a disc or any other type.
bool FileOrStream(TSystemType type) { return type == TSystemType::DirectXVideo || type == TSystemType::DirectXStream; }

// Collects the language texts that the disc handlers put into menu items and status messages. It
// is built fresh on each call, so a language switch shows on the next disc command.
TDvdTexts DvdTexts()
{
    TDvdTexts t;
    t.ShowSubtitles = Language.Text(TLanguageSection::VideoPopupMenu_Subtitles, 1);
    t.Title = Language.Text(TLanguageSection::VideoPopupMenu_JumpTo, 1);
    t.Chapter = Language.Text(TLanguageSection::VideoPopupMenu_JumpTo, 2);
    t.ChapterOfTitle = Language.Text(TLanguageSection::Status, kTextChapterOfTitle);
    t.Language = Language.Text(TLanguageSection::Status, kTextDvdLanguage);
    t.Subtitle = Language.Text(TLanguageSection::Status, kTextDvdSubtitle);
    return t;
}

// A file's choices as a list: ids by place from 1, a separator after the
// first when separated (the subtitles' "off").
TKTrackList EntryList(const std::vector<TKStreamEntry>& entries, int checked, bool separated)
{
    TKTrackList list;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Ids are place plus 1, so an entry never has id 0. NextTrack and Prepared skip zero ids
        // as separators, and SelectTrack turns an id back into place by subtracting 1. Example:
        // entries off, English, German with checked 1 give off = 1, a separator, English = 2
        // (ticked), German = 3. A checked value of -1 ticks none.
        list.push_back({static_cast<int>(i) + 1, entries[i].Caption, static_cast<int>(i) == checked, {}});
        if (separated && i == 0)
            list.push_back({});
    }
    return list;
}

// A disc's menu tree as a list, ids counted through the tree from next.
TKTrackList DvdList(const TDvdMenu& tree, int& next)
{
    // Numbers the tree in pre-order: each non-separator item takes next, then its children are
    // numbered. Example: [A, separator, B{B1, B2}] gives A = 1, B = 2, B1 = 3, B2 = 4. Separators
    // take no id.
    TKTrackList list;
    for (const TDvdMenuItem& item : tree) {
        if (item.kind == TDvdMenuItem::Kind::Separator) {
            list.push_back({});
            continue;
        }
        TKTrack track{next++, item.Caption, item.Checked, {}};
        track.Items = DvdList(item.Items, next);
        list.push_back(std::move(track));
    }
    return list;
}

// The item of the tree with that id as DvdList counts them; null when none.
const TDvdMenuItem* DvdItem(const TDvdMenu& tree, int id, int& next)
{
    // Walks the tree in exactly DvdList's order: separators skipped, the id taken before
    // descending. This is what lets an id from a list built from the same tree lead back to its
    // item.
    for (const TDvdMenuItem& item : tree) {
        if (item.kind == TDvdMenuItem::Kind::Separator)
            continue;
        if (next++ == id)
            return &item;
        if (const TDvdMenuItem* found = DvdItem(item.Items, id, next))
            return found;
    }
    return nullptr;
}

// What a time event of the disc shows: the time digits and the progress bar
// of the play system (a drag's value is where the disc goes on release: the
// windows keep a dragged bar where the user holds it).
void ShowDvdTime(TDvdState& state, media::DVD_HMSF_TIMECODE time)
{
    // With no Config the time mode is 0. The display is computed first; without a play system
    // nothing is shown.
    const TDvdTimeDisplay d = DvdCurrentTime(state, time, Config ? Config->TimeMode : 0);
    if (!PlaySystem)
        return;
    PlaySystem->ShowVideoTime({d.Hours, d.Minutes, d.Seconds, d.Remaining},
                              {d.ProgressTag, d.ProgressEnabled, d.ProgressMax, d.ProgressPosition});
    // The bar can be dragged only while the display marks the progress as enabled.
    PlaySystem->SetVideoSeekable(d.ProgressEnabled);
}

TDvdMenu& DvdTree(TDvdMenus& menus, TKTrackMenu menu)
{
    // Any menu other than Audio and Subtitles maps to the JumpTo tree.
    return menu == TKTrackMenu::Audio ? menus.Audio : menu == TKTrackMenu::Subtitles ? menus.Subtitles : menus.JumpTo;
}

} // namespace

// --- preparing a medium ------------------------------------------------------------

void TKVideoController::Prepare(bool dvd)
{
    // Clears the spectrum, hooks graph events, finds the filters and drops the previous file's
    // choices. For a disc it also resets the disc state and hooks chapter, title and time events.
    // Finally it clears all three lists. The callbacks capture this and reach the state through
    // state_.
    const char* proc = "TKSystem.PrepareVideo";
    State& s = *state_;
    s.SpectrumData.fill(0);
    TFilterGraph* graph = FilterGraph();
    if (graph)
        graph->OnDSEvent = [this](int32_t code, intptr_t, intptr_t) { GraphEvent(code); };
    // A null graph yields an empty set of filters, so later calls see no splitter, subtitle filter
    // or disc interfaces.
    s.Filters = FindGraphFilters(graph ? graph->Query<media::IFilterGraph>().get() : nullptr);
    s.Disc = dvd;
    s.Audio.clear();
    s.Subtitles.clear();
    s.AudioChecked = s.SubtitleChecked = -1;
    // Disc state and menus are reset only for a disc. For a file they are left as they were.
    if (dvd) {
        // A new disc's choices start afresh.
        s.Dvd = {};
        s.DvdMenus = {};
        if (graph) {
            graph->OnDVDChapterStart = [this](int chapter) { ChapterStarted(chapter); };
            graph->OnDVDTitleChange = [this](int title) { TitleChanged(title); };
            graph->OnDVDCurrentHMSFTime = [this](media::DVD_HMSF_TIMECODE time, TDVDTimeCode) {
                ShowDvdTime(state_->Dvd, time);
            };
        }
    }
    // Each list is cleared and TracksChanged is emitted even when the list is already empty, so
    // views drop whatever they showed.
    for (const auto& [menu, line] : {std::pair{TKTrackMenu::Audio, "Clear audio streams in menuitem"},
                                     {TKTrackMenu::Subtitles, "Clear subtitle streams in menuitem"},
                                     {TKTrackMenu::JumpTo, "Clear jump to in menuitem"}}) {
        Log(proc, line);
        s.Lists[static_cast<size_t>(menu)].clear();
        TracksChanged.Emit(menu);
    }
}

void TKVideoController::ReadTracks()
{
    State& s = *state_;
    // Disc lists come from ListDvdTracks instead.
    if (!FileOrStream(CurrentType()))
        return;
    s.Audio = GetAudioStreamEntries(s.Filters.Splitter.get());
    s.Subtitles = GetSubtitleStreamEntries(s.Filters.Splitter.get(), s.Filters.Subtitles.get());
    // The "off" choice is added only when there is at least one subtitle, so an empty list stays
    // empty. Its stream and language indices of -1 are what SelectSubtitleStream reads as hide.
    if (!s.Subtitles.empty())
        s.Subtitles.insert(s.Subtitles.begin(),
                           {Language.Text(TLanguageSection::VideoPopupMenu_Subtitles, kTextSubtitlesOff), -1, -1});
    ListTracks(TKTrackMenu::Audio);
    ListTracks(TKTrackMenu::Subtitles);
}

void TKVideoController::Prepared()
{
    const char* proc = "TKSystem.PrepareVideo";
    Log(proc, "Get video size");
    int width = 0, height = 0;
    if (PlaySystem)
        PlaySystem->GetVideoSize(width, height);
    Log(proc, "-- Video width: " + std::to_string(width));
    Log(proc, "-- Video height: " + std::to_string(height));
    // Only non-zero ids are logged, which leaves out separators.
    std::vector<std::u16string> audio;
    for (const TKTrack& track : Tracks(TKTrackMenu::Audio))
        if (track.Id)
            audio.push_back(track.Caption);
    Log(proc, "-- Audio streams (" + std::to_string(audio.size()) + ")");
    for (size_t i = 0; i < audio.size(); ++i)
        Log(proc, "-- Audio [" + std::to_string(i) + "]: " + Utf16ToUtf8(audio[i]));
    // The first two are the "off" choice and its separator.
    const TKTrackList& subtitles = Tracks(TKTrackMenu::Subtitles);
    Log(proc, "-- Subtitle streams:");
    // The logged index is the list place, so the first real subtitle logs as [2].
    for (size_t i = 2; i < subtitles.size(); ++i)
        Log(proc, "-- Subtitle [" + std::to_string(i) + "]: " + Utf16ToUtf8(subtitles[i].Caption));
    // Subtitles start hidden until a selection, such as one from SelectDefaultTracks, shows one.
    if (state_->Filters.Subtitles)
        state_->Filters.Subtitles->put_HideSubtitles(true);
}

// --- tracks ----------------------------------------------------------------------------

const TKTrackList& TKVideoController::Tracks(TKTrackMenu menu) const
{
    // Lists are indexed by the menu's enum value.
    return state_->Lists[static_cast<size_t>(menu)];
}

void TKVideoController::ListTracks(TKTrackMenu menu)
{
    State& s = *state_;
    TKTrackList& list = s.Lists[static_cast<size_t>(menu)];
    // For JumpTo on a file the list is left as it is, but TracksChanged is still emitted.
    if (menu == TKTrackMenu::Audio)
        list = EntryList(s.Audio, s.AudioChecked, false);
    else if (menu == TKTrackMenu::Subtitles)
        list = EntryList(s.Subtitles, s.SubtitleChecked, true);
    TracksChanged.Emit(menu);
}

void TKVideoController::ListDvdTracks()
{
    for (const TKTrackMenu menu : kTrackMenus) {
        // Each menu is numbered from 1 on its own, so ids overlap across menus. SelectTrack uses
        // the menu to pick the tree the id belongs to.
        int next = 1;
        state_->Lists[static_cast<size_t>(menu)] = DvdList(DvdTree(state_->DvdMenus, menu), next);
        TracksChanged.Emit(menu);
    }
}

void TKVideoController::SelectTrack(TKTrackMenu menu, int id)
{
    State& s = *state_;
    if (s.Disc) {
        int next = 1;
        const TDvdMenuItem* found = DvdItem(DvdTree(s.DvdMenus, menu), id, next);
        if (!found)
            return;
        // The handlers tick the item in its tree: they get a copy.
        const TDvdMenuItem item = *found;
        // The subtitle show or hide item bypasses the per-menu handlers.
        if (item.kind == TDvdMenuItem::Kind::ShowSubtitles) {
            ToggleDvdSubtitles();
            return;
        }
        const TDvdPlaySystem dvd = s.Navigator();
        TDvdMessage message;
        if (menu == TKTrackMenu::Audio)
            message = DvdAudioClick(dvd, DvdTexts(), s.DvdMenus.Audio, item);
        else if (menu == TKTrackMenu::JumpTo)
            message = DvdJumpTo(dvd, DvdTexts(), s.DvdMenus.JumpTo, item);
        else
            message = DvdSubtitleClick(dvd, DvdTexts(), s.DvdMenus.Subtitles, item);
        // A handler may move ticks in its tree, so all three lists are rebuilt.
        ListDvdTracks();
        if (!message.Text.empty())
            view_.ShowText(message.Text, message.Milliseconds);
        return;
    }
    if (menu == TKTrackMenu::JumpTo)
        return;
    const bool audio = menu == TKTrackMenu::Audio;
    const std::vector<TKStreamEntry>& entries = audio ? s.Audio : s.Subtitles;
    // For id 0 the size_t wraps to its maximum, but id < 1 catches it first.
    const size_t index = static_cast<size_t>(id) - 1;
    if (id < 1 || index >= entries.size())
        return;
    const TKStreamEntry& entry = entries[index];
    // The checked place, the list and the status text change only when the filter accepted the
    // choice. Example: subtitles [off, English] with id 2 give index 1, so English is enabled and
    // SubtitleChecked becomes 1.
    if (!(audio ? SelectAudioStream(entry, s.Filters) : SelectSubtitleStream(entry, s.Filters)))
        return;
    (audio ? s.AudioChecked : s.SubtitleChecked) = static_cast<int>(index);
    ListTracks(menu);
    view_.ShowText(
        Language.Format(TLanguageSection::Status, audio ? kTextAudiostream : kTextSubtitlestream, entry.Caption), 2000);
}

void TKVideoController::NextTrack(TKTrackMenu menu)
{
    std::vector<int> ids;
    size_t checked = 0;
    bool any = false;
    // Only top-level tracks are cycled; nested items are not visited.
    for (const TKTrack& track : Tracks(menu)) {
        if (!track.Id)
            continue;
        if (track.Checked && !any) {
            checked = ids.size();
            any = true;
        }
        ids.push_back(track.Id);
    }
    // Selects the track after the first checked one, wrapping around. Example: ids [1, 2, 3] with
    // 3 checked at place 2 give (2 + 1) % 3 = 0, so id 1. With nothing checked, nothing happens.
    if (any)
        SelectTrack(menu, ids[(checked + 1) % ids.size()]);
}

void TKVideoController::SelectDefaultTracks()
{
    if (!FileOrStream(CurrentType()))
        return;
    const auto& d = ConfigOrDefaults().VidDefault;
    const State& s = *state_;
    // The defaults are places in the entries; + 1 makes them ids. For subtitles, place 0 is the
    // "off" choice, so 0 becomes id 1, which means off.
    if (const int audio = DefaultAudioEntry(s.Audio, AnsiToUtf16(d.Language)); audio >= 0)
        SelectTrack(TKTrackMenu::Audio, audio + 1);
    if (const int subtitle = DefaultSubtitleEntry(s.Subtitles, AnsiToUtf16(d.Subtitle), d.SubtitleFailed);
        subtitle >= 0)
        SelectTrack(TKTrackMenu::Subtitles, subtitle + 1);
}

std::vector<TKGraphFilterEntry> TKVideoController::GraphFilters() const
{
    std::vector<TKGraphFilterEntry> entries;
    // An empty list when there is no graph or enumeration fails. Otherwise each filter's name and
    // whether it offers property pages.
    const auto graph = FilterGraph() ? FilterGraph()->Query<media::IFilterGraph>() : nullptr;
    media::ComPtr<media::IEnumFilters> filters;
    if (!graph || media::Failed(graph->EnumFilters(filters.put())))
        return entries;
    media::ComPtr<media::IBaseFilter> filter;
    while (filters->Next(1, filter.put(), nullptr) == media::S_OK)
        entries.push_back(
            {media::FilterName(filter.get()), static_cast<bool>(filter.as<media::ISpecifyPropertyPages>())});
    return entries;
}

// --- discs -----------------------------------------------------------------------------

void TKVideoController::ChapterStarted(int chapter)
{
    State& s = *state_;
    // The handler updates the disc's menus for the new chapter, then the lists are rebuilt from
    // them.
    video::DvdChapterStart(s.Navigator(), DvdTexts(), s.DvdMenus, chapter);
    ListDvdTracks();
}

void TKVideoController::TitleChanged(int title)
{
    State& s = *state_;
    DvdTitleChange(s.Navigator(), title);
    // The bar takes a drag from the title's start, not from its first time
    // event, which a disc may send seconds later.
    ShowDvdTime(s.Dvd, {});
}

const TDvdState& TKVideoController::DvdState() const { return state_->Dvd; }

void TKVideoController::SetDvdSpeed(bool forward, int item)
{
    // An out-of-range item changes nothing, neither the playback nor the modes.
    if (item < 0 || item >= static_cast<int>(kVideoSpeeds.size()))
        return;
    const double speed = kVideoSpeeds[static_cast<size_t>(item)];
    // The playback command is sent only with an active graph and a disc control. The modes are
    // stored and emitted either way.
    if (GraphActive() && state_->Filters.DvdControl)
        forward ? state_->Filters.DvdControl->PlayForwards(speed, 0)
                : state_->Filters.DvdControl->PlayBackwards(speed, 0);
    state_->Modes.DvdForward = forward;
    state_->Modes.DvdSpeed = item;
    ModeChanged.Emit(state_->Modes);
}

void TKVideoController::ResetDvdSpeed()
{
    // The 1x item.
    state_->Modes.DvdForward = true;
    state_->Modes.DvdSpeed = 3;
    // Only the modes change; no command goes to the disc.
    ModeChanged.Emit(state_->Modes);
}

void TKVideoController::DvdShowMenu(int menu)
{
    State& s = *state_;
    // The int is cast to the menu id with no range check here.
    video::DvdShowMenu(s.Navigator(), GraphActive(), static_cast<media::DVD_MENU_ID>(menu));
}

void TKVideoController::DvdPlayChapter(bool next)
{
    State& s = *state_;
    video::DvdPlayChapter(s.Navigator(), GraphActive(), next);
}

void TKVideoController::ToggleDvdSubtitles()
{
    State& s = *state_;
    DvdToggleSubtitles(s.Navigator(), s.DvdMenus.Subtitles);
    ListDvdTracks();
}

void TKVideoController::DvdMouse(QPoint at, bool release)
{
    State& s = *state_;
    if (!s.Filters.DvdControl)
        return;
    // A point outside the picture maps to no pixel and sends nothing.
    if (const std::optional<QPoint> pixel = display_.PicturePixel(at))
        video::DvdMouse(s.Navigator(), GraphActive(), media::POINT{pixel->x(), pixel->y()}, release);
}

} // namespace kolvarin::video
