/*
 * Runs the skinned main window: its timers, its part in the command table, the way it follows the
 * play system, the global hook's events and the mouse work on its skinned controls. The
 * constructor registers the window, connects the timers and hands several commands to members;
 * FollowPlaySystem then subscribes to the play system's properties and events and stores what they
 * return in playSystem_. Each property change is passed to every transport panel (Panels()), to
 * the tray hint and to the window title. Buttons, check boxes and bars become RunCommand calls or
 * Config changes, and the status text is saved in statusText_ so a progress drag can put it back.
 */
#include "forms/main/mainform.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "core/desktop/kbitmaps.h"
#include "core/desktop/kshellutils.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kerrors.h"
#include "core/system/kglobals.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "core/text/kwideformat.h"
#include "forms/allwindows/appstates.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "keyhook/keyhook.h"
#include "playback/ksystem.h"
#include "post/post.h"
#include "skin/kskinelements.h"
#include "skin/kskinnedvideo.h"
#include "skin/spectrum_vis.h"
#include "skin/windowevents.h"

namespace kolvarin {

namespace {

// Only the object name, interval and single-shot flag are set here; the timers are started
// elsewhere.
void SetupTimer(QTimer& timer, const char* name, int interval, bool singleShot)
{
    timer.setObjectName(QString::fromLatin1(name));
    timer.setInterval(interval);
    timer.setSingleShot(singleShot);
}

} // namespace

TfrmMain::TfrmMain(TKGUI& skin) : TKSkinnedMain(skin)
{
    RegisterPlayerWindow(*this, TKWindowKind::MainWindow);
    // The command-play timer runs its work once per start.
    SetupTimer(osdResetTimer_, "OSDResetTimer", 1000, false);
    SetupTimer(statusResetTimer_, "StatusResetTimer", 1000, false);
    SetupTimer(commandPlayTimer_, "timCommandPlay", 10, true);
    // Each timer's timeout is connected with this window as context, so none of the three handlers
    // can run once the window is gone.
    const std::pair<QTimer*, void (TfrmMain::*)()> handlers[] = {
        {&osdResetTimer_, &TfrmMain::OSDResetTimerTimer},
        {&statusResetTimer_, &TfrmMain::StatusResetTimerTimer},
        {&commandPlayTimer_, &TfrmMain::timCommandPlayTimer},
    };
    for (const auto& [timer, handler] : handlers)
        QObject::connect(timer, &QTimer::timeout, this, handler);
    CreateMenus();
    // These commands are handled by members of this window; what they do when run is up to the
    // command table.
    TKCommands& commands = Commands();
    commands.Handle(TKCommand::AddFiles, this, &TfrmMain::AddFromPlaylistExecute);
    commands.Handle(TKCommand::AddDirectory, this, &TfrmMain::AddDirExecute);
    commands.Handle(TKCommand::RecordStream, this, &TfrmMain::AudioLiveStreamRecordClick);
    commands.Handle(TKCommand::StopRecording, this, &TfrmMain::AudioLiveStreamStopClick);
    commands.Handle(TKCommand::PlayMode, this, &TfrmMain::SetPlayMode);
    commands.Handle(TKCommand::SetBalance, this, &TfrmMain::SetBalance);
    commands.Handle(TKCommand::ToggleMainWindow, this, &TfrmMain::Main1Click);
    commands.Handle(TKCommand::ToggleMediaControls, this, &TfrmMain::Mediacontrols1Click);
    commands.Handle(TKCommand::TogglePlaylistWindow, this, &TfrmMain::Playlistwindow1Click);
    // The time display and analyzer react to clicks by changing Config directly rather than
    // through a command.
    BindTimeAndAnalyzer();
    setAcceptDrops(true);
    TKWindowEvents& events = WindowEvents();
    QObject::connect(&events, &TKWindowEvents::ConfigurationApplied, this,
                     [this](TConfigArea area) { ConfigurationApplied(area); });
    // The status text (and with it the title) is read when shown: it shows
    // in the new language at once.
    QObject::connect(&events, &TKWindowEvents::LanguageApplied, this, [] { ResetStatus(); });
}

// playSystem_ holds what each Observe, Follow and Connect call returns. Clearing it first drops
// whatever an earlier call stored before the new subscriptions are added.
void TfrmMain::FollowPlaySystem(TKSystem& system)
{
    system.SetTimerHost(&playTimers_);
    TKPlayProperties& p = system.Properties();
    TKPlayEvents& e = system.Events();
    playSystem_.clear();
    // When the command has no action there is nothing to tick, so the change is ignored.
    playSystem_.push_back(p.StopAfterCurrent.Observe([](bool on) {
        if (QAction* item = Action(TKCommand::StopAfterCurrent))
            item->setChecked(on);
    }));
    playSystem_.push_back(p.StatusText.Observe([this](const std::u16string& text) { SetStatusText(text); }));
    playSystem_.push_back(p.StatusIcon.Observe([this](TKStatusIcon icon) { SetStatusIcon(icon); }));
    playSystem_.push_back(p.Progress.Observe([this](const TKProgress& progress) { ShowProgress(progress); }));
    playSystem_.push_back(
        p.Time.Observe([this](const TKTimeShown& t) { ShowTime(t.Hours, t.Minutes, t.Seconds, t.Remaining); }));
    playSystem_.push_back(p.Menus.Follow([this](const TKMediumMenus& menus) { ShowMediumMenus(menus); }));
    playSystem_.push_back(p.Recording.Observe([this](bool on) { SetRecordChecked(on); }));
    // The analyzer shows nothing of what went; it and the scroll labels
    // rest while nothing plays.
    playSystem_.push_back(p.Status.Observe([this](TKPlayStatus status) {
        ClearAnalyzer();
        if (status == TKPlayStatus::Playing)
            WakeAnalyzer();
    }));
    playSystem_.push_back(e.MediumStarted.Connect([this](const TKMedium&) { MediumStarted(); }));
    // Every problem the play system reports is shown as a ten-second tray balloon with the error
    // icon.
    playSystem_.push_back(e.Problem.Connect(
        [this](const std::u16string& text) { ShowBalloon(u"Kolvarin Media Player", text, 10, true); }));
}

// Only the play-mode, video-behaviour and tray/scroll-label areas change this window; any other
// area, or a missing Config, leaves it as it is.
void TfrmMain::ConfigurationApplied(TConfigArea area)
{
    if (!Config)
        return;
    TKSMain& m = Skin().Main;
    if (area == TConfigArea::PlayMode) {
        SetCheckbox(*imgPlaymodeCheckbox, m.PlaymodeCheckbox, Config->PlayMode.Enabled);
    } else if (area == TConfigArea::VideoBehaviour) {
        SetCheckbox(*imgAutofullscreenCheckbox, m.AutofullscreenCheckbox, Config->AutoFullscreen);
        SetCheckbox(*imgAutoVideoResizeCheckbox, m.AutoVideoResizeCheckbox, Config->AutoVideoResize);
    } else if (area == TConfigArea::TrayAndScrollLabel) {
        SetTrayMode();
        ApplyScrollSetting(m.Scrolllabel);
    }
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::BindTimeAndAnalyzer()
{
    // A left click switches TimeMode between 0 and 1; any other stored value also becomes 1 only
    // when it was 0, so 2 turns into 0.
    imgTime->OnMouseDown = [](TKControl&, TMouseButton button, TShiftState, int, int) {
        if (button != TMouseButton::mbLeft || !Config)
            return;
        Config->TimeMode = Config->TimeMode == 0 ? 1 : 0;
        if (PlaySystem)
            PlaySystem->RefreshTimeDisplay();
    };
    // This test reads the left-button bit of the shift state rather than the button parameter.
    // Only the style changes; whether the spectrum is shown stays as SpectrumShown() reports.
    imgAnalyzer->OnMouseDown = [this](TKControl&, TMouseButton, TShiftState shift, int, int) {
        if (!(shift & ssLeft))
            return;
        const int style = SpectrumStyle() == 0 ? 1 : 0;
        SetSpectrumStyle(SpectrumShown(), style);
        if (Config)
            Config->Spectrum.Type = static_cast<uint8_t>(style);
    };
}

// --- timers -------------------------------------------------------------------

void TfrmMain::OSDResetTimerTimer()
{
    if (!AppRunning())
        return;
    // The timer is set to repeat, so stopping it here makes each start give exactly one reset.
    osdResetTimer_.stop();
    // When neither played nor paused, the flag and the text are left as they are, since the check
    // returns before clearing them.
    if (!OSDShown || !(SysPlayed || SysPaused))
        return;
    if (UserActionHooks().RepaintVideoBackground)
        UserActionHooks().RepaintVideoBackground();
    OSDShown = false;
    OSDText.clear();
}

void TfrmMain::StatusResetTimerTimer()
{
    if (!AppRunning())
        return;
    // A timeout resets the status only if a passing text is still pending; otherwise the current
    // text stays.
    statusResetTimer_.stop();
    if (StatusResetPending)
        ResetStatus();
}

// The timer fires once, 10 ms after the last start; QTimer::start restarts a running timer, so
// several starts within that time lead to a single StartPlay.
void TfrmMain::StartCommandPlay() { commandPlayTimer_.start(); }

void TfrmMain::timCommandPlayTimer()
{
    if (!AppRunning() || !PlaySystem)
        return;
    const char* proc = "TfrmMain.timCommandPlayTimer";
    Log(proc, "Enter");
    commandPlayTimer_.stop();
    Log(proc, "Stop system");
    // A play that is already active is stopped before the new one starts.
    if (SysActive)
        PlaySystem->Stop(false);
    Log(proc, "Start play system");
    PlaySystem->StartPlay();
    Log(proc, "Leave");
}

// --- hook messages --------------------------------------------------------------

TKCommand MediaKeyCommand(int64_t appCommand)
{
    // Compared whole: a command with other bits set is none of them.
    switch (appCommand) {
    case keyhook::kAppCommandNext: return TKCommand::Next;
    case keyhook::kAppCommandPrevious: return TKCommand::Previous;
    case keyhook::kAppCommandStop: return TKCommand::Stop;
    case keyhook::kAppCommandPlayPause: return TKCommand::PlayPause;
    default: return TKCommand::None;
    }
}

// Every event type from the key-hook message's to the mouse-hook message's is taken as a hook
// event, and it is accepted here without reaching the base class.
bool TfrmMain::event(QEvent* event)
{
    using keyhook::THookEvent;
    const int type = event->type();
    if (type >= THookEvent::TypeOf(keyhook::kHookKeyMessage) &&
        type <= THookEvent::TypeOf(keyhook::kHookMouseMessage)) {
        const auto* hook = static_cast<THookEvent*>(event);
        HookMessage(hook->Message, hook->WParam, hook->LParam, hook->KeyState);
        return true;
    }
    return TKSkinnedMain::event(event);
}

void TfrmMain::HookMessage(int message, uint64_t wParam, int64_t lParam, uint8_t keyState)
{
    switch (message) {
    case keyhook::kHookKeyMessage: {
        // Only key presses act; a message that has the key-up bit set is dropped.
        if (lParam & keyhook::kKeyUpBit)
            return;
        // The Alt bit from lParam becomes the value 2 and is joined with the keyState bits that
        // survive the mask; the key code is the low 16 bits of wParam.
        const uint8_t shift = static_cast<uint8_t>(((lParam & keyhook::kKeyAltBit) ? 2 : 0) | (keyState & 5));
        HandleHotKey(static_cast<uint16_t>(wParam & 0xFFFF), shift);
        return;
    }
    case keyhook::kHookAppCommandMessage:
        // The media-keys setting decides what the hook grabs; what reaches
        // the player acts.
        RunCommand(MediaKeyCommand(lParam));
        return;
    case keyhook::kHookMouseMessage: {
        if (wParam != keyhook::kMouseWheelMessage)
            return;
        // The low byte of lParam is read as a signed wheel delta: 0x78 is 120 and scrolls up, 0x88
        // is -120 and scrolls down, and 0 does nothing.
        const auto delta = static_cast<int8_t>(lParam & 0xFF);
        if (delta > 0)
            MouseWheelUp();
        else if (delta < 0)
            MouseWheelDown();
        return;
    }
    default: return;
    }
}

// --- buttons and check boxes ---------------------------------------------------

void TfrmMain::ButtonClicked(THoverImage& button)
{
    // Eject and Play need their own handling: Play resumes when paused and plays otherwise. Every
    // other button is looked up in ButtonCommand.
    if (&button == imgEjectButton)
        AddFromEjectExecute();
    else if (&button == imgPlayButton)
        RunCommand(SysPaused ? TKCommand::Resume : TKCommand::Play);
    else if (const TKCommand command = ButtonCommand(button); command != TKCommand::None)
        RunCommand(command);
}

TKCommand TfrmMain::ButtonCommand(const THoverImage& button) const
{
    // A button missing from this table gives TKCommand::None, and ButtonClicked then runs nothing.
    const std::pair<const THoverImage*, TKCommand> commands[] = {
        {imgCloseButton, TKCommand::Close},          {imgMinimizeButton, TKCommand::Minimize},
        {imgConfigButton, TKCommand::Configuration}, {imgRewindButton, TKCommand::Previous},
        {imgPauseButton, TKCommand::Pause},          {imgStopButton, TKCommand::Stop},
        {imgForwardButton, TKCommand::Next},
    };
    for (const auto& [b, command] : commands)
        if (b == &button)
            return command;
    return TKCommand::None;
}

void TfrmMain::SetTrayMode()
{
    // Going through the two tests: 0 shows only the task-bar button, 1 only the tray icon, and 2
    // both; a missing Config or any other value changes nothing.
    const int mode = Config ? Config->ShowKolvarinIn : -1;
    if (mode < 0 || mode > 2)
        return;
    TrayIcon().SetIconVisible(mode != 0);
    ShowTaskbarButton(this, mode != 1);
}

void TfrmMain::ShowCheckboxes()
{
    if (!Config)
        return;
    TKSMain& m = Skin().Main;
    // Each control is paired with its skin element and the Config flag that decides whether it is
    // ticked.
    const std::pair<TKImage*, std::pair<TKSCheckbox*, bool>> boxes[] = {
        {imgPlaylistCheckbox, {&m.PlaylistCheckbox, Config->PlaylistVis}},
        {imgEqualizerCheckbox, {&m.EqualizerCheckbox, Config->MediaConVis}},
        {imgMuteCheckbox, {&m.MuteCheckbox, Config->Mute}},
        {imgPlaymodeCheckbox, {&m.PlaymodeCheckbox, Config->PlayMode.Enabled}},
        {imgAutofullscreenCheckbox, {&m.AutofullscreenCheckbox, Config->AutoFullscreen}},
        {imgAutoVideoResizeCheckbox, {&m.AutoVideoResizeCheckbox, Config->AutoVideoResize}},
    };
    for (const auto& [control, box] : boxes)
        SetCheckbox(*control, *box.first, box.second);
}

void TfrmMain::ShowPlayButtonPressed(bool pressed)
{
    TKSButton& play = Skin().Main.PlayButton;
    // State 3 is used while pressed and 1 otherwise; the same two values stand for on and off in
    // SetCheckbox.
    play.State = pressed ? 3 : 1;
    SkinShowButton(Skin(), *imgPlayButton, play);
}

void TfrmMain::PlaceBars()
{
    for (TKTransportPanel* panel : Panels())
        panel->PaintBars();
    SkinPlaceSeekBarThumb(Skin(), *imgBalanceBackground, *imgBalanceBar, Skin().Main.Balance);
}

// Tag stores the on state as 1 or 0, and CheckboxToggled reads it back to learn the box's new
// state.
void TfrmMain::SetCheckbox(TKImage& control, TKSCheckbox& element, bool on)
{
    element.State = on ? 3 : 1;
    control.Tag = on ? 1 : 0;
    SkinSetCheckboxState(Skin(), control, element);
}

void TfrmMain::CheckboxToggled(TKImage& box)
{
    TKSMain& m = Skin().Main;
    const bool on = box.Tag == 1;
    // Mute always goes through its command, even without a Config, so the command decides the mute
    // state.
    if (&box == imgMuteCheckbox) {
        RunCommand(TKCommand::ToggleMute);
        return;
    }
    if (!Config)
        return;
    if (&box == imgPlaymodeCheckbox) {
        // The play-mode box is read from its skin element's State, not from the Tag; the setting
        // sent out is 0 while play mode is off and the mode number while it is on.
        StorePlayMode(m.PlaymodeCheckbox.State == 3, Config->PlayMode.Mode);
        emit WindowEvents().SettingChanged("rgPlaymode", Config->PlayMode.Enabled ? Config->PlayMode.Mode : 0);
    } else if (&box == imgAutofullscreenCheckbox) {
        Config->AutoFullscreen = on;
        emit WindowEvents().SettingChanged("cbAutoFS", on);
    } else if (&box == imgAutoVideoResizeCheckbox) {
        Config->AutoVideoResize = on;
        emit WindowEvents().SettingChanged("cbAutoVideoResize", on);
    } else if (&box == imgPlaylistCheckbox) {
        // Only the playlist and media-controls boxes redraw themselves here, after showing or
        // hiding their window.
        Config->PlaylistVis = on;
        SetPlaylistVisible(on);
        SetCheckbox(box, m.PlaylistCheckbox, on);
    } else if (&box == imgEqualizerCheckbox) {
        Config->MediaConVis = on;
        SetMediaControlsVisible(on);
        SetCheckbox(box, m.EqualizerCheckbox, on);
    }
}

// --- bars ------------------------------------------------------------------------

void TfrmMain::BarChanged(TKImage& bar, TKDragPhase phase)
{
    // The progress bar passes its skin value on; the volume bar goes to VolumeMoved with this
    // window's panel.
    const TKSMain& m = Skin().Main;
    if (&bar == imgProgressBar)
        ProgressChanged(phase, m.ProgressBar.Value);
    else if (&bar == imgVolume)
        VolumeMoved(Panel(), phase);
}

void TfrmMain::SeekBarChanged(TKImage& thumb, TKDragPhase phase)
{
    const TKSMain& m = Skin().Main;
    if (&thumb == imgProgressSeekbarBar)
        ProgressChanged(phase, m.ProgressSeekBar.Value);
    else if (&thumb == imgVolumeSeekbarBar)
        VolumeMoved(Panel(), phase);
    else if (&thumb == imgBalanceBar)
        BalanceChanged(phase);
}

void TfrmMain::ProgressChanged(TKDragPhase phase, int64_t value)
{
    TKTransportPanel& panel = Panel();
    switch (phase) {
    // Down saves the current status text in the panel. Move and Up act only while that drag is
    // running, so an Up with no Down before it does nothing.
    case TKDragPhase::Down: panel.BeginDrag(statusText_); break;
    case TKDragPhase::Move:
        if (panel.Dragging())
            ShowTimeJump(value);
        break;
    case TKDragPhase::Up: {
        if (!panel.Dragging())
            break;
        // The time of the release is shown first and the saved status text is then put back over
        // it in the status line, before the play position is set.
        const std::u16string saved = panel.EndDrag();
        ShowTimeJump(value);
        SetStatusText(saved);
        RunCommand(TKCommand::SetPosition, value);
        break;
    }
    case TKDragPhase::Reset: break;
    }
}

void TfrmMain::BalanceChanged(TKDragPhase phase)
{
    switch (phase) {
    // A reset sends the value 100 instead of reading the thumb.
    case TKDragPhase::Reset: RunCommand(TKCommand::SetBalance, 100); break;
    case TKDragPhase::Move: RunCommand(TKCommand::SetBalance, Skin().Main.Balance.Value); break;
    case TKDragPhase::Down:
    case TKDragPhase::Up: break;
    }
}

// Runs as the SetBalance command: it moves the thumb, stores the value, tells the user and passes
// the value on to the play system.
void TfrmMain::SetBalance(int value)
{
    TKSSeekBar& bar = Skin().Main.Balance;
    // A drag has put the thumb where the value is already.
    if (bar.Value != value) {
        bar.Value = value;
        SkinPlaceSeekBarThumb(Skin(), *imgBalanceBackground, *imgBalanceBar, bar);
    }
    if (Config)
        Config->Balance = value;
    const std::u16string text = BalanceText(value);
    ShowStatus(text);
    ShowOSD(text);
    // The balance text clears after two seconds, twice the timer's default interval.
    StartOSDTimer(2000);
    if (PlaySystem)
        PlaySystem->SetBalance(value);
}

// --- what the play system shows ---------------------------------------------------------

void TfrmMain::SetStatusText(const std::u16string& text)
{
    // The text is stored so ProgressChanged can save it at the start of a drag and put it back
    // when the drag ends.
    statusText_ = text;
    for (TKTransportPanel* panel : Panels())
        panel->ShowStatus(text);
    // A text longer than the label scrolls; the timer rests again by itself
    // when it does not.
    WakeAnalyzer();
    // The tray hint and the window title show the status behind the "Kolvarin - " prefix.
    const std::u16string shown = WideFormat(u"Kolvarin - %s", text);
    TrayIcon().SetHint(shown);
    TrayIcon().SetShowHint(true);
    // Qt sends titles as UTF-8: an escaped byte of a file name shows as U+FFFD.
    setWindowTitle(QString::fromStdU16String(DisplayText(shown)));
}

void TfrmMain::SetStatusIcon(TKStatusIcon icon)
{
    statusIcon_ = icon;
    const TKSMain& m = Skin().Main;
    // The stop image is the default, so Stopped and any value the switch does not name both show
    // it.
    const TKSImage* image = &m.StatusIconStop;
    switch (icon) {
    case TKStatusIcon::Stopped: break;
    case TKStatusIcon::Wait: image = &m.StatusIconWait; break;
    case TKStatusIcon::Play: image = &m.StatusIconPlay; break;
    case TKStatusIcon::Paused: image = &m.StatusIconPause; break;
    case TKStatusIcon::Ready: image = &m.StatusIconReady; break;
    }
    imgStatus->SetPicture(image->Bitmap);
}

void TfrmMain::RestartScrollLabels()
{
    for (TKTransportPanel* panel : Panels())
        panel->RestartScroll();
}

void TfrmMain::ShowProgress(const TKProgress& progress)
{
    // A new tag, enabled state or maximum rebuilds the bars on every panel and sets the position
    // even during a drag; a change of position alone is skipped while a drag runs.
    const bool range = progress.Tag != shownProgress_.Tag || progress.Enabled != shownProgress_.Enabled ||
                       progress.Max != shownProgress_.Max;
    shownProgress_ = progress;
    if (range)
        SetProgressBar(progress.Tag, progress.Enabled, progress.Max, progress.Position);
    // A drag's value is where the medium goes on release: the play must not move it.
    else if (!SeekBarDragging())
        SetProgressPosition(progress.Enabled, progress.Position);
}

void TfrmMain::SetProgressBar(int tag, bool enabled, int64_t max, int64_t position)
{
    for (TKTransportPanel* panel : Panels())
        panel->SetProgressRange(tag, enabled, max);
    SetProgressPosition(enabled, position);
}

void TfrmMain::SetProgressPosition(bool enabled, int64_t position)
{
    for (TKTransportPanel* panel : Panels())
        panel->ShowProgress(enabled, position);
}

bool TfrmMain::SeekBarDragging() const
{
    // A drag on either the main panel or the full-screen bar's panel counts; a missing full-screen
    // control counts as not dragging.
    const TKSkinnedFullscreenControl* bar = FullscreenControl();
    return Panel().Dragging() || (bar && bar->Panel().Dragging());
}

void TfrmMain::ShowVolume(const TKPanelValue& volume)
{
    for (TKTransportPanel* panel : Panels())
        panel->ShowVolume(volume);
}

void TfrmMain::ShowStatusText(const std::u16string& text, bool passing)
{
    SetStatusText(text);
    // The timer is stopped in both cases, so a lasting text is not replaced by a reset left over
    // from an earlier passing text; a passing text gets a fresh full second.
    statusResetTimer_.stop();
    if (passing)
        statusResetTimer_.start();
}

void TfrmMain::EndOSDAfter(int ms)
{
    osdResetTimer_.stop();
    // start(ms) also becomes the timer's interval; 0 or less leaves the timer stopped, so the text
    // stays.
    if (ms > 0)
        osdResetTimer_.start(ms);
}

void TfrmMain::BringToFront()
{
    // showNormal() brings the window back from minimised before it is raised and activated.
    showNormal();
    raise();
    activateWindow();
}

void TfrmMain::ShowMute(bool on)
{
    for (TKTransportPanel* panel : Panels())
        panel->ShowMute(on);
}

void TfrmMain::ShowTime(int hours, int minutes, int seconds, bool remaining)
{
    // Before a skin has loaded there are no digit images to show, so the time is skipped.
    if (!Skin().Loaded)
        return;
    const std::array<int, 6> digits = TimeDigits(hours, minutes, seconds);
    for (TKTransportPanel* panel : Panels())
        panel->ShowTime(digits, remaining);
}

void TfrmMain::ClearAnalyzer()
{
    // The analyzer's skin background is copied over its surface, which wipes the last drawn
    // spectrum.
    BlitBitmap(Skin().Main.Analyzer.Bitmap, imgAnalyzer->Surface());
    imgAnalyzer->Invalidate();
}

void TfrmMain::ShowBalloon(const std::u16string& title, const std::u16string& text, int seconds, bool errorIcon)
{
    // Icon 3 is used for errors and 1 otherwise; seconds is how long the hint shows.
    TrayIcon().ShowBalloonHint(title, text, errorIcon ? 3 : 1, seconds);
}

void TfrmMain::RefreshPlaylist() { emit WindowEvents().PlaylistChanged(); }

void TfrmMain::SetPlaylistVisible(bool on)
{
    // Without a registered, living playlist window this does nothing; the media-controls window
    // below is handled the same way.
    if (QWidget* w = PlayerWindow(TKWindowKind::PlaylistWindow))
        w->setVisible(on);
}

void TfrmMain::SetMediaControlsVisible(bool on)
{
    if (QWidget* w = PlayerWindow(TKWindowKind::MediaControlsWindow))
        w->setVisible(on);
}

void TfrmMain::MediumStarted()
{
    ClearAnalyzer();
    WakeAnalyzer();
    RestartScrollLabels();
    if (!PlaySystem)
        return;
    // The volume the medium started with, on a bar a start enables.
    TKPanelValue volume = Panel().Volume();
    volume.Value = PlaySystem->VolumeBar().Position;
    for (TKTransportPanel* panel : Panels())
        panel->SetVolumeEnabled(true);
    ShowVolume(volume);
    // The media information (tray balloon or on-screen text).
    ShowMediaInfo(*this, PlaySystem->StreamInfos(), PlaySystem->CurrentEntry(), PlaySystem->StreamError().Code != 0);
}

void TfrmMain::ShowMediumMenus(const TKMediumMenus& menus)
{
    // The submenus are looked up by name, and each is enabled from its own flag in menus.
    Submenu("Audio1")->menuAction()->setEnabled(menus.Audio);
    Submenu("AudioLiveStream")->menuAction()->setEnabled(menus.LiveStream);
    Submenu("Video1")->menuAction()->setEnabled(menus.Video);
}

void TfrmMain::SetRecordChecked(bool on)
{
    // The two recording items are always ticked opposite to each other.
    Action(TKCommand::RecordStream)->setChecked(on);
    Action(TKCommand::StopRecording)->setChecked(!on);
}

} // namespace kolvarin
