#pragma once

// The player's user commands, each once: what a hot key, a menu item of
// any window (the tray's is the main menu), a button, a media key, the
// desktop's media-player interface and the command line run. A command is
// an id and, for commands that take one (a speed step, a sort mode, a ratio,
// a monitor), an argument; RunCommand is the one way to run one.
//
// Each command that shows in menus has one QAction per argument
// (CommandAction), shared by every menu that shows it, so its check mark
// and state are the same wherever it shows. A checkable command's action
// never ticks itself when clicked: the command ticks what it changed, so a
// refused command ticks nothing. Main thread only.

#include <cstdint>

class QAction;
class QObject;
class QString;
class QWidget;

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
    Speed, // argument: step 1..10
    BrightnessUp,
    BrightnessDown,
    ToggleFullscreen,
    VideoMode, // argument: 1 window, 2 full screen, 3 desktop
    Ratio, // argument: the stored ratio mode
    WindowZoom, // argument: percent
    DigitalZoom, // argument: the display's zoom 0..99
    Screenshot, // argument: TKScreenshotMode
    NextAspectRatio,
    NextAudioStream,
    NextSubtitleStream,
    NextMonitorOutput,
    // --- playlist --------------------------------------------------------------
    AddFiles,
    AddDirectory,
    AddMedium,
    AddURL,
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
    // --- equalizer presets -------------------------------------------------------
    DefaultPreset,
    LoadPreset,
    SavePreset,
    // --- windows and the program ---------------------------------------------
    PlayMode, // argument: 0 off, 1..4 the mode
    ToggleMainWindow,
    ToggleMediaControls,
    TogglePlaylistWindow,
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

// Runs the command; a command whose window, medium or setting is missing
// does nothing.
void RunCommand(TKCommand command, int argument = 0);
// The command of a hot-key action (1 .. 54) run; other numbers do nothing.
void RunHotKeyAction(int action);
// The command of a command-line option (core/system/kcmdparameter.h) run.
void RunOptionCommand(uint8_t option, int argument);
// A command and the argument it runs with.
struct TKCommandCall {
    TKCommand Command = TKCommand::None;
    int Argument = 0;
    bool operator==(const TKCommandCall&) const = default;
};
// What a hot-key action runs; None for 0 and numbers without an action.
TKCommandCall HotKeyCommand(int action);

// The command's action for a menu of window: made (with the name, owned by
// window) the first time; afterwards the same action, which then belongs to
// the window that asked last, so it outlives every menu showing it (windows
// go in the order they came). The window also knows it by this name.
QAction* CommandAction(TKCommand command, int argument, QWidget& window, const char* name);
// The command's action; null when no menu shows it.
QAction* Action(TKCommand command, int argument = 0);
// What a window calls `name`: one of its own objects, or a command action
// a menu of the window shows under that name; null when neither.
QObject* FindNamed(const QWidget& window, const QString& name);

} // namespace kolvarin
