/*
 * TfrmVideo is the skinned video window. It hosts the renderer's display (DSVideoWindowEx) in
 * pnlVideo and sends the DSP filter's PCM audio through an equalizer. The filter's visual data
 * goes to a spectrum analyser whose first band is copied into VideoSpectrumData. The window
 * switches between window, full screen and desktop modes and keeps the popup menu's checks for
 * mode, ratio, zoom, monitor and speed in step. A 45 ms timer repaints the OSD, runs the cursor's
 * idle routine and holds or releases the screensaver inhibitor. The picture rectangle is computed
 * here and handed to the display through OnGetVideoRect.
 */
#include "forms/videoform.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include "core/settings/kconfig.h"
#include "core/settings/khotkeys.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "dialogs/windowevents.h"
#include "forms/fullscreencontrol.h"
#include "forms/useractions.h"
#include "forms/videogeometry.h"
#include "forms/videoosd.h"
#include "forms/videoshots.h"
#include "media/core/controlif.h"
#include "playback/ksystem.h"
#include "skin/kskinelements.h"

namespace kolvarin {

// Set only by ModeEntered, after a mode change has been carried out. hideEvent reads it.
uint8_t VideoDisplayMode = vdmNone;
// The first 512 values of the spectrum's first band, stored as received. GetSpectrumData scales
// them down by 1000.
std::array<int, 512> VideoSpectrumData{};

namespace {

// Status texts (from 1) of the mode changes.
constexpr int kTextFullscreenMode = 26, kTextDesktopMode = 27, kTextWindowMode = 28;

// Without Config, every setting reads from a default-constructed TKConfig, so callers never test
// for null. Writes still have to go through Config, as SelectRatio does.
const TKConfig& Settings()
{
    static const TKConfig defaults;
    return Config ? *Config : defaults;
}

} // namespace

TfrmVideo::TfrmVideo(TKGUI& skin) : TKSkinnedVideo(skin)
{
    setMinimumSize(100, 100);
    resize(351, 213);

    // The lambda below translates VideoRect, which is in the display's own coordinates, by the
    // display's position, giving coordinates in pnlVideo. It returns false when there is no
    // rectangle.
    DSVideoWindowEx = new video::TDSVideoWindowEx2(pnlVideo);
    DSVideoWindowEx->setObjectName(QStringLiteral("DSVideoWindowEx"));
    // 3000 ms is also the value ApplyCursorHiding sets when cursor hiding is on.
    DSVideoWindowEx->SetAutoHideCursor(3000);
    DSVideoWindowEx->OnGetVideoRect = [this](QRect& r) {
        const std::optional<QRect> rect = VideoRect();
        if (rect)
            r = rect->translated(DSVideoWindowEx->pos());
        return rect.has_value();
    };
    // eventFilter handles resizes of pnlVideo and mouse and key events of the display.
    pnlVideo->installEventFilter(this);
    DSVideoWindowEx->installEventFilter(this);

    QxEqualizer.SetSeperate(false);
    QxEqualizer.SetEnabled(true);
    QxEqualizer.SetProcessMessages(false);
    QxEqualizer.SetSampleSize(8192);
    QxEqualizer.SetFFTSize(dsp::TQxFFTSize::fts512);

    QxSpectrum1.SetMinY(0);
    QxSpectrum1.SetMaxY(100);
    QxSpectrum1.SetMixChannels(true);
    QxSpectrum1.SetFFTSize(dsp::TQxFFTSize::fts512);
    QxSpectrum1.SetPreEmphesis(90);
    QxSpectrum1.SetPreEmphesisEnabled(true);
    QxSpectrum1.SetSampleSkip(1);
    QxSpectrum1.SetWindowMode(dsp::TWindowMode::wmRectangular);
    QxSpectrum1.SetLogarithmic(true);
    // Only the bands are used; the remaining arguments are ignored.
    QxSpectrum1.OnSpectrumData = [this](dsp::TQxSpectrum&, const dsp::TVisualBuffer& bands, int, int, int, int) {
        SpectrumData(bands);
    };

    // Build must run first: ConnectMenu and the connection below both use Menu.popmVideo.
    Menu.Build(*this);
    ConnectMenu();
    DSVideoWindowEx->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the context object, so the connection ends with it. The click position is mapped
    // from the display's coordinates to global ones.
    QObject::connect(DSVideoWindowEx, &QWidget::customContextMenuRequested, Menu.popmVideo,
                     [this](const QPoint& at) { Menu.popmVideo->popup(DSVideoWindowEx->mapToGlobal(at)); });

    imgResizer->setCursor(Qt::SizeFDiagCursor);
    imgCaptionBar->setCursor(Qt::SizeAllCursor);
    // Left button only, and only once the window has a native handle. Dragging then resizes from
    // the bottom-right corner.
    imgResizer->OnMouseDown = [this](TKControl&, TMouseButton button, TShiftState, int, int) {
        if (button == TMouseButton::mbLeft && windowHandle())
            windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    };
    // Double-clicking resets to the minimum size of 100 × 100.
    imgResizer->OnDblClick = [this](TKControl&) { resize(minimumSize()); };

    osdLabel_ = new TKVideoOSD(pnlVideo);
    OSDTimer.setInterval(45);
    QObject::connect(&OSDTimer, &QTimer::timeout, this, [this] {
        PaintOSD();
        // The display's idle routine: hides the cursor after a quiet time and
        // shows the full-screen bar when the mouse moves.
        bool done = false;
        // The done result is not read.
        DSVideoWindowEx->IdleAutoHideCursor(done);
        KeepScreensaverAway();
    });
    InstallUserActionHooks();
    // Only three configuration areas affect this window; the others are ignored.
    QObject::connect(&WindowEvents(), &TKWindowEvents::ConfigurationApplied, this, [this](TConfigArea area) {
        if (area == TConfigArea::VideoBehaviour)
            ApplyCursorHiding();
        else if (area == TConfigArea::VideoColour)
            ApplyColorControls();
        else if (area == TConfigArea::FullscreenControl)
            ApplyFullscreenControl();
    });
}

// Detaching the DSP clears the callbacks that capture this window and restores the media-type
// handler it saved. The graph's event callback is cleared for the same reason.
TfrmVideo::~TfrmVideo()
{
    AttachDSP(nullptr);
    if (video::TFilterGraph* graph = FilterGraph())
        graph->OnDSEvent = nullptr;
}

void TfrmVideo::InstallUserActionHooks()
{
    TKUserActionHooks& h = UserActionHooks();
    h.VideoFullscreen = While(*this, [](TfrmVideo& v) { return v.DSVideoWindowEx->FullScreen(); });
    // Modes other than window, full screen and desktop are ignored.
    h.SetVideoWindowMode = While(*this, [](TfrmVideo& v, int mode) {
        if (mode == vdmWindow)
            v.Windowmode1Click();
        else if (mode == vdmFullscreen)
            v.Fullscreen1Click();
        else if (mode == vdmDesktop)
            v.Desktopmode1Click();
    });
    h.SetBrightness = While(*this, [](TfrmVideo& v, int brightness) {
        try {
            v.DSVideoWindowEx->ColorControl().SetBrightness(brightness);
        } catch (const std::runtime_error&) {
            // Out of range: the control keeps its value.
        }
    });
    h.RepaintVideoBackground = While(*this, [](TfrmVideo& v) { v.PaintOSD(); });
}

void TfrmVideo::Notify(const std::u16string& text, int ms)
{
    ShowOSD(text);
    StartOSDTimer(ms);
}

// Any old filter is unhooked first, and its saved media-type handler is put back. A null filter
// only detaches.
void TfrmVideo::AttachDSP(video::TDSKitQxDSPFilter* filter)
{
    if (dsp_) {
        dsp_->OnPCMData = nullptr;
        dsp_->OnVisualData = nullptr;
        dsp_->OnFlush = nullptr;
        dsp_->OnMediaTypeChanged = sideMediaTypeChanged_;
    }
    dsp_ = filter;
    if (!dsp_)
        return;
    dsp_->OnPCMData = [this](void* buffer, int size, int& newSize, video::PDSStream stream) {
        // The size is unchanged: the equalizer works on the buffer in place.
        newSize = size;
        // Compressed pass-through (AC3, DTS) must reach the output untouched.
        if (!stream->AC3 && !stream->DTS)
            QxEqualizer.Process(buffer, size, static_cast<uint8_t>(stream->Bits),
                                static_cast<uint8_t>(stream->Channels), stream->Float != 0);
    };
    dsp_->OnVisualData = [this](const void* buffer, int size, video::PDSStream stream) {
        QxSpectrum1.Process(buffer, size, static_cast<uint8_t>(stream->Bits), static_cast<uint8_t>(stream->Channels),
                            stream->Float != 0);
    };
    dsp_->OnFlush = [this] { QxEqualizer.Flush(); };
    // The current handler is saved before it is replaced. Reading it after the assignment on the
    // next line would capture this window's own lambda, and the chained call would recurse.
    sideMediaTypeChanged_ = dsp_->OnMediaTypeChanged.Current();
    dsp_->OnMediaTypeChanged = [this](video::PDSStream stream) {
        QxEqualizer.Flush();
        if (sideMediaTypeChanged_)
            sideMediaTypeChanged_(stream);
    };
}

// Band 0 must hold at least 512 values.
void TfrmVideo::SpectrumData(const dsp::TVisualBuffer& bands)
{
    std::copy_n(bands[0].begin(), VideoSpectrumData.size(), VideoSpectrumData.begin());
}

// Values that are zero or negative become 0, and others are divided by 1000: 250 gives 0.25.
// Entries of values past 512 are left untouched. The result is always true.
bool TfrmVideo::GetSpectrumData(std::span<float> values)
{
    const size_t count = std::min(values.size(), VideoSpectrumData.size());
    for (size_t i = 0; i < count; ++i)
        values[i] = VideoSpectrumData[i] > 0 ? static_cast<float>(VideoSpectrumData[i]) / 1000.0f : 0.0f;
    return true;
}

void TfrmVideo::ConnectMenu()
{
    // Before each popup, popmVideoPopup disables the stream, jump and filter submenus that are
    // empty.
    QObject::connect(Menu.popmVideo, &QMenu::aboutToShow, this, [this] { popmVideoPopup(); });
}

// item is a speed index, the same as the Tag SpeedItems gave. Out-of-range values are ignored.
// MenuItems skips separators, so the position i lines up with the speed index. Choosing forward
// item 3 (1X) checks only that item and clears every item in both menus otherwise.
void TfrmVideo::DvdSpeedClick(bool forward, int item)
{
    if (item < 0 || item >= static_cast<int>(kVideoSpeeds.size()))
        return;
    const double speed = kVideoSpeeds[static_cast<size_t>(item)];
    forward ? DvdPlayForwards(speed) : DvdPlayBackwards(speed);
    QMenu* chosen = forward ? Menu.Forwardspeed1 : Menu.Backwardspeed1;
    for (QMenu* both : {Menu.Forwardspeed1, Menu.Backwardspeed1}) {
        const std::vector<QAction*> items = MenuItems(*both);
        for (size_t i = 0; i < items.size(); ++i)
            items[i]->setChecked(both == chosen && static_cast<int>(i) == item);
    }
}

void TfrmVideo::popmVideoPopup()
{
    for (QMenu* sub : {Menu.Audio1, Menu.Subtitles1, Menu.Jumpto1, Menu.Filter1})
        sub->setEnabled(!sub->isEmpty());
}

void TfrmVideo::FormActivate()
{
    // Does nothing until the skin is loaded, or while the application is shutting down.
    if (!Skin().Loaded || AppKilled)
        return;
    ShowCaptionsActive(Skin(), this);
}

void TfrmVideo::resizeEvent(QResizeEvent* event)
{
    // The base class resizes first, then the aspect-ratio check is redone for the new size.
    TKSkinnedVideo::resizeEvent(event);
    SetAspectRatio();
}

void TfrmVideo::hideEvent(QHideEvent* event)
{
    TKSkinnedVideo::hideEvent(event);
    // Memory is swapped only when the recorded mode is neither full screen nor desktop.
    if (PlaySystem && !AppKilled && VideoDisplayMode != vdmFullscreen && VideoDisplayMode != vdmDesktop)
        PlaySystem->SwapMemory();
}

bool TfrmVideo::eventFilter(QObject* watched, QEvent* event)
{
    // The display fills the video panel while it lives there (not in full
    // screen or desktop mode, where it moves to a form of its own).
    if (watched == pnlVideo && event->type() == QEvent::Resize && DSVideoWindowEx->parentWidget() == pnlVideo)
        DSVideoWindowEx->setGeometry(pnlVideo->rect());
    else if (watched == DSVideoWindowEx && event->type() == QEvent::MouseButtonDblClick) {
        // A double click on the display toggles full screen and is consumed.
        ToggleFullscreen();
        return true;
    } else if (watched == DSVideoWindowEx && event->type() == QEvent::MouseButtonPress)
        FormActivate();
    else if (watched == DSVideoWindowEx && event->type() == QEvent::MouseMove)
        DvdMouse(*static_cast<QMouseEvent*>(event), false);
    else if (watched == DSVideoWindowEx && event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        DvdMouse(*static_cast<QMouseEvent*>(event), true);
    else if (watched == DSVideoWindowEx && event->type() == QEvent::KeyPress && EscapeLeavesFullScreen(*event)) {
        // Esc in full screen returns to window mode and is consumed.
        Windowmode1Click();
        return true;
    }
    return TKSkinnedVideo::eventFilter(watched, event);
}

// --- display modes -----------------------------------------------------------

bool TfrmVideo::EscapeLeavesFullScreen(const QEvent& event) const
{
    // Esc is the way out users try first; a hot key the user put on it wins.
    const auto& key = static_cast<const QKeyEvent&>(event);
    // Only a bare Esc counts, only in full screen, and only when no hot key is bound to the Escape
    // key code.
    return key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier && DSVideoWindowEx->FullScreen() &&
           !(HotKeys && HotKeys->KeyExists(0x1B));
}

void TfrmVideo::EnterFullscreenOrDesktop(bool desktop)
{
    // The form hides first. The display is refitted to the panel before it starts on its own form.
    hide();
    DSVideoWindowEx->setGeometry(pnlVideo->rect());
    const QList<QScreen*> screens = QGuiApplication::screens();
    // A negative index chooses no screen, so the display starts on its own choice. An index past
    // the end falls back to the first screen. With two screens, 5 gives screens[0].
    const int index = Settings().VideoFSForceDisplay;
    QScreen* chosen = nullptr;
    if (index >= 0 && !screens.isEmpty())
        chosen = index < screens.size() ? screens[index] : screens.first();
    if (desktop) {
        chosen ? DSVideoWindowEx->StartDesktopPlaybackOn(chosen) : DSVideoWindowEx->StartDesktopPlayback();
        return;
    }
    // Only full screen uses the control bar. Its settings are passed before the display starts.
    DSVideoWindowEx->SetFSControlActive(Settings().VideoFSControlActive);
    DSVideoWindowEx->SetControlForm(FullscreenBar ? &FullscreenBar->ControlForm() : nullptr);
    chosen ? DSVideoWindowEx->StartFullScreenOn(chosen) : DSVideoWindowEx->StartFullScreen();
}

void TfrmVideo::KeepScreensaverAway()
{
    // The inhibitor is held only when NoScreensaver is set, playback has started and a valid
    // stream of Kind 1 exists. Otherwise it is released. This runs on every OSD timer tick.
    const auto isVideo = [](const TKStreamInfo& info) { return info.Valid && info.Kind == 1; };
    const bool video =
        PlaySystem && std::any_of(PlaySystem->StreamInfos().begin(), PlaySystem->StreamInfos().end(), isVideo);
    if (Settings().NoScreensaver && SysPlayed && video)
        screensaverInhibit_.Hold();
    else
        screensaverInhibit_.Release();
}

void TfrmVideo::LogGraph(bool debug)
{
    // true logs to dxlog.txt under UserPath; false passes an empty name instead.
    if (video::TFilterGraph* graph = FilterGraph())
        graph->SetLogFile(debug ? FileNameToUtf16(UserPath + "dxlog.txt") : std::u16string());
}

// 0 when HideCursor is off, 3000 ms when it is on.
void TfrmVideo::ApplyCursorHiding() { DSVideoWindowEx->SetAutoHideCursor(Settings().HideCursor ? 3000 : 0); }

void TfrmVideo::ApplyFullscreenControl()
{
    DSVideoWindowEx->SetFSControlActive(Settings().VideoFSControlActive);
    // Turning the control off also hides a bar that is already shown.
    if (!Settings().VideoFSControlActive && FullscreenBar)
        FullscreenBar->hide();
}

// Monitor checks, the mode check and the ratio are updated before the mode is recorded. The status
// text then shows for 2000 ms.
void TfrmVideo::ModeEntered(uint8_t mode, QAction* item, int text)
{
    CheckMonitorOutputs();
    CheckOnly(MenuItems(*Menu.Mode1), item);
    SetAspectRatio();
    VideoDisplayMode = mode;
    Notify(Language.Text(TLanguageSection::Status, text), 2000);
}

void TfrmVideo::Fullscreen1Click()
{
    // Each mode change does nothing without an active graph.
    if (!GraphActive())
        return;
    EnterFullscreenOrDesktop(false);
    // The bar is laid out after full screen has started.
    if (FullscreenBar)
        FullscreenBar->LayoutBar();
    ModeEntered(vdmFullscreen, Menu.Fullscreen1, kTextFullscreenMode);
}

void TfrmVideo::Desktopmode1Click()
{
    if (!GraphActive())
        return;
    EnterFullscreenOrDesktop(true);
    ModeEntered(vdmDesktop, Menu.Desktopmode1, kTextDesktopMode);
}

void TfrmVideo::Windowmode1Click()
{
    if (!GraphActive())
        return;
    // The form shows and resizes before the display leaves full screen. The display is refitted
    // afterwards, because eventFilter only refits it while pnlVideo is its parent.
    show();
    FormResize();
    DSVideoWindowEx->LeaveFullScreen();
    DSVideoWindowEx->setGeometry(pnlVideo->rect());
    ModeEntered(vdmWindow, Menu.Windowmode1, kTextWindowMode);
}

std::vector<QMenu*> TfrmVideo::MonitorMenus() const
{
    std::vector<QMenu*> menus{Menu.MonitorOutput1};
    // The main menu's monitor submenu is added only when it exists.
    if (MainMonitorOutput)
        menus.push_back(MainMonitorOutput);
    return menus;
}

void TfrmVideo::CheckMonitorOutputs()
{
    const QScreen* monitor = DSVideoWindowEx->Monitor();
    // The display's screen is numbered by its place in the screens list. Only items whose Tag
    // equals that number are checked. Without a monitor, every item is unchecked.
    const int number = monitor ? static_cast<int>(QGuiApplication::screens().indexOf(monitor)) : -1;
    for (QMenu* menu : MonitorMenus())
        for (QAction* item : MenuItems(*menu))
            item->setChecked(monitor && ItemTag(item) == number);
}

// --- size and shape ------------------------------------------------------------

QSize TfrmVideo::GetVideoSize() const
{
    // Without a renderer, or when either query fails, an empty size is returned.
    const auto renderer = DSVideoWindowEx->GetFilter();
    const auto video = renderer ? renderer.as<media::IBasicVideo>() : media::ComPtr<media::IBasicVideo>();
    int32_t width = 0, height = 0;
    if (!video || media::Failed(video->get_VideoWidth(&width)) || media::Failed(video->get_VideoHeight(&height)))
        return {};
    return {width, height};
}

// A valid positive preferred ratio replaces the size. For example, 720 × 576 with a preferred 16:9
// returns 16 × 9, a shape rather than a pixel size. An empty video size is returned unchanged.
QSize TfrmVideo::GetPictureShape() const
{
    const QSize size = GetVideoSize();
    const auto renderer = DSVideoWindowEx->GetFilter();
    const auto video = renderer ? renderer.as<media::IBasicVideo2>() : media::ComPtr<media::IBasicVideo2>();
    int32_t x = 0, y = 0;
    if (size.isEmpty() || !video || media::Failed(video->GetPreferredAspectRatio(&x, &y)) || x <= 0 || y <= 0)
        return size;
    return {x, y};
}

// Multiples of 25 from 25 to 200 check slot percent / 25 - 1, so 150 checks slot 5. Any other
// value, such as 110, unchecks every zoom item. The window resizes only when the height is known
// and AutoVideoResize or force is set.
void TfrmVideo::SetWindowZoom(int percent, bool force)
{
    CheckOnly({Menu.ZoomItems.begin(), Menu.ZoomItems.end()},
              percent % 25 == 0 && percent >= 25 && percent <= 200 ? Menu.ZoomItems[percent / 25 - 1] : nullptr);
    const QSize video = GetVideoSize();
    if (video.height() <= 0 || !(Settings().AutoVideoResize || force))
        return;
    resize(WindowZoomSize(video, percent));
    if (Settings().CenterVideo) {
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s)
            move(s->geometry().width() / 2 - width() / 2, s->geometry().height() / 2 - height() / 2);
    }
}

void TfrmVideo::SetDigitalZoom(int value)
{
    const auto items = MenuItems(*Menu.DigitalZoom1);
    // The item whose Tag equals the value is checked. A value with no item unchecks all, but is
    // still passed to the display.
    const auto found = std::find_if(items.begin(), items.end(), [value](QAction* a) { return ItemTag(a) == value; });
    CheckOnly(items, found == items.end() ? nullptr : *found);
    DSVideoWindowEx->SetDigitalZoom(value);
}

std::optional<QRect> TfrmVideo::VideoRect() const
{
    const TKConfig& c = Settings();
    // The rectangle is in the display's own coordinates; OnGetVideoRect translates it.
    return AspectRatioRect(c.Ratio.Mode, DSVideoWindowEx->rect(), GetPictureShape(), c.Ratio.User.X, c.Ratio.User.Y);
}

bool TfrmVideo::SetAspectRatio()
{
    // Stretched: the display no longer fits the picture itself; the
    // rectangle comes from VideoRect through OnGetVideoRect.
    DSVideoWindowEx->SetAspectRatio(video::TRatioModes::rmStretched);
    // Without a rectangle the ratio checks stay as they were.
    if (!VideoRect())
        return false;
    // A stored mode past the menu's range checks the last slot.
    const uint8_t mode = std::min<uint8_t>(Settings().Ratio.Mode, kRatioModeCount - 1);
    CheckOnly({Menu.RatioItems.begin(), Menu.RatioItems.end()}, Menu.RatioItems[mode]);
    return true;
}

void TfrmVideo::SelectRatio(uint8_t mode)
{
    // Without Config the mode is not stored, so the default mode stays in use.
    if (Config)
        Config->Ratio.Mode = mode;
    SetAspectRatio();
}

} // namespace kolvarin
