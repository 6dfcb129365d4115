/*
 * Holds every command's row in one constant table and answers lookups against it: by id, by
 * hot-key action number and by command-line option, plus the count and texts of hot-key actions. A
 * row with HotKeyAction n and k entries in HotKeyArguments owns the actions n to n+k-1, one per
 * argument, and a row without arguments owns n alone. Each lookup scans the table in row order and
 * takes the first row that matches, and ActionsOf and OffsetOf decide which row owns an action
 * number. In this table the rows' action ranges cover each number from 1 to 56 exactly once.
 */
#include "core/commands/kcommandspec.h"

#include <algorithm>

#include "core/system/kcmdparameter.h"
#include "core/text/klanguage.h"

namespace kolvarin {

namespace {

using C = TKCommand;
using A = TKArgumentKind;

// The arguments of the commands with several hot-key actions, in the order
// of their action numbers (audio and video sort swap their places there).
constexpr int kVideoModeKeys[] = {1, 3, 2}; // window, desktop, full screen
// Screenshot's actions 18 and 19 run it with 0 and 1, and their texts are ShortCuts texts 47 and
// 48.
constexpr int kScreenshotKeys[] = {0, 1}; // original, fitted
// Sort owns actions 20 to 27: action 24 runs Sort with 5 and action 25 runs it with 4, the swapped
// pair, while every other action runs it with its offset.
constexpr int kSortKeys[] = {0, 1, 2, 3, 5, 4, 6, 7};
// Speed owns actions 32 to 41, so action 35 runs Speed with step 4, inside the row's Range of
// 1..10.
constexpr int kSpeedKeys[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// DigitalZoom owns actions 42 to 46, one per value here; one more value would stretch its range
// onto action 47, which RecordStream already holds.
constexpr int kDigitalZoomKeys[] = {0, 25, 50, 75, 80};

// Every equalizer band takes a Range argument of 0..24 and has no hot key, no option and no check
// mark, so the ten band rows differ only in id and name.
constexpr TKCommandSpec BandRow(C id, const char* name)
{
    return {.Id = id, .Name = name, .Argument = A::Range, .Min = 0, .Max = 24};
}

// The hot-key action numbers are those stored hot-key files hold: never
// renumber one. A new command's hot key takes the next free number.
constexpr TKCommandSpec kSpecs[] = {
    {.Id = C::Next, .Name = "Next", .ShortCutsText = 2, .HotKeyAction = 1},
    {.Id = C::Previous, .Name = "Previous", .ShortCutsText = 3, .HotKeyAction = 2},
    {.Id = C::Stop, .Name = "Stop", .ShortCutsText = 6, .HotKeyAction = 3},
    {.Id = C::Pause, .Name = "Pause", .ShortCutsText = 4, .HotKeyAction = 4},
    {.Id = C::Play, .Name = "Play", .ShortCutsText = 5, .HotKeyAction = 5},
    {.Id = C::PlayPause, .Name = "PlayPause"},
    {.Id = C::Resume, .Name = "Resume"},
    {.Id = C::VideoClose, .Name = "VideoClose"},
    {.Id = C::StopAfterCurrent,
     .Name = "StopAfterCurrent",
     .OwnText = TOwnText::StopAfterCurrentTrack,
     .HotKeyAction = 55,
     .Checkable = true},
    {.Id = C::PreviousChapter, .Name = "PreviousChapter"},
    {.Id = C::NextChapter, .Name = "NextChapter"},
    {.Id = C::DvdForwardSpeed, .Name = "DvdForwardSpeed", .Checkable = true, .Argument = A::Value},
    {.Id = C::DvdBackwardSpeed, .Name = "DvdBackwardSpeed", .Checkable = true, .Argument = A::Value},
    {.Id = C::DvdMenu, .Name = "DvdMenu", .Argument = A::Value},
    {.Id = C::ToggleSubtitles, .Name = "ToggleSubtitles"},
    {.Id = C::RecordStream, .Name = "RecordStream", .ShortCutsText = 49, .HotKeyAction = 47, .Checkable = true},
    {.Id = C::StopRecording, .Name = "StopRecording", .ShortCutsText = 50, .HotKeyAction = 48, .Checkable = true},

    {.Id = C::VolumeUp, .Name = "VolumeUp", .ShortCutsText = 7, .HotKeyAction = 6, .Option = optVolumeUp},
    {.Id = C::VolumeDown, .Name = "VolumeDown", .ShortCutsText = 8, .HotKeyAction = 7, .Option = optVolumeDown},
    {.Id = C::ToggleMute, .Name = "ToggleMute", .ShortCutsText = 18, .HotKeyAction = 17},
    {.Id = C::SeekForward,
     .Name = "SeekForward",
     .ShortCutsText = 11,
     .HotKeyAction = 10,
     .Option = optTimeJumpForward},
    {.Id = C::SeekBackward,
     .Name = "SeekBackward",
     .ShortCutsText = 12,
     .HotKeyAction = 11,
     .Option = optTimeJumpBackward},
    {.Id = C::SeekTo, .Name = "SeekTo", .Argument = A::Time},
    {.Id = C::SetPosition, .Name = "SetPosition", .Argument = A::Position},
    {.Id = C::SetVolume, .Name = "SetVolume", .Argument = A::Share},
    {.Id = C::SetBalance, .Name = "SetBalance", .Argument = A::Range, .Min = 0, .Max = 200},
    {.Id = C::Speed,
     .Name = "Speed",
     .ShortCutsText = 31,
     .HotKeyAction = 32,
     .HotKeyArguments = kSpeedKeys,
     .Argument = A::Range,
     .Min = 1,
     .Max = 10},
    {.Id = C::BrightnessUp, .Name = "BrightnessUp", .ShortCutsText = 9, .HotKeyAction = 8},
    {.Id = C::BrightnessDown, .Name = "BrightnessDown", .ShortCutsText = 10, .HotKeyAction = 9},
    {.Id = C::ToggleFullscreen, .Name = "ToggleFullscreen", .ShortCutsText = 13, .HotKeyAction = 12},
    {.Id = C::VideoMode,
     .Name = "VideoMode",
     .ShortCutsText = 14,
     .HotKeyAction = 13,
     .HotKeyArguments = kVideoModeKeys,
     .Checkable = true,
     .Argument = A::Value},
    {.Id = C::Ratio, .Name = "Ratio", .Checkable = true, .Argument = A::Value},
    {.Id = C::WindowZoom, .Name = "WindowZoom", .Checkable = true, .Argument = A::Value},
    {.Id = C::DigitalZoom,
     .Name = "DigitalZoom",
     .ShortCutsText = 41,
     .HotKeyAction = 42,
     .HotKeyArguments = kDigitalZoomKeys,
     .Checkable = true,
     .Argument = A::Value},
    {.Id = C::Screenshot,
     .Name = "Screenshot",
     .ShortCutsText = 47,
     .HotKeyAction = 18,
     .HotKeyArguments = kScreenshotKeys,
     .Argument = A::Value},
    {.Id = C::NextAspectRatio, .Name = "NextAspectRatio", .ShortCutsText = 52, .HotKeyAction = 51},
    {.Id = C::NextAudioStream, .Name = "NextAudioStream", .ShortCutsText = 53, .HotKeyAction = 52},
    {.Id = C::NextSubtitleStream, .Name = "NextSubtitleStream", .ShortCutsText = 54, .HotKeyAction = 53},
    {.Id = C::NextMonitorOutput, .Name = "NextMonitorOutput", .ShortCutsText = 55, .HotKeyAction = 54},

    {.Id = C::AddFiles, .Name = "AddFiles", .ShortCutsText = 27, .HotKeyAction = 28},
    {.Id = C::AddDirectory, .Name = "AddDirectory", .ShortCutsText = 28, .HotKeyAction = 29},
    {.Id = C::AddMedium, .Name = "AddMedium", .ShortCutsText = 29, .HotKeyAction = 30},
    {.Id = C::AddURL, .Name = "AddURL", .ShortCutsText = 30, .HotKeyAction = 31},
    {.Id = C::OpenUri, .Name = "OpenUri", .Argument = A::Uri},
    {.Id = C::PlayEntry, .Name = "PlayEntry", .Argument = A::Entry},
    {.Id = C::FindItem, .Name = "FindItem", .ShortCutsText = 17, .HotKeyAction = 16},
    {.Id = C::Sort,
     .Name = "Sort",
     .ShortCutsText = 19,
     .HotKeyAction = 20,
     .HotKeyArguments = kSortKeys,
     .Argument = A::Value},
    {.Id = C::RefreshTags, .Name = "RefreshTags"},
    {.Id = C::EditItem, .Name = "EditItem"},
    {.Id = C::RemoveItems, .Name = "RemoveItems"},
    {.Id = C::RemoveFiles, .Name = "RemoveFiles"},
    {.Id = C::CropItems, .Name = "CropItems"},
    {.Id = C::SelectAll, .Name = "SelectAll"},
    {.Id = C::SelectNone, .Name = "SelectNone"},
    {.Id = C::InvertSelection, .Name = "InvertSelection"},
    {.Id = C::ClearPlaylist, .Name = "ClearPlaylist"},
    {.Id = C::LoadPlaylist, .Name = "LoadPlaylist"},
    {.Id = C::SavePlaylist, .Name = "SavePlaylist"},
    {.Id = C::StressTest, .Name = "StressTest"},
    {.Id = C::CalculateReplayGain, .Name = "CalculateReplayGain", .OwnText = TOwnText::CalculateReplayGain},

    BandRow(C::EqualizerBand1, "EqualizerBand1"),
    BandRow(C::EqualizerBand2, "EqualizerBand2"),
    BandRow(C::EqualizerBand3, "EqualizerBand3"),
    BandRow(C::EqualizerBand4, "EqualizerBand4"),
    BandRow(C::EqualizerBand5, "EqualizerBand5"),
    BandRow(C::EqualizerBand6, "EqualizerBand6"),
    BandRow(C::EqualizerBand7, "EqualizerBand7"),
    BandRow(C::EqualizerBand8, "EqualizerBand8"),
    BandRow(C::EqualizerBand9, "EqualizerBand9"),
    BandRow(C::EqualizerBand10, "EqualizerBand10"),
    {.Id = C::DefaultPreset, .Name = "DefaultPreset"},
    {.Id = C::LoadPreset, .Name = "LoadPreset"},
    {.Id = C::SavePreset, .Name = "SavePreset"},

    {.Id = C::PlayMode, .Name = "PlayMode", .Checkable = true, .Argument = A::Value},
    {.Id = C::ToggleMainWindow, .Name = "ToggleMainWindow", .Checkable = true},
    {.Id = C::ToggleMediaControls, .Name = "ToggleMediaControls", .Checkable = true},
    {.Id = C::TogglePlaylistWindow, .Name = "TogglePlaylistWindow", .Checkable = true},
    {.Id = C::ToggleNowPlaying,
     .Name = "ToggleNowPlaying",
     .OwnText = TOwnText::NowPlayingWindow,
     .HotKeyAction = 56,
     .Checkable = true},
    {.Id = C::ToFront, .Name = "ToFront", .ShortCutsText = 51, .HotKeyAction = 49},
    {.Id = C::Minimize, .Name = "Minimize"},
    {.Id = C::Close, .Name = "Close", .ShortCutsText = 46, .HotKeyAction = 50},
    {.Id = C::Configuration, .Name = "Configuration"},
    {.Id = C::About, .Name = "About"},
    {.Id = C::News, .Name = "News"},
    {.Id = C::TellAFriend, .Name = "TellAFriend"},
    {.Id = C::Homepage, .Name = "Homepage"},
    {.Id = C::OnlineFAQ, .Name = "OnlineFAQ"},
    {.Id = C::OnlineFeedback, .Name = "OnlineFeedback"},
    {.Id = C::LiveUpdate, .Name = "LiveUpdate"},
    {.Id = C::AutoLiveUpdate, .Name = "AutoLiveUpdate"},

    {.Id = C::Register, .Name = "Register", .Option = optRegister},
    {.Id = C::Unregister, .Name = "Unregister", .Option = optUnregister},
    {.Id = C::SetAsDefault, .Name = "SetAsDefault", .Option = optSetAsDefault},
    {.Id = C::AutoFullscreenOn, .Name = "AutoFullscreenOn", .Option = optFullscreen},
    {.Id = C::FullscreenMonitor,
     .Name = "FullscreenMonitor",
     .Option = optMonitor,
     .Argument = A::Range,
     .Min = 0,
     .Max = 255},
};

// How many hot-key actions a row has, and which of them the action is; -1 none.
int ActionsOf(const TKCommandSpec& spec)
{
    // A row without a hot key owns no action, so OffsetOf never matches it; any other row owns one
    // action per argument, and at least one: Speed gives 10 and Next gives 1.
    return spec.HotKeyAction == 0 ? 0 : std::max<int>(1, static_cast<int>(spec.HotKeyArguments.size()));
}
int OffsetOf(const TKCommandSpec& spec, int action)
{
    // Example: for VideoMode (action 13, three arguments), action 14 gives offset 1; for Next
    // (action 1, one action) it gives 13, which is outside 0..0, so the result is -1. Action 0
    // gives -1 for every row, because rows at 0 own nothing and every other row starts at 1 or
    // higher.
    const int offset = action - spec.HotKeyAction;
    return offset >= 0 && offset < ActionsOf(spec) ? offset : -1;
}

} // namespace

// The whole table in its row order; it lives for the whole run of the program.
std::span<const TKCommandSpec> CommandSpecs() { return kSpecs; }

const TKCommandSpec* CommandSpec(TKCommand id)
{
    // A linear scan. None has no row, so None gives null, as does any id without a row.
    for (const TKCommandSpec& spec : kSpecs)
        if (spec.Id == id)
            return &spec;
    return nullptr;
}

TKCommandCall HotKeyCommand(int action)
{
    // The first row that owns the action decides. Its argument is the HotKeyArguments entry at the
    // offset, or 0 for a single-action row. Example: action 35 falls in Speed's 32..41 at offset
    // 3, and kSpeedKeys[3] is 4, so the result is {Speed, 4}.
    for (const TKCommandSpec& spec : kSpecs)
        if (const int offset = OffsetOf(spec, action); offset >= 0)
            return {spec.Id, spec.HotKeyArguments.empty() ? 0 : spec.HotKeyArguments[static_cast<size_t>(offset)]};
    // Action 0, negative numbers and numbers past the table give None with argument 0.
    return {};
}

int HotKeyActionCount()
{
    // Starting at 1 still counts action 0 when no row has a hot key. Each row adds the end of its
    // own range, not just its first action, so a multi-action row is fully counted. In this table
    // ToggleNowPlaying at 56 sets the maximum, giving 57.
    int count = 1;
    for (const TKCommandSpec& spec : kSpecs)
        count = std::max(count, spec.HotKeyAction + ActionsOf(spec));
    return count;
}

std::u16string HotKeyActionText(int action)
{
    // Action 0 runs nothing; the list names it with the section's first text.
    if (action == 0)
        return Language.Text(TLanguageSection::ShortCuts, 1);
    // The text number is the row's ShortCutsText plus the offset: action 14 is VideoMode's second
    // action, so it shows ShortCuts text 15. A row with an own text shows that text for each of
    // its actions.
    for (const TKCommandSpec& spec : kSpecs)
        if (const int offset = OffsetOf(spec, action); offset >= 0)
            return spec.OwnText ? Language.Text(*spec.OwnText)
                                : Language.Text(TLanguageSection::ShortCuts, spec.ShortCutsText + offset);
    // A number that no row owns gives an empty text.
    return {};
}

std::u16string CommandText(TKCommand id)
{
    const TKCommandSpec* spec = CommandSpec(id);
    if (!spec)
        return {};
    // The own text wins even when the row also has a hot key, as StopAfterCurrent does.
    if (spec->OwnText)
        return Language.Text(*spec->OwnText);
    // A multi-action row shows the text of its first action. HotKeyActionText finds this same row
    // again because no two rows in the table share an action number. A row with neither an own
    // text nor a hot key, such as PlayPause, gives an empty text.
    return spec->HotKeyAction ? HotKeyActionText(spec->HotKeyAction) : std::u16string();
}

TKCommand OptionCommand(uint8_t option)
{
    // optNone returns None without scanning the table; any other option gives the first row that
    // holds it, or None when no row does.
    if (option != optNone)
        for (const TKCommandSpec& spec : kSpecs)
            if (spec.Option == option)
                return spec.Id;
    return TKCommand::None;
}

} // namespace kolvarin
