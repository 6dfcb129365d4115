#pragma once

// The user actions: the small operations that hot keys, the windows'
// buttons and menus, the mouse wheel and the command line run on the play
// system. Each changes the setting, moves the skinned control that shows it
// (the process-wide skin record GUI and the main window's controls),
// applies the change through PlaySystem and tells the user: a status text
// that returns to the idle text after a second and, for video, an
// on-screen text. What does not exist yet (settings, play system, a
// window) is skipped. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include <QPointer>

#include "core/settings/khotkeys.h"
#include "playback/ksystem.h"
#include "skin/kgui.h"
#include "skin/kskinnedwindow.h"
#include "skin/ktransportpanel.h"

class QWidget;

namespace kolvarin {

// The on-screen text of the video side: empty when none is shown.
extern std::u16string OSDText;
extern bool OSDShown;
// A temporary status text shows; the status reset timer restores the idle text.
extern bool StatusResetPending;

// What the actions show and run on the main window. The main window
// implements it and the program hands it over while the window exists
// (SetActionView); without one, nothing shows.
class TKActionView {
public:
    virtual ~TKActionView() = default;

    // The volume the window's own panel shows, and as a percent.
    virtual TKPanelValue ShownVolume() const { return {}; }
    virtual double ShownVolumePercent() const { return 0; }
    // Every panel shows the volume, or the mute state.
    virtual void ShowVolume(const TKPanelValue& /*volume*/) {}
    virtual void ShowMute(bool /*on*/) {}
    // The status line; a passing text gives way to the idle text after a
    // second, any other stays. A window's own work (adding, reading tags)
    // shows its text and icon there and gives the line back after.
    virtual void ShowStatusText(const std::u16string& /*text*/, bool /*passing*/) {}
    virtual std::u16string StatusText() const { return {}; }
    virtual void SetStatusIcon(TKStatusIcon) {}
    // The on-screen text goes after ms; 0 keeps it.
    virtual void EndOSDAfter(int /*ms*/) {}
    // The window itself: whether it is minimised; back from the task bar,
    // in front and active.
    virtual const QWidget* Widget() const { return nullptr; }
    virtual bool Minimized() const { return true; }
    virtual void BringToFront() {}
};
// Hands the main window to the actions; null takes it back.
void SetActionView(TKActionView* view);
// The main window as the actions and the other windows reach it; one that
// does nothing while there is none.
TKActionView& ActionView();

// What other windows do for the actions, each entry answered by one window:
// the video and playlist windows set their own when they are created, the
// program the rest; each acts only while its window lives (While). An empty
// entry does nothing (or answers false).
struct TKUserActionHooks {
    // The playlist window takes the wheel: it is active, or the wheel turns
    // over it (the wheel then scrolls it and does nothing else).
    std::function<bool()> PlaylistActive;
    // Scrolls the playlist by rows (negative up), and so that the entry
    // stands in view (the played entry).
    std::function<void(int rows)> ScrollPlaylist;
    std::function<void(int index)> ScrollPlaylistTo;
    // The video window: full screen now; display mode 1 window, 2 full
    // screen, 3 desktop; brightness to the colour control; background
    // repainted under the on-screen text.
    std::function<bool()> VideoFullscreen;
    std::function<void(int mode)> SetVideoWindowMode;
    std::function<void(int brightness)> SetBrightness;
    std::function<void()> RepaintVideoBackground;
};
TKUserActionHooks& UserActionHooks();

// A hook that acts on window while the window exists, and does nothing
// (answers the default) once it has gone: hooks outlive their windows, and
// nobody clears them.
template <class Window, class Act>
auto While(Window& window, Act act)
{
    return [alive = QPointer<Window>(&window), act](auto... args) {
        using Result = decltype(act(*alive, args...));
        if (!alive)
            return Result();
        return act(*alive, args...);
    };
}

// The texts of the language's Status section that the windows show, by number.
enum TKStatusTextId : int {
    txtChooseDirectory = 1,
    txtReadingDirectory = 2,
    txtAddingFiles = 3,
    txtReady = 4,
    txtVolume = 7,
    txtSpeed = 9,
    txtPaused = 10,
    txtBalanceCenter = 11,
    txtBalanceLeft = 12,
    txtBalanceRight = 13,
    txtClosing = 19,
    txtTimejump = 20,
    txtBrightness = 39,
};
const std::u16string& StatusLanguageText(TKStatusTextId id);

// --- status and on-screen text ---------------------------------------------
void ShowStatus(const std::u16string& text);
// The idle text: "Ready", the playing title once a play has started,
// "Paused" while paused.
std::u16string IdleStatusText();
// Shows the idle text.
void ResetStatus();
void ShowOSD(const std::u16string& text);
void StartOSDTimer(int ms);

// --- the actions --------------------------------------------------------------
void VolumeUp();
void VolumeDown();
// The volume at a share (0..1, as the command checked it) of the main
// window's volume control, shown on every panel, played and told as a step
// is.
void SetVolumeShare(double share);
// One jump of JumpInterval on the progress control (the full-screen bar's
// in full-screen mode); only while a seekable medium has started.
void SeekForward();
void SeekBackward();
// The time a progress value stands for, in the status and as on-screen text.
void ShowTimeJump(int64_t value);
void BrightnessUp();
void BrightnessDown();
void ToggleMute();
// A volume control pressed or moved by the mouse on a window's panel: the
// volume command with the share the panel shows, which plays it at once
// (it stays for the next medium) and shows it on every panel.
void VolumeMoved(const TKTransportPanel& panel, TKDragPhase phase);
void PlayPause();
void ToggleFullscreen();
void SetVideoMode(int mode);
void MouseWheelUp();
void MouseWheelDown();
void HandleHotKey(uint16_t key, uint8_t shift);
// The player's windows by what they are: the video kind is the video
// window, the full-screen kind its full-screen bar and the display's
// full-screen window.
enum class TKWindowKind : uint8_t {
    MainWindow,
    MediaControlsWindow,
    PlaylistWindow,
    VideoWindow,
    FullscreenWindow,
    ConfigDialog,
    NowPlayingWindow,
};
// A player window, registered by whoever makes it; it leaves the list when
// it is destroyed.
void RegisterPlayerWindow(QWidget& window, TKWindowKind kind);
// The living window of that kind registered last; null when there is none.
QWidget* PlayerWindow(TKWindowKind kind);
template <class Window>
Window* PlayerWindowAs(TKWindowKind kind)
{
    return dynamic_cast<Window*>(PlayerWindow(kind));
}
// The caption bars of the main, playlist, media-controls and video windows
// that wear this skin: the active window's shows active, every other one
// inactive (all of them with none).
void ShowCaptionsActive(TKGUI& skin, const QWidget* active);

// A player window is in front and the main window is not minimised. A bit
// of exclude makes the answer false while that window has the focus: 1
// main, 2 media controls, 4 playlist, 8 video and full-screen bar, 16
// configuration dialog, 32 "Now playing".
bool IsPlayerForeground(int exclude);
// The playlist window has the keyboard focus.
bool PlaylistFocused();
// Where the keyboard focus is for the hot keys: the playlist, the player in
// front, a focused button or slider of a skinned window.
TKKeyFocus CurrentKeyFocus();
// Every shown player window brought back from the task bar, the main window
// in front and active.
void BringApplicationToFront();
// Every shown player window to the task bar (the application minimised): the
// main window at once, the others once it is.
void MinimizeApplication();

// --- the texts of the actions --------------------------------------------------
// "[ Volume %3.1f %s ]" and "[ Balance ... ]".
std::u16string VolumeText(double percent);
std::u16string BalanceText(int64_t value);

} // namespace kolvarin
