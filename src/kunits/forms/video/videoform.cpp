/*
 * Builds and runs the video window. The constructor puts the display inside pnlVideo and builds
 * the controller on that display. It then builds the popup menu, the command and user-action
 * bindings, and a 45 ms timer that paints the on-screen text, runs the display's idle routine and
 * checks the screen saver. Mode changes go through the controller, which calls ShowMode back.
 * ShowMode either shows this window and returns the display to the panel, or hides the window and
 * hands the display to full-screen or desktop playback on the configured monitor. Mouse and key
 * events on the panel, the display and the full-screen handle arrive through eventFilter.
 */
#include "forms/video/videoform.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include "core/settings/kconfig.h"
#include "core/settings/khotkeys.h"
#include "core/system/kglobals.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "forms/video/fullscreencontrol.h"
#include "forms/video/videoosd.h"
#include "playback/ksystem.h"
#include "skin/kskinelements.h"
#include "skin/windowevents.h"
#include "video/dskitvideowindow.h"
#include "video/videocontroller.h"

namespace kolvarin {

using video::vdmDesktop;
using video::vdmFullscreen;
using video::vdmWindow;

void TfrmVideo::RegisterCommands()
{
    using C = TKCommand;
    using video::TKVideoController;
    TKCommands& commands = Commands();
    commands.Handle(C::NextAspectRatio, this, &TfrmVideo::NextAspectRatio);
    commands.Handle(C::NextMonitorOutput, this, &TfrmVideo::NextMonitorOutput);
    // The controller's, which lives as long as the window.
    const std::pair<C, void (*)(TKVideoController&, int)> controller[] = {
        {C::Screenshot, [](TKVideoController& c, int mode) { c.Screenshot(video::TKScreenshotMode(mode)); }},
        {C::DigitalZoom, [](TKVideoController& c, int zoom) { c.SetDigitalZoom(zoom); }},
        {C::NextAudioStream, [](TKVideoController& c, int) { c.NextTrack(video::TKTrackMenu::Audio); }},
        {C::NextSubtitleStream, [](TKVideoController& c, int) { c.NextTrack(video::TKTrackMenu::Subtitles); }},
        {C::PreviousChapter, [](TKVideoController& c, int) { c.DvdPlayChapter(false); }},
        {C::NextChapter, [](TKVideoController& c, int) { c.DvdPlayChapter(true); }},
        {C::DvdForwardSpeed, [](TKVideoController& c, int item) { c.SetDvdSpeed(true, item); }},
        {C::DvdBackwardSpeed, [](TKVideoController& c, int item) { c.SetDvdSpeed(false, item); }},
        {C::DvdMenu, [](TKVideoController& c, int menu) { c.DvdShowMenu(menu); }},
        {C::ToggleSubtitles, [](TKVideoController& c, int) { c.ToggleDvdSubtitles(); }},
        {C::Ratio, [](TKVideoController& c, int mode) { c.SetRatio(static_cast<uint8_t>(mode)); }},
        {C::WindowZoom, [](TKVideoController& c, int percent) { c.SetWindowZoom(percent, true); }},
    };
    // Each row becomes a handler that holds the plain function pointer and applies it to the
    // controller when the command runs, passing the integer argument straight through; for
    // example, WindowZoom with 150 calls SetWindowZoom(150, true).
    for (const auto& row : controller)
        commands.Handle(row.first, this, [this, act = row.second](int argument) { act(*controller_, argument); });
}

TfrmVideo::TfrmVideo(TKGUI& skin) : TKSkinnedVideo(skin)
{
    setMinimumSize(100, 100);
    resize(351, 213);

    // The display starts as a child of the video panel; eventFilter keeps it at the panel's size
    // for as long as it stays there.
    display_ = new video::TDSVideoWindowEx2(pnlVideo);
    display_->setObjectName(QStringLiteral("DSVideoWindowEx"));
    display_->SetAutoHideCursor(3000);
    pnlVideo->installEventFilter(this);
    display_->installEventFilter(this);
    // Esc leaves full screen wherever in the full-screen window the keys go.
    display_->FullscreenControlHandle()->installEventFilter(this);
    RegisterPlayerWindow(*this, TKWindowKind::VideoWindow);
    RegisterPlayerWindow(*display_->FullscreenControlHandle(), TKWindowKind::FullscreenWindow);
    // The controller must be built after the display, which it takes by reference, and before
    // RegisterCommands and the signal connections below, which all dereference controller_.
    controller_ = std::make_unique<video::TKVideoController>(*display_, static_cast<video::TKVideoView&>(*this));

    menu_.Build(*this);
    RegisterCommands();
    QObject::connect(menu_.popmVideo, &QMenu::aboutToShow, this, [this] { PopupOpens(); });
    display_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request's position is in display coordinates, so it is mapped to global coordinates
    // before the popup opens.
    QObject::connect(display_, &QWidget::customContextMenuRequested, menu_.popmVideo,
                     [this](const QPoint& at) { menu_.popmVideo->popup(display_->mapToGlobal(at)); });
    // The connections are kept in members so they last as long as the window; a changed track list
    // or mode refreshes only the matching menus.
    tracksChanged_ = controller_->TracksChanged.Connect([this](video::TKTrackMenu menu) { ShowTracks(menu); });
    modeChanged_ = controller_->ModeChanged.Connect([this](const video::TKVideoModes& modes) { ShowModes(modes); });

    imgResizer->setCursor(Qt::SizeFDiagCursor);
    imgCaptionBar->setCursor(Qt::SizeAllCursor);
    // A left press hands the drag to the window system, which resizes from the bottom-right
    // corner; without a native window handle the press does nothing.
    imgResizer->OnMouseDown = [this](TKControl&, TMouseButton button, TShiftState, int, int) {
        if (button == TMouseButton::mbLeft && windowHandle())
            windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    };
    // A double click shrinks the window back to its 100 x 100 minimum.
    imgResizer->OnDblClick = [this](TKControl&) { resize(minimumSize()); };

    osdLabel_ = new TKVideoOSD(pnlVideo);
    osdTimer_.setInterval(45);
    QObject::connect(&osdTimer_, &QTimer::timeout, this, [this] {
        PaintOSD();
        // The display's idle routine: hides the cursor after a quiet time and
        // shows the full-screen bar when the mouse moves.
        bool done = false;
        display_->IdleAutoHideCursor(done);
        KeepScreensaverAway();
    });
    InstallUserActionHooks();
    // Only the three named areas matter here; any other configuration area leaves the window as it
    // is.
    QObject::connect(&WindowEvents(), &TKWindowEvents::ConfigurationApplied, this, [this](TConfigArea area) {
        if (area == TConfigArea::VideoBehaviour)
            ApplyCursorHiding();
        else if (area == TConfigArea::VideoColour)
            controller_->ApplyColorControls();
        else if (area == TConfigArea::FullscreenControl)
            ApplyFullscreenControl();
    });
}

TfrmVideo::~TfrmVideo() = default;

void TfrmVideo::InstallUserActionHooks()
{
    TKUserActionHooks& h = UserActionHooks();
    h.VideoFullscreen = While(*this, [](TfrmVideo& v) { return v.display_->FullScreen(); });
    h.SetVideoWindowMode = While(*this, [](TfrmVideo& v, int mode) { v.controller_->SetMode(uint8_t(mode)); });
    h.SetBrightness = While(*this, [](TfrmVideo& v, int brightness) { v.controller_->SetBrightness(brightness); });
    h.RepaintVideoBackground = While(*this, [](TfrmVideo& v) { v.PaintOSD(); });
}

void TfrmVideo::SetFullscreenBar(TfrmVideoFullscreenControl* bar)
{
    fullscreenBar_ = bar;
    // A null bar only clears the pointer; a bar set earlier keeps the OnClose it was given.
    if (bar)
        bar->OnClose = While(*this, [](TfrmVideo& v) { v.controller_->SetMode(vdmWindow); });
}

void TfrmVideo::ShowText(const std::u16string& text, int ms)
{
    ShowOSD(text);
    // The text is shown first and then its timer starts with ms, so the timer covers the new text.
    StartOSDTimer(ms);
}

void TfrmVideo::FormActivate()
{
    if (!Skin().Loaded || AppKilled)
        return;
    ShowCaptionsActive(Skin(), this);
}

void TfrmVideo::resizeEvent(QResizeEvent* event)
{
    TKSkinnedVideo::resizeEvent(event);
    // The ratio is applied after the base class has resized, so the picture fits the new panel
    // size.
    controller_->ApplyRatio();
}

void TfrmVideo::hideEvent(QHideEvent* event)
{
    TKSkinnedVideo::hideEvent(event);
    // In full-screen or desktop mode, hiding the window only moves the display elsewhere.
    // SwapMemory therefore runs only when the window hides in another mode, and never while the
    // program is being killed.
    const uint8_t mode = controller_->Modes().Display;
    if (PlaySystem && !AppKilled && mode != vdmFullscreen && mode != vdmDesktop)
        PlaySystem->SwapMemory();
}

bool TfrmVideo::eventFilter(QObject* watched, QEvent* event)
{
    // The display fills the video panel while it lives there (not in full
    // screen or desktop mode, where it moves to a form of its own).
    if (watched == pnlVideo && event->type() == QEvent::Resize && display_->parentWidget() == pnlVideo)
        display_->setGeometry(pnlVideo->rect());
    else if (watched == display_ && event->type() == QEvent::MouseButtonDblClick) {
        // The double click is consumed, so the display sees only the mode toggle.
        ToggleFullscreen();
        return true;
    } else if (watched == display_ && event->type() == QEvent::MouseButtonPress)
        FormActivate();
    else if (watched == display_ && event->type() == QEvent::MouseMove)
        controller_->DvdMouse(static_cast<QMouseEvent*>(event)->position().toPoint(), false);
    else if (watched == display_ && event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        controller_->DvdMouse(static_cast<QMouseEvent*>(event)->position().toPoint(), true);
    else if ((watched == display_ || watched == display_->FullscreenControlHandle()) &&
             event->type() == QEvent::KeyPress && EscapeLeavesFullScreen(*event)) {
        // Consuming the key keeps Esc from also reaching the display or the skin once full screen
        // is left.
        controller_->SetMode(vdmWindow);
        return true;
    }
    return TKSkinnedVideo::eventFilter(watched, event);
}

// --- display modes -----------------------------------------------------------

bool TfrmVideo::EscapeLeavesFullScreen(const QEvent& event) const
{
    // Esc is the way out users try first; a hot key the user put on it wins.
    const auto& key = static_cast<const QKeyEvent&>(event);
    // Only a bare Esc counts: Shift+Esc fails the modifier test, and Esc in window mode passes on
    // because the display is not full screen.
    return key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier && display_->FullScreen() &&
           !(HotKeys && HotKeys->KeyExists(0x1B));
}

void TfrmVideo::EnterFullscreenOrDesktop(bool desktop)
{
    // The window hides before the display moves, so no empty skinned frame stays on screen.
    hide();
    // The size the display comes back to; once in full screen or on the
    // desktop it keeps the screen's, whatever this window's zoom makes of
    // the panel meanwhile.
    if (display_->parentWidget() == pnlVideo)
        display_->setGeometry(pnlVideo->rect());
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = ConfigOrDefaults().VideoFSForceDisplay;
    QScreen* chosen = nullptr;
    // A negative index leaves the choice to the display. An index past the end falls back to the
    // first screen; for example, index 3 with two screens picks screens[0].
    if (index >= 0 && !screens.isEmpty())
        chosen = index < screens.size() ? screens[index] : screens.first();
    if (desktop) {
        // Desktop playback returns here, before the full-screen bar is set up, so it gets no bar.
        chosen ? display_->StartDesktopPlaybackOn(chosen) : display_->StartDesktopPlayback();
        return;
    }
    display_->SetFSControlActive(ConfigOrDefaults().VideoFSControlActive);
    // The bar is handed over again on each entry; with no bar set, the display gets null.
    display_->SetControlForm(fullscreenBar_ ? &fullscreenBar_->ControlForm() : nullptr);
    chosen ? display_->StartFullScreenOn(chosen) : display_->StartFullScreen();
}

void TfrmVideo::ShowMode(uint8_t mode)
{
    if (mode == vdmWindow) {
        // The window is shown and laid out before the display leaves full screen, so the panel
        // already has its final size when the display is fitted to it.
        show();
        FormResize();
        display_->LeaveFullScreen();
        display_->setGeometry(pnlVideo->rect());
        return;
    }
    EnterFullscreenOrDesktop(mode == vdmDesktop);
    // The bar is laid out only after full screen has started, and only in full-screen mode.
    if (mode == vdmFullscreen && fullscreenBar_)
        fullscreenBar_->LayoutBar();
}

void TfrmVideo::SizeClient(QSize size)
{
    resize(size);
    // Centring uses only the screen's size. For example, a 1920-wide screen and a 351-wide window
    // give x = 960 - 175 = 785.
    if (!ConfigOrDefaults().CenterVideo)
        return;
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->geometry().width() / 2 - width() / 2, s->geometry().height() / 2 - height() / 2);
}

void TfrmVideo::KeepScreensaverAway()
{
    // The check runs on every 45 ms tick. Because Hold and Release act only on a change, the bus
    // is called once per start or stop, not on every tick.
    const auto isVideo = [](const TKStreamInfo& info) { return info.Valid && info.Kind == 1; };
    const bool video =
        PlaySystem && std::any_of(PlaySystem->StreamInfos().begin(), PlaySystem->StreamInfos().end(), isVideo);
    if (ConfigOrDefaults().NoScreensaver && SysPlayed && video)
        screensaverInhibit_.Hold();
    else
        screensaverInhibit_.Release();
}

// A setting of 0 turns cursor hiding off.
void TfrmVideo::ApplyCursorHiding() { display_->SetAutoHideCursor(ConfigOrDefaults().HideCursor ? 3000 : 0); }

void TfrmVideo::ApplyFullscreenControl()
{
    display_->SetFSControlActive(ConfigOrDefaults().VideoFSControlActive);
    // Switching the bar off also hides a bar that is showing now; switching it on shows nothing
    // until the mouse moves in full screen.
    if (!ConfigOrDefaults().VideoFSControlActive && fullscreenBar_)
        fullscreenBar_->hide();
}

// --- the sound of the video --------------------------------------------------------

dsp::TQxEqualizer* TfrmVideo::Equalizer() { return &controller_->Equalizer(); }

// The span goes to the controller unchanged, and its result is returned as given.
bool TfrmVideo::GetSpectrumData(std::span<float> values) { return controller_->GetSpectrumData(values); }

} // namespace kolvarin
