#pragma once

// The player's user commands, each described once: its id, its name, the
// text the hot-key list shows for it, the hot-key action numbers it has in
// stored hot-key files, the command-line option that runs it, whether its
// menu items carry a check mark and what argument it takes. Menus, hot
// keys, media keys, the desktop's media-player interface, the command line,
// the windows' sliders and double-clicks name a command by its id (and its
// argument); what runs it is registered by the windows and the program
// (forms/commands/commands.h), which checks the argument against its kind.
//
// A new command is one row of the table in kcommandspec.cpp (and its id
// appended here); a hot key for it takes the next free action number, after
// every number stored hot-key files already use.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/text/kowntexts.h"

namespace kolvarin {

enum class TKCommand : uint8_t {
    None,
    // --- playing ------------------------------------------------------------
    Next,
    Previous,
    Stop,
    Pause, // pause or resume
    Play, // the focused entry, else the first
    PlayPause, // pause or resume, else play
    Resume, // the video menu's "Play": pause or resume
    VideoClose, // the video menu's "Close": stop
    StopAfterCurrent, // playback stops at the end of the playing track
    PreviousChapter,
    NextChapter,
    DvdForwardSpeed, // argument: item 0..9 of the speed menus
    DvdBackwardSpeed,
    DvdMenu, // argument: the disc's menu (DVD_MENU_ID)
    ToggleSubtitles,
    RecordStream,
    StopRecording,
    // --- volume, position, speed, picture -------------------------------------
    VolumeUp,
    VolumeDown,
    ToggleMute,
    SeekForward,
    SeekBackward,
    SeekTo, // argument: the time in milliseconds
    SetPosition, // argument: a place of the progress bar, in the medium's units
    SetVolume, // argument: a share 0..1 of the volume control
    SetBalance, // argument: 0 left .. 100 centre .. 200 right
    Speed, // argument: step 1..10
    BrightnessUp,
    BrightnessDown,
    ToggleFullscreen,
    VideoMode, // argument: 1 window, 2 full screen, 3 desktop
    Ratio, // argument: the stored ratio mode
    WindowZoom, // argument: percent
    DigitalZoom, // argument: the display's zoom 0..99
    Screenshot, // argument: the video side's screenshot mode
    NextAspectRatio,
    NextAudioStream,
    NextSubtitleStream,
    NextMonitorOutput,
    // --- playlist --------------------------------------------------------------
    AddFiles,
    AddDirectory,
    AddMedium,
    AddURL,
    OpenUri, // argument: a file's URI or a web address, added and played
    PlayEntry, // argument: the index of a playlist entry
    FindItem,
    Sort, // argument: sort mode 0..7
    RefreshTags,
    EditItem,
    RemoveItems,
    RemoveFiles,
    CropItems,
    SelectAll,
    SelectNone,
    InvertSelection,
    ClearPlaylist,
    LoadPlaylist,
    SavePlaylist,
    StressTest,
    CalculateReplayGain, // of the selected entries
    // --- equalizer ----------------------------------------------------------------
    // argument: a band's slider, 0 .. 24 with 12 flat; the bands' ids follow
    // one another from the lowest band up (EqualizerBandCommand).
    EqualizerBand1,
    EqualizerBand2,
    EqualizerBand3,
    EqualizerBand4,
    EqualizerBand5,
    EqualizerBand6,
    EqualizerBand7,
    EqualizerBand8,
    EqualizerBand9,
    EqualizerBand10,
    DefaultPreset,
    LoadPreset,
    SavePreset,
    // --- windows and the program ---------------------------------------------
    PlayMode, // argument: 0 off, 1..4 the mode
    ToggleMainWindow,
    ToggleMediaControls,
    TogglePlaylistWindow,
    ToggleNowPlaying,
    ToFront, // every window back from the task bar, the main window in front
    Minimize,
    Close, // ends the program as the close button does
    Configuration,
    About,
    News,
    TellAFriend,
    Homepage,
    OnlineFAQ,
    OnlineFeedback,
    LiveUpdate,
    AutoLiveUpdate,
    // --- the command line's options that act at once -----------------------------
    Register,
    Unregister,
    SetAsDefault,
    AutoFullscreenOn,
    FullscreenMonitor, // argument: monitor number, 255 automatic
};

// What a command takes, and so what is refused before it runs: whoever
// gives the argument (a slider, a desktop client, the command line), it is
// checked once, by the row's kind (CheckedArgument, forms/commands/commands.h).
enum class TKArgumentKind : uint8_t {
    None, // runs with 0 whatever it is given
    Value, // a number the program's own menus give, as it stands
    Range, // a whole number from the row's Min to its Max
    Time, // milliseconds from the start, 0 or more
    Position, // a place of the progress bar, from 0 to its end
    Share, // a finite share, clamped to 0..1
    Entry, // the index of an entry of the playlist
    Uri, // a file of this machine or an http(s) address with a host; runs with its entry name
};

// What a command runs with: a whole number, a share or a text, as its kind
// takes it.
using TKArgument = std::variant<int64_t, double, std::u16string>;

struct TKCommandSpec {
    TKCommand Id = TKCommand::None;
    const char* Name = ""; // for the log
    // The hot-key list's text: a number of the language's ShortCuts section
    // (that of the first action of a command with several), else an own text.
    int ShortCutsText = 0;
    std::optional<TOwnText> OwnText = std::nullopt;
    // The hot-key action number; 0 none. A command with an argument may have
    // consecutive actions from it on, one per argument in HotKeyArguments,
    // whose texts follow ShortCutsText in the same order.
    uint8_t HotKeyAction = 0;
    std::span<const int> HotKeyArguments = {};
    uint8_t Option = 0; // the command-line option (core/system/kcmdparameter.h); optNone: none
    bool Checkable = false;
    TKArgumentKind Argument = TKArgumentKind::None;
    int64_t Min = 0, Max = 0; // of a Range argument
};

// The command that sets the equalizer's band 0..9.
constexpr int kEqualizerBandCommands = 10;
constexpr TKCommand EqualizerBandCommand(int band)
{
    return static_cast<TKCommand>(static_cast<int>(TKCommand::EqualizerBand1) + band);
}
static_assert(EqualizerBandCommand(kEqualizerBandCommands - 1) == TKCommand::EqualizerBand10);

// Every command, by id; null for None.
const TKCommandSpec* CommandSpec(TKCommand id);
std::span<const TKCommandSpec> CommandSpecs();

// A command and the argument it runs with.
struct TKCommandCall {
    TKCommand Command = TKCommand::None;
    int Argument = 0;
    bool operator==(const TKCommandCall&) const = default;
};
// What a hot-key action runs; None for 0 and numbers without a command.
TKCommandCall HotKeyCommand(int action);
// One past the highest hot-key action number.
int HotKeyActionCount();
// The hot-key list's text of an action: the ShortCuts section's text, or the
// own text; the ShortCuts section's first text for 0, empty for a number
// without a command.
std::u16string HotKeyActionText(int action);
// The command's text where no design caption names it (a menu item of its
// own): the own text, else the hot-key list's text of its first action.
std::u16string CommandText(TKCommand id);
// The command of a command-line option; None for optNone and options that
// run none.
TKCommand OptionCommand(uint8_t option);

} // namespace kolvarin
