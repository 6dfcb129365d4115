/*
 * Drives the skinned control bar shown over fullscreen video, which the display component reaches
 * only through Handle. Two file-wide flags decide hiding. BarHidePending is set when auto-hide is
 * asked for. BarIsControlled is set while the mouse is over a transport button or dragging a bar.
 * The 50 ms move timer hides the bar once hiding is pending and the bar is not controlled. The
 * three-second IsControledTimer clears BarIsControlled after a click, release or deactivation, so
 * hiding can go ahead.
 */
#include "forms/video/fullscreencontrol.h"

#include <QEvent>

#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "forms/allwindows/appstates.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "playback/ksystem.h"
#include "skin/kskinapply.h"
#include "skin/kskinelements.h"
#include "skin/windowevents.h"

namespace kolvarin {

bool BarIsControlled = false;
bool BarHidePending = false;

// A 1920×1080 monitor at (0, 0) with a 400×60 bar and bpBottom gives (960-200, 1080-60) = (760,
// 1020). An alignment not listed keeps the current position.
QPoint FullscreenBarPosition(uint8_t align, QRect monitor, QSize bar, QPoint current)
{
    const int W = monitor.width(), H = monitor.height(), w = bar.width(), h = bar.height();
    const int left = monitor.left(), centre = monitor.left() + W / 2 - w / 2, right = monitor.left() + W - w;
    const int top = monitor.top(), middle = monitor.top() + H / 2 - h / 2, bottom = monitor.top() + H - h;
    switch (align) {
    case bpTopLeft: return {left, top};
    case bpTop: return {centre, top};
    case bpTopRight: return {right, top};
    case bpLeft: return {left, middle};
    case bpRight: return {right, middle};
    case bpCenter: return {centre, middle};
    case bpBottomLeft: return {left, bottom};
    case bpBottom: return {centre, bottom};
    case bpBottomRight: return {right, bottom};
    default: return current;
    }
}

// What the display component holds. Showing and hiding it shows and hides
// the bar; it never shows itself.
class TfrmVideoFullscreenControl::Handle : public video::TVideoFullscreenControlForm {
public:
    // Handle keeps a reference to the bar, which owns it through handle_.
    explicit Handle(TfrmVideoFullscreenControl& bar) : bar_(bar) {}
    void SetPosition(const QRect& monitor) override { bar_.SetPosition(monitor); }
    void StartAutoHide() override { bar_.StartAutoHide(); }
    void FloatOver(QWidget& fullScreen) override { video::KeepAbove(bar_, fullScreen); }
    void setVisible(bool visible) override { bar_.setVisible(visible); }

private:
    TfrmVideoFullscreenControl& bar_;
};

TfrmVideoFullscreenControl::TfrmVideoFullscreenControl(TKGUI& skin)
    : TKSkinnedFullscreenControl(skin), handle_(std::make_unique<Handle>(*this))
{
    RegisterPlayerWindow(*this, TKWindowKind::FullscreenWindow);
    setWindowTitle(QStringLiteral("Kolvarin_Video_Fullscreen_Control"));
    BarIsControlled = false;
    // The timeout handler stops the timer, so each start clears the flag once, three seconds
    // later. Starting it again within that time pushes the clearing back.
    IsControledTimer.setInterval(3000);
    QObject::connect(&IsControledTimer, &QTimer::timeout, this, [this] { IsControledTimerTimer(); });
    QObject::connect(&MoveTimer, &QTimer::timeout, this, [this] { MoveTimerTimer(); });
    // Only a change in the tray-and-scroll-label area touches the bar; it reapplies the skin's
    // scroll setting.
    QObject::connect(&WindowEvents(), &TKWindowEvents::ConfigurationApplied, this, [this](TConfigArea area) {
        if (area == TConfigArea::TrayAndScrollLabel)
            ApplyScrollSetting(Skin().VideoFullscreenControl.Scrolllabel);
    });

    BindHover(*imgTJBackwardButton);
    BindHover(*imgPlayButton);
    BindHover(*imgPauseButton);
    BindHover(*imgStopButton);
    BindHover(*imgTJForwardButton);

    // A left click flips TimeMode between 0 and 1 (any other value becomes 0) and holds the bar.
    // The release starts the timer that lets it hide.
    imgTime->OnMouseDown = [](TKControl&, TMouseButton button, TShiftState, int, int) {
        if (button != TMouseButton::mbLeft)
            return;
        BarIsControlled = true;
        if (Config)
            Config->TimeMode = Config->TimeMode == 0 ? 1 : 0;
    };
    imgTime->OnMouseUp = [this](TKControl&, TMouseButton button, TShiftState, int, int) {
        if (button == TMouseButton::mbLeft)
            IsControledTimer.start();
    };
    // The checkbox's own handler still runs for every button, after a left click has marked the
    // bar controlled.
    auto muteDown = imgMuteCheckbox->OnMouseDown;
    imgMuteCheckbox->OnMouseDown = [muteDown](TKControl& c, TMouseButton button, TShiftState shift, int x, int y) {
        if (button == TMouseButton::mbLeft)
            BarIsControlled = true;
        muteDown(c, button, shift, x, y);
    };
}

TfrmVideoFullscreenControl::~TfrmVideoFullscreenControl() = default;

video::TVideoFullscreenControlForm& TfrmVideoFullscreenControl::ControlForm() { return *handle_; }

void TfrmVideoFullscreenControl::BindHover(THoverImage& button)
{
    auto enter = button.OnMouseEnter;
    auto leave = button.OnMouseLeave;
    button.OnMouseEnter = [enter](TKControl& c) {
        enter(c);
        BarIsControlled = true;
    };
    // Every transport button clears the flag on leave, the play button too:
    // otherwise a hover over play kept the bar up until the next interaction.
    button.OnMouseLeave = [leave](TKControl& c) {
        leave(c);
        BarIsControlled = false;
    };
}

void TfrmVideoFullscreenControl::SetPosition(const QRect& monitor)
{
    move(FullscreenBarPosition(Skin().VideoFullscreenControl.Align, monitor, size(), pos()));
}

void TfrmVideoFullscreenControl::StartAutoHide()
{
    if (AppKilled)
        return;
    // The move timer polls every 50 ms, so with nothing controlling the bar it hides on the first
    // tick. While controlled, it keeps polling.
    MoveTimer.start(50);
    BarHidePending = true;
}

void TfrmVideoFullscreenControl::MoveTimerTimer()
{
    if (!BarHidePending || BarIsControlled || AppKilled)
        return;
    MoveTimer.stop();
    BarHidePending = false;
    hide();
}

void TfrmVideoFullscreenControl::IsControledTimerTimer()
{
    IsControledTimer.stop();
    BarIsControlled = false;
}

void TfrmVideoFullscreenControl::LayoutBar()
{
    SkinApplyFormBackground(Skin(), *imgForm, Skin().VideoFullscreenControl.Form, *this);
    Panel().PaintBars();
}

void TfrmVideoFullscreenControl::ButtonClicked(THoverImage& button)
{
    if (&button == imgCloseButton) {
        if (OnClose)
            OnClose();
    } else if (&button == imgTJBackwardButton)
        RunCommand(TKCommand::SeekBackward);
    else if (&button == imgTJForwardButton)
        RunCommand(TKCommand::SeekForward);
    else if (&button == imgPlayButton)
        RunCommand(SysPaused ? TKCommand::Resume : TKCommand::Play);
    else if (&button == imgPauseButton)
        RunCommand(TKCommand::Pause);
    else if (&button == imgStopButton)
        RunCommand(TKCommand::Stop);
}

void TfrmVideoFullscreenControl::CheckboxToggled(TKImage&)
{
    RunCommand(TKCommand::ToggleMute);
    // Mute starts the timer rather than clearing the flag at once, so the bar stays up briefly
    // after the click.
    IsControledTimer.start();
}

void TfrmVideoFullscreenControl::BarChanged(TKImage& bar, TKDragPhase phase)
{
    TKSVideoFullscreenControl& f = Skin().VideoFullscreenControl;
    // Any bar other than the volume bar is treated as the position bar.
    if (&bar == imgVolume) {
        VolumeDragged(phase);
        return;
    }
    PositionDragged(TKBar{f.ProgressBar.Max, f.ProgressBar.Value}, phase);
    if (phase != TKDragPhase::Up)
        ShowTimeJump(f.ProgressBar.Value);
}

void TfrmVideoFullscreenControl::SeekBarChanged(TKImage& thumb, TKDragPhase phase)
{
    TKSVideoFullscreenControl& f = Skin().VideoFullscreenControl;
    if (phase == TKDragPhase::Reset)
        return;
    if (&thumb == imgVolumeSeekbarBar) {
        VolumeDragged(phase);
        return;
    }
    PositionDragged(TKBar{f.ProgressSeekBar.Max, f.ProgressSeekBar.Value}, phase);
    if (phase != TKDragPhase::Up)
        ShowTimeJump(f.ProgressSeekBar.Value);
}

void TfrmVideoFullscreenControl::PositionDragged(TKBar value, TKDragPhase phase)
{
    // Down stores the status text in the panel and holds the bar, and Move only holds it. Any
    // other phase ends the drag: it seeks to the value, restores the stored status and starts the
    // three-second timer.
    if (phase == TKDragPhase::Down) {
        BarIsControlled = true;
        Panel().BeginDrag(ActionView().StatusText());
        return;
    }
    if (phase == TKDragPhase::Move) {
        BarIsControlled = true;
        return;
    }
    const std::u16string saved = Panel().EndDrag();
    RunCommand(TKCommand::SetPosition, value.Position);
    ActionView().ShowStatusText(saved, false);
    IsControledTimer.start();
}

void TfrmVideoFullscreenControl::VolumeDragged(TKDragPhase phase)
{
    VolumeMoved(Panel(), phase);
    if (phase == TKDragPhase::Up)
        IsControledTimer.start();
    else
        BarIsControlled = true;
}

void TfrmVideoFullscreenControl::changeEvent(QEvent* event)
{
    TKSkinnedFullscreenControl::changeEvent(event);
    // Losing activation starts the timer, so a flag set by a click clears even without a
    // mouse-leave.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        IsControledTimer.start();
}

void TfrmVideoFullscreenControl::hideEvent(QHideEvent* event)
{
    TKSkinnedFullscreenControl::hideEvent(event);
    if (PlaySystem && !AppKilled)
        PlaySystem->SwapMemory();
}

} // namespace kolvarin
