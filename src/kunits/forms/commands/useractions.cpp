/*
 * Carries out the player's user actions (volume, seeking, brightness, mute, full screen, the mouse
 * wheel, hot keys) and the status and on-screen texts they show. They reach the main window
 * through the TKActionView set by SetActionView, and reach other windows through optional hooks in
 * UserActionHooks, each tested before use. The module also tracks which windows are player windows
 * and of what kind, newest registration first, and uses that to answer front, focus, restore and
 * minimise questions. OSDText, OSDShown and StatusResetPending are state shared with the video and
 * status code that read them.
 */
#include "forms/commands/useractions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QApplication>

#include "core/settings/kconfig.h"
#include "core/settings/khotkeys.h"
#include "core/system/kglobals.h"
#include "core/text/kfunctions.h"
#include "core/text/klanguage.h"
#include "core/text/kwideformat.h"
#include "forms/commands/commands.h"
#include "playback/ksystem.h"
#include "shell/windows.h"
#include "skin/kskinnedwindow.h"
#include "skin/windowevents.h"

namespace kolvarin {

std::u16string OSDText;
bool OSDShown = false;
bool StatusResetPending = false;

const std::u16string& StatusLanguageText(TKStatusTextId id) { return Language.Text(TLanguageSection::Status, id); }

TKUserActionHooks& UserActionHooks()
{
    static TKUserActionHooks hooks;
    return hooks;
}

namespace {

// Null until SetActionView; View() then falls back to a default TKActionView, so callers test
// Widget() before showing anything.
TKActionView* view_ = nullptr;

TKActionView& View()
{
    static TKActionView none;
    return view_ ? *view_ : none;
}

TSystemType CurrentType() { return PlaySystem ? PlaySystem->SystemType() : TSystemType::None; }

bool OSDApplies()
{
    const TSystemType type = CurrentType();
    // On-screen text applies only to the video, stream and DVD play types, and only when the
    // setting is on.
    return Config && Config->OSD.Enabled &&
           (type == TSystemType::DirectXVideo || type == TSystemType::DirectXStream || type == TSystemType::DVD);
}

// A value stepped within the range; the step of a range below 100 is 0.
int64_t Stepped(int64_t value, int64_t min, int64_t max, int sign)
{
    // The step is max / 100 in whole numbers: with max 10000 it is 100, so 9950 goes to 10000
    // after clamping; with max 50 it is 0.
    value += sign * (max / 100);
    if (value > max)
        value = max;
    // The minimum is applied last, so it wins when a range's minimum exceeds its maximum.
    if (value < min)
        value = min;
    return value;
}

void ShowWithOSD(const std::u16string& text, bool status)
{
    if (status)
        ShowStatus(text);
    ShowOSD(text);
    // Each action's on-screen text stays for 2000 ms from its last change.
    StartOSDTimer(2000);
}

// The play system keeps the volume it plays: the next medium starts with it.
void PlayVolume(const TKPanelValue& volume)
{
    if (!PlaySystem)
        return;
    TKBar& bar = PlaySystem->VolumeBar();
    // Writes the play system's own bar before playing it, so the kept volume is the one shown.
    bar = TKBar{volume.Max, volume.Value};
    PlaySystem->SetVolume(false, bar);
}

// The main window's volume moved to what move makes of it, shown on every
// panel and played.
template <class Move>
void MoveVolume(Move move)
{
    TKActionView& view = View();
    // Without the main window there is no shown volume to move, so nothing changes or plays.
    if (!view.Widget())
        return;
    TKPanelValue volume = view.ShownVolume();
    volume.Value = move(volume);
    view.ShowVolume(volume);
    PlayVolume(volume);
    ShowWithOSD(VolumeText(view.ShownVolumePercent()), true);
}

void StepVolume(int sign)
{
    MoveVolume([sign](const TKPanelValue& v) { return Stepped(v.Value, v.Min, v.Max, sign); });
}

void StepPosition(int sign)
{
    // SysActive must be set, and the medium seekable, or the wheel and keys move nothing.
    if (!PlaySystem || !PlaySystem->Seekable() || !SysActive)
        return;
    // The control the user sees: the full-screen bar's while the video is full screen.
    const bool full = UserActionHooks().VideoFullscreen && UserActionHooks().VideoFullscreen();
    TKSBar& bar = full ? GUI.VideoFullscreenControl.ProgressBar : GUI.Main.ProgressBar;
    TKSSeekBar& seek = full ? GUI.VideoFullscreenControl.ProgressSeekBar : GUI.Main.ProgressSeekBar;
    const bool seekBar = seek.Visible;
    // A reference into the visible control, so the jump is written into that control's value
    // itself.
    int64_t& value = seekBar ? seek.Value : bar.Value;
    const int64_t max = seekBar ? seek.Max : bar.Max;
    value = PlaySystem->JumpedPosition(value, max, sign);
    // Every panel shows the new place at once, as the play system's progress.
    PlaySystem->SetPosition(TKBar{max, value});
    ShowTimeJump(value);
}

bool VideoType()
{
    const TSystemType type = CurrentType();
    return type != TSystemType::BassFile && type != TSystemType::BassStream && type != TSystemType::CDTrack;
}

void StepBrightness(int delta)
{
    if (!Config)
        return;
    int32_t& brightness = Config->VideoColorControls.Brightness;
    // Steps of 50 within 0..10000; the OSD shows the value as a percentage of that range.
    brightness = std::clamp(brightness + delta, 0, 10000);
    TKUserActionHooks& hooks = UserActionHooks();
    if (hooks.SetBrightness)
        hooks.SetBrightness(brightness);
    // Lets the setting's slider follow the change, by its design name.
    emit WindowEvents().SettingChanged("tbVideoBrightness", brightness);
    ShowWithOSD(WideFormat(StatusLanguageText(txtBrightness), ValueToPercent(brightness, 0, 10000), u"%"), false);
}

void Call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

} // namespace

void SetActionView(TKActionView* view) { view_ = view; }

TKActionView& ActionView() { return View(); }

void ShowTimeJump(int64_t value)
{
    const std::u16string time = PlaySystem ? PlaySystem->PositionText(value) : std::u16string();
    // An empty position text, including no play system, shows nothing.
    if (time.empty())
        return;
    const std::u16string text = WideFormat(StatusLanguageText(txtTimejump), time);
    ShowWithOSD(text, true);
}

// --- texts ------------------------------------------------------------------------

std::u16string VolumeText(double percent) { return WideFormat(StatusLanguageText(txtVolume), percent, u"%"); }

std::u16string BalanceText(int64_t value)
{
    // 100 is the centre: 70 shows 30 % left, 130 shows 30 % right.
    if (value < 100)
        return WideFormat(StatusLanguageText(txtBalanceLeft), 100 - value, u"%");
    if (value > 100)
        return WideFormat(StatusLanguageText(txtBalanceRight), value - 100, u"%");
    return StatusLanguageText(txtBalanceCenter);
}

// --- status and on-screen text ---------------------------------------------------

void ShowStatus(const std::u16string& text)
{
    if (!View().Widget())
        return;
    View().ShowStatusText(text, true);
    // Marks the status as transient, to be replaced by ResetStatus.
    StatusResetPending = true;
}

std::u16string IdleStatusText()
{
    // Paused is checked first, so a paused medium never shows its title here.
    if (SysPaused)
        return StatusLanguageText(txtPaused);
    if (SysPlayed && PlaySystem)
        return PlaySystem->PlayingTitle();
    return StatusLanguageText(txtReady);
}

void ResetStatus()
{
    if (!View().Widget())
        return;
    View().ShowStatusText(IdleStatusText(), false);
    StatusResetPending = false;
}

void ShowOSD(const std::u16string& text)
{
    if (!OSDApplies())
        return;
    // Ends any running text at once; the caller starts the timer for the new one.
    View().EndOSDAfter(0);
    // A shorter text would leave the end of the old one on the video.
    if (OSDText.size() > text.size())
        Call(UserActionHooks().RepaintVideoBackground);
    OSDText = text;
    OSDShown = true;
}

void StartOSDTimer(int ms)
{
    if (OSDApplies())
        View().EndOSDAfter(ms);
}

// --- the actions -------------------------------------------------------------------

void VolumeUp() { StepVolume(1); }
void VolumeDown() { StepVolume(-1); }

void SetVolumeShare(double share)
{
    MoveVolume(
        [share](const TKPanelValue& v) { return v.Min + std::llround(share * static_cast<double>(v.Max - v.Min)); });
}
void SeekForward() { StepPosition(1); }
void SeekBackward() { StepPosition(-1); }

void BrightnessUp() { StepBrightness(50); }
void BrightnessDown() { StepBrightness(-50); }

void ToggleMute()
{
    if (!Config)
        return;
    Config->Mute = !Config->Mute;
    const bool on = Config->Mute;
    // Checkbox states 3 and 1 stand for on and off on both the main and the full-screen controls,
    // which are set even when no main window is shown.
    GUI.Main.MuteCheckbox.State = on ? 3 : 1;
    GUI.VideoFullscreenControl.MuteCheckbox.State = on ? 3 : 1;
    if (!View().Widget())
        return;
    View().ShowMute(on);
    // Plays the shown volume again, now under the new mute setting.
    PlayVolume(View().ShownVolume());
}

void VolumeMoved(const TKTransportPanel& panel, TKDragPhase phase)
{
    const TKPanelValue volume = panel.Volume();
    // Only pressing and dragging move the volume. A range with no width is skipped, which also
    // avoids dividing by zero: value 50 in 0..200 gives a share of 0.25.
    if ((phase == TKDragPhase::Down || phase == TKDragPhase::Move) && volume.Max > volume.Min)
        RunCommand(TKCommand::SetVolume,
                   static_cast<double>(volume.Value - volume.Min) / static_cast<double>(volume.Max - volume.Min));
}

void PlayPause()
{
    if (!PlaySystem)
        return;
    // Both a playing and a paused medium call Pause; only a stopped one starts play.
    if (SysPlayed || SysPaused)
        PlaySystem->Pause();
    else
        PlaySystem->StartPlay();
}

void ToggleFullscreen()
{
    TKUserActionHooks& hooks = UserActionHooks();
    if (!VideoType() || !hooks.SetVideoWindowMode)
        return;
    const bool full = hooks.VideoFullscreen && hooks.VideoFullscreen();
    // Toggles between window modes 1 and 2 according to whether the video is full screen now.
    hooks.SetVideoWindowMode(full ? 1 : 2);
}

void SetVideoMode(int mode)
{
    TKUserActionHooks& hooks = UserActionHooks();
    // Modes outside 1..3 are ignored.
    if (VideoType() && mode >= 1 && mode <= 3 && hooks.SetVideoWindowMode)
        hooks.SetVideoWindowMode(mode);
}

namespace {

void Wheel(int sign)
{
    TKUserActionHooks& hooks = UserActionHooks();
    // While the playlist is the active window, the wheel scrolls it (10 the other way per notch),
    // even when no scroll hook is set, and controls nothing else.
    if (hooks.PlaylistActive && hooks.PlaylistActive()) {
        if (hooks.ScrollPlaylist)
            hooks.ScrollPlaylist(-sign * 10);
        return;
    }
    const int mode = Config ? Config->MouseWheelControlOnFocus : 0;
    // Mode 1 steps the volume and mode 2 the position; any other mode does nothing. The wheel is
    // ignored when the front window is the media controls, the playlist or the configuration
    // dialog.
    if (mode == 0 || !IsPlayerForeground(2 | 4 | 16))
        return;
    if (mode == 1)
        StepVolume(sign);
    else if (mode == 2)
        StepPosition(sign);
}

} // namespace

void MouseWheelUp() { Wheel(1); }
void MouseWheelDown() { Wheel(-1); }

void HandleHotKey(uint16_t key, uint8_t shift)
{
    if (HotKeys)
        HotKeys->HandleKey(key, shift);
}

namespace {

struct TKRegisteredWindow {
    QPointer<QWidget> Window;
    TKWindowKind Kind;
};

std::vector<TKRegisteredWindow>& RegisteredWindows()
{
    static std::vector<TKRegisteredWindow> windows;
    // Destroyed windows are pruned on every access, so callers never see a null Window.
    std::erase_if(windows, [](const TKRegisteredWindow& w) { return !w.Window; });
    return windows;
}

// IsPlayerForeground's bit of a kind.
int KindBit(TKWindowKind kind)
{
    switch (kind) {
    case TKWindowKind::MainWindow: return 1;
    case TKWindowKind::MediaControlsWindow: return 2;
    case TKWindowKind::PlaylistWindow: return 4;
    case TKWindowKind::VideoWindow:
    // The video and full-screen windows share a bit, so a test cannot tell them apart.
    case TKWindowKind::FullscreenWindow: return 8;
    case TKWindowKind::ConfigDialog: return 16;
    case TKWindowKind::NowPlayingWindow: return 32;
    }
    return 0;
}

int PlayerWindowBit(const QWidget* window)
{
    for (const TKRegisteredWindow& w : RegisteredWindows())
        if (window && w.Window == window)
            return KindBit(w.Kind);
    return 0;
}

} // namespace

void RegisterPlayerWindow(QWidget& window, TKWindowKind kind)
{
    std::vector<TKRegisteredWindow>& windows = RegisteredWindows();
    // A window registered again takes its new kind and becomes the newest entry.
    std::erase_if(windows, [&window](const TKRegisteredWindow& w) { return w.Window == &window; });
    windows.push_back({&window, kind});
}

QWidget* PlayerWindow(TKWindowKind kind)
{
    const std::vector<TKRegisteredWindow>& windows = RegisteredWindows();
    // Searches newest first, so the window of a kind registered last wins.
    for (auto w = windows.rbegin(); w != windows.rend(); ++w)
        if (w->Kind == kind)
            return w->Window;
    return nullptr;
}

void ShowCaptionsActive(TKGUI& skin, const QWidget* active)
{
    for (TKWindowKind kind : {TKWindowKind::MainWindow, TKWindowKind::PlaylistWindow, TKWindowKind::MediaControlsWindow,
                              TKWindowKind::VideoWindow}) {
        QWidget* window = PlayerWindow(kind);
        // Only windows drawn with the given skin change their caption.
        if (auto* skinned = dynamic_cast<TKSkinnedWindow*>(window); skinned && &skinned->Skin() == &skin)
            skinned->ShowCaptionActive(window == active);
    }
}

bool IsPlayerForeground(int exclude)
{
    const QWidget* active = QApplication::activeWindow();
    const int bit = PlayerWindowBit(active);
    // An excluded kind is never in front, even when it is the active window.
    if (bit & exclude)
        return false;
    // The configuration dialog is no player window for the front test.
    return bit != 0 && bit != 16 && !View().Minimized();
}

bool PlaylistFocused()
{
    const QWidget* active = QApplication::activeWindow();
    return active && active == PlayerWindow(TKWindowKind::PlaylistWindow);
}

TKKeyFocus CurrentKeyFocus()
{
    TKKeyFocus focus{.PlaylistFocused = PlaylistFocused(), .PlayerForeground = IsPlayerForeground(0)};
    // Only focused TKControl widgets set the button and slider flags; any other focus leaves them
    // false.
    if (const auto* control = dynamic_cast<const TKControl*>(QApplication::focusWidget())) {
        const TKRole role = control->Access().Role;
        focus.ButtonFocused = role == TKRole::Button || role == TKRole::CheckBox;
        focus.SliderFocused = role == TKRole::Slider;
    }
    return focus;
}

void BringApplicationToFront()
{
    // Restores every visible, minimised registered window except the main one, which BringToFront
    // then raises last.
    for (const TKRegisteredWindow& w : RegisteredWindows())
        if (QWidget* window = w.Window; window != View().Widget() && window->isVisible() && window->isMinimized())
            window->showNormal();
    View().BringToFront();
}

void MinimizeApplication()
{
    // While the main window shows, it goes first and the others follow when
    // the window manager reports it minimised, as after a click on its entry.
    if (QWidget* main = PlayerWindow(TKWindowKind::MainWindow); main && main->isVisible() && !main->isMinimized()) {
        shell::MinimizeWindow(main);
        return;
    }
    // With the main window hidden or already minimised, each visible window is minimised directly.
    for (const TKRegisteredWindow& w : RegisteredWindows())
        if (QWidget* window = w.Window; window->isVisible() && !window->isMinimized())
            window->showMinimized();
}

} // namespace kolvarin
