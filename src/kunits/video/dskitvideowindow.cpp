/*
 * Implements the video window as a filter of TFilterGraph, and it also moves that window in and
 * out of full-screen and desktop playback. When the graph adds the window, it creates a video
 * renderer. On the first play, pause or stop, and after every rendered file, ControlEvent runs
 * SetupRenderer, which puts an overlay mixer in front of that renderer, and then
 * ConfigureRendererWindow, which fits the renderer's window to VideoRect. The members share media_
 * (renderer, mixer, window, colour control) and the flags setupDone_, overlayInUse_,
 * overlayVisible_, fullScreen_ and desktop_. Both screen modes reparent this widget into the
 * single frameless fullScreenForm_ and restore it through LeaveFullScreen.
 */
#include "video/dskitvideowindow.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "media/core/filterif.h"
#include "media/core/uuids.h"
#include "video/dskitcolorcontrol.h"
#include "video/dskitfiltergraph.h"

namespace kolvarin::video {

using namespace media;

namespace {

// Uses a monotonic clock, so only differences between readings mean anything; the idle cursor
// timer compares them against autoHideCursor_.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Returns the filter's first input pin that has no peer, or an empty pointer when every input is
// already connected.
ComPtr<IPin> FreeInput(IBaseFilter* f)
{
    for (auto& pin : PinsOf(f, PINDIR_INPUT))
        if (!PeerOf(pin.get()))
            return pin;
    return {};
}

} // namespace

// Calling winId() makes Qt create native windows, so windowHandle() is no longer null and the
// transient-parent link keeps top above below.
void KeepAbove(QWidget& top, QWidget& below)
{
    top.winId();
    below.winId();
    if (top.windowHandle() && below.windowHandle())
        top.windowHandle()->setTransientParent(below.windowHandle());
}

// Colors asks for the graph through a lambda, so it always sees the graph set at call time. Caps
// captures this Media's address, which stays fixed because the Media lives in a unique_ptr.
struct TDSVideoWindowEx2::Media {
    explicit Media(TDSVideoWindowEx2& display)
        : Colors([&display] { return display.FilterGraph(); }), Caps([this] { return Mixer != nullptr; }, &Colors)
    {}
    ComPtr<IBaseFilter> Renderer;
    ComPtr<IBaseFilter> Mixer;
    ComPtr<IVideoWindow> Window;
    TColorControl Colors;
    TDSVideoWindowEx2Caps Caps;
};

// These base bodies throw when called, and StartFullScreenOn and IdleAutoHideCursor do call them
// on controlForm_.
void TVideoFullscreenControlForm::SetPosition(const QRect&) { throw std::runtime_error("Virtual method!"); }
void TVideoFullscreenControlForm::StartAutoHide() { throw std::runtime_error("Virtual method!"); }

// Media gets *this, so its lambdas reach back to this window. One frameless top-level form is
// built up front and reused by both full-screen and desktop playback.
TDSVideoWindowEx2::TDSVideoWindowEx2(QWidget* parent)
    : QWidget(parent),
      media_(std::make_unique<Media>(*this)),
      fullScreenForm_(std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint))
{
    setFocusPolicy(Qt::StrongFocus);
    resize(320, 240);
    setMouseTracking(true);
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    fullScreenForm_->setPalette(p);
    fullScreenForm_->setObjectName(QLatin1String(kFullScreenWindowName));
    // Starts the idle timer at construction, so the cursor can auto-hide before the mouse ever
    // moves.
    lastMove_ = NowMs();
}

TDSVideoWindowEx2::~TDSVideoWindowEx2()
{
    // While the window is a child of fullScreenForm_, destroying that member form would delete
    // this widget too, so the widget is moved back out first.
    if (desktop_ || fullScreen_)
        LeaveFullScreen();
    // Leaves the graph so it keeps no pointer to this filter or event sink.
    SetFilterGraph(nullptr);
}

TColorControl& TDSVideoWindowEx2::ColorControl() { return media_->Colors; }

const TDSVideoWindowEx2Caps& TDSVideoWindowEx2::Caps() const { return media_->Caps; }

ComPtr<IBaseFilter> TDSVideoWindowEx2::GetFilter() { return media_->Renderer; }

std::u16string TDSVideoWindowEx2::GetName()
{
    const QString name = objectName().isEmpty() ? QStringLiteral("Video Window") : objectName();
    return name.toStdU16String();
}

// Setting the same graph again does nothing; otherwise this window is detached from the old graph,
// as filter and sink, before it joins the new one.
void TDSVideoWindowEx2::SetFilterGraph(TFilterGraph* graph)
{
    if (graph == graph_)
        return;
    if (graph_) {
        graph_->RemoveFilter(this);
        graph_->RemoveEventSink(this);
    }
    graph_ = graph;
    if (graph_) {
        graph_->InsertFilter(this);
        graph_->AddEventSink(this);
    }
}

void TDSVideoWindowEx2::NotifyFilter(Operation operation, int)
{
    switch (operation) {
    case foAdding:
        // Clears setupDone_ so that the next play, pause or stop runs the mixer setup again for
        // this graph.
        setupDone_ = false;
        media_->Renderer = CreateInstance<IBaseFilter>(CLSID_VideoRenderer);
        break;
    case foAdded: media_->Window = media_->Renderer.as<IVideoWindow>(); break;
    case foRemoving:
        // Restores the default colours while the mixer can still take them, then stops the mixer
        // and cuts every one of its pins.
        if (media_->Mixer) {
            media_->Colors.RestoreDefault();
            media_->Mixer->Stop();
            for (auto& pin : PinsOf(media_->Mixer.get()))
                pin->Disconnect();
        }
        if (media_->Renderer) {
            media_->Renderer->Stop();
            for (auto& pin : PinsOf(media_->Renderer.get()))
                if (auto peer = PeerOf(pin.get())) {
                    peer->Disconnect();
                    pin->Disconnect();
                }
        }
        overlayInUse_ = false;
        break;
    case foRemoved:
        // Drops the mixer, window and renderer references once the graph has let go of the filter.
        setupDone_ = false;
        media_->Mixer.reset();
        media_->Window.reset();
        media_->Renderer.reset();
        break;
    case foRefresh: break;
    }
}

void TDSVideoWindowEx2::GraphEvent(int32_t event, intptr_t, intptr_t)
{
    if (event == EC_PALETTE_CHANGED)
        ConfigureRendererWindow();
    else if (event == EC_CLOCK_CHANGED) {
        // Applies the stored zoom and ratio again to the current renderer and mixer.
        SetDigitalZoom(zoom_);
        SetAspectRatio(ratio_);
        update();
    }
}

void TDSVideoWindowEx2::ControlEvent(Control event, int)
{
    // Reads and writes colours only when the overlay mixer is in place, since the colour control
    // works through that mixer.
    auto setup = [this] {
        overlayInUse_ = SetupRenderer();
        if (overlayInUse_) {
            media_->Colors.ReadDefaults();
            media_->Colors.Write();
        }
        ConfigureRendererWindow();
    };
    switch (event) {
    case cePlay:
    case cePause:
        if (!setupDone_)
            setup();
        // In desktop mode the overlay is never reported visible; play and pause show it only once.
        if (overlayInUse_ && !overlayVisible_ && !desktop_) {
            overlayVisible_ = true;
            if (OnOverlayVisible)
                OnOverlayVisible(true);
            update();
        }
        break;
    case ceStop:
        if (!setupDone_)
            setup();
        if (overlayInUse_ && overlayVisible_) {
            overlayVisible_ = false;
            update();
            if (OnOverlayVisible)
                OnOverlayVisible(false);
        }
        break;
    // A newly rendered file can rebuild the chain, so setup runs again whatever setupDone_ says.
    case ceFileRendered: setup(); break;
    default: break;
    }
}

// Puts the mixer between the renderer and what feeds it; true when it is
// there afterwards. A failure leaves the graph as it was.
bool TDSVideoWindowEx2::SetupRenderer()
{
    // Marked done before any check, so a failed setup is not retried until the filter is added
    // again or a file is rendered.
    setupDone_ = true;
    if (!graph_ || !media_->Renderer)
        return false;
    auto builder = graph_->Query<IGraphBuilder>();
    if (!builder)
        return false;
    ComPtr<IEnumFilters> e;
    builder->EnumFilters(e.put());
    ComPtr<IBaseFilter> f;
    ComPtr<IBaseFilter> mixer;
    // Keeps the last overlay mixer that the enumeration finds.
    while (e->Next(1, f.put(), nullptr) == S_OK)
        if (ClassIdOf(f.get()) == CLSID_OverlayMixer)
            mixer = f;
    auto rendererIn = PinsOf(media_->Renderer.get(), PINDIR_INPUT)[0];
    // Adopts the mixer already in the graph; the result is true only when its first output pin
    // feeds this renderer's input.
    if (mixer) {
        media_->Mixer = mixer;
        auto out = PinsOf(mixer.get(), PINDIR_OUTPUT);
        return !out.empty() && SameObject(PeerOf(out[0].get()).get(), rendererIn.get());
    }
    auto upstream = PeerOf(rendererIn.get());
    // Without an upstream pin the renderer is unconnected, so there is nothing to put the mixer in
    // front of.
    if (!upstream)
        return false;
    mixer = CreateInstance<IBaseFilter>(CLSID_OverlayMixer);
    if (!mixer || Failed(builder->AddFilter(mixer.get(), u"Overlay Mixer")))
        return false;
    // Saves the current format before disconnecting, so the undo below can reconnect directly with
    // it.
    AMMediaType mt;
    upstream->ConnectionMediaType(&mt);
    upstream->Disconnect();
    rendererIn->Disconnect();
    auto mixerIn = FreeInput(mixer.get());
    ComPtr<IPin> mixerOut;
    mixer->FindPin(u"Out", mixerOut.put());
    if (mixerIn && mixerOut && Succeeded(builder->Connect(upstream.get(), mixerIn.get())) &&
        Succeeded(builder->Connect(mixerOut.get(), rendererIn.get()))) {
        media_->Mixer = mixer;
        return true;
    }
    // Undo: the old connection again, the mixer out.
    builder->RemoveFilter(mixer.get());
    builder->ConnectDirect(upstream.get(), rendererIn.get(), &mt);
    return false;
}

void TDSVideoWindowEx2::ConfigureRendererWindow()
{
    if (!media_->Window)
        return;
    // The owner is the parent widget, or this widget when it has no parent. The messages drain to
    // this widget, so its mouse handlers see input over the video.
    media_->Window->put_Owner(parentWidget() ? parentWidget() : this);
    media_->Window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
    // With a parent, VideoRect is shifted by pos() into the owner's coordinates.
    const QRect r = VideoRect().translated(parentWidget() ? pos() : QPoint());
    media_->Window->SetWindowPosition(r.left(), r.top(), r.width(), r.height());
    media_->Window->put_Caption(GetName());
    media_->Window->put_MessageDrain(this);
    // In desktop mode the renderer window shows itself only once the form is visible.
    media_->Window->put_AutoShow(!desktop_ || fullScreenForm_->isVisible());
}

void TDSVideoWindowEx2::SetDigitalZoom(int32_t value)
{
    if (value < 0 || value > 99)
        throw std::runtime_error("Value " + std::to_string(value) + " out of range. Value must bee between 0 -> 99");
    auto video = media_->Renderer ? media_->Renderer.as<IBasicVideo2>() : ComPtr<IBasicVideo2>();
    // Resets to the full source first, so zooming never compounds. For example, w=720, h=576,
    // value=20 gives nw=576, nh=460.8→461, left=72 and top=57.6→58.
    if (video && Succeeded(video->SetDefaultSourcePosition())) {
        int32_t w = 0, h = 0;
        video->get_SourceWidth(&w);
        video->get_SourceHeight(&h);
        if (w > 0) {
            const double ratio = double(h) / w;
            const double nw = w - double(value) * w / 100.0;
            const double nh = nw * ratio;
            video->put_SourceWidth(static_cast<int32_t>(std::lround(nw)));
            video->put_SourceHeight(static_cast<int32_t>(std::lround(nh)));
            video->put_SourceLeft(static_cast<int32_t>(std::lround((w - nw) / 2)));
            video->put_SourceTop(static_cast<int32_t>(std::lround((h - nh) / 2)));
        }
    }
    // Stored even without a renderer, so a clock change can apply it later.
    zoom_ = value;
}

void TDSVideoWindowEx2::SetAspectRatio(TRatioModes mode)
{
    // With no mixer yet, only the mode is stored; VideoRect and the clock-change handler use it
    // later.
    if (!media_->Renderer || !media_->Mixer) {
        ratio_ = mode;
        return;
    }
    auto pins = PinsOf(media_->Mixer.get());
    auto config = pins.empty() ? ComPtr<IMixerPinConfig2>() : pins[0].as<IMixerPinConfig2>();
    // The mode is kept only if the mixer's first pin accepts it.
    if (config && Succeeded(config->SetAspectRatioMode(static_cast<AM_ASPECT_RATIO_MODE>(mode))))
        ratio_ = mode;
    if (overlayInUse_ && !desktop_) {
        ConfigureRendererWindow();
        update();
    }
}

QRect TDSVideoWindowEx2::VideoRect()
{
    const QRect client = rect();
    // Letterbox fits the mixer's native aspect into the client area. For example, a 640x480 client
    // with a 16:9 aspect gives 640x360 at y=60.
    if (ratio_ == TRatioModes::rmLetterBox) {
        auto excl = media_->Mixer ? media_->Mixer.as<IDDrawExclModeVideo>() : ComPtr<IDDrawExclModeVideo>();
        uint32_t w = 0, h = 0, ax = 0, ay = 0;
        if (!excl || Failed(excl->GetNativeVideoProps(&w, &h, &ax, &ay)) || !ax || !ay)
            return client;
        // Caches the last aspect the mixer reported.
        aspectX_ = ax;
        aspectY_ = ay;
        QSize fitted(static_cast<int>(ax), static_cast<int>(ay));
        fitted.scale(client.size(), Qt::KeepAspectRatio);
        return QRect(QPoint((client.width() - fitted.width()) / 2, (client.height() - fitted.height()) / 2), fitted);
    }
    QRect r = client;
    // The handler starts from the client rect, and its answer is shifted by -pos(), which
    // ConfigureRendererWindow later undoes.
    if (OnGetVideoRect && OnGetVideoRect(r))
        return r.translated(-pos());
    return client;
}

// Maps a widget point to the source pixel under it. The result is empty if any query fails or the
// point lies outside the renderer window.
std::optional<QPoint> TDSVideoWindowEx2::PicturePixel(QPoint at) const
{
    const ComPtr<IBaseFilter>& renderer = media_->Renderer;
    const auto window = renderer ? renderer.as<IVideoWindow>() : nullptr;
    const auto video = renderer ? renderer.as<IBasicVideo>() : nullptr;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t sourceLeft = 0, sourceTop = 0, sourceWidth = 0, sourceHeight = 0;
    QWidget* owner = nullptr;
    if (!window || !video || Failed(window->GetWindowPosition(&left, &top, &width, &height)) ||
        Failed(window->get_Owner(&owner)) || !owner ||
        Failed(video->GetSourcePosition(&sourceLeft, &sourceTop, &sourceWidth, &sourceHeight)) || width <= 0 ||
        height <= 0)
        return std::nullopt;
    // The picture fills the renderer's window, which lies in its owner.
    const QPoint inWindow = owner->mapFromGlobal(mapToGlobal(at)) - QPoint(left, top);
    if (inWindow.x() < 0 || inWindow.y() < 0 || inWindow.x() >= width || inWindow.y() >= height)
        return std::nullopt;
    // Scales the window offset to the source rectangle. For example, x=320 in a 640-wide window
    // over a 1280-wide source from left 0 gives 640. The 64-bit product keeps large sizes from
    // overflowing.
    return QPoint(sourceLeft + static_cast<int32_t>(int64_t(inWindow.x()) * sourceWidth / width),
                  sourceTop + static_cast<int32_t>(int64_t(inWindow.y()) * sourceHeight / height));
}

void TDSVideoWindowEx2::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Fills with the black palette set in the constructor; the renderer window covers the video
    // area.
    p.fillRect(rect(), palette().color(QPalette::Window));
}

void TDSVideoWindowEx2::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Keeps the renderer window fitted to the new size.
    ConfigureRendererWindow();
}

QScreen* TDSVideoWindowEx2::NearestScreen() const
{
    QScreen* s = screen();
    // screen() can be null, for example before the widget is shown, so the primary screen is the
    // fallback.
    return s ? s : QGuiApplication::primaryScreen();
}

void TDSVideoWindowEx2::MoveInto(QWidget* form, QScreen* monitor)
{
    // Only the first move records the original parent and geometry, so switching between modes
    // still restores the placement from before either mode.
    if (!oldParent_) {
        oldParent_ = parentWidget();
        oldGeometry_ = geometry();
    }
    setParent(form);
    // Fills the monitor's size at the form's origin, or the form's own size when there is no
    // monitor.
    setGeometry(QRect(QPoint(), monitor ? monitor->geometry().size() : form->size()));
    show();
    if (monitor)
        form->setGeometry(monitor->geometry());
}

void TDSVideoWindowEx2::SetDesktopFlags(bool desktop)
{
    // A window manager lifts a focused undecorated window of the screen's
    // size over every other as a full-screen one, whatever layer it asked
    // for: the desktop's window never takes the focus.
    fullScreenForm_->setWindowFlag(Qt::WindowStaysOnBottomHint, desktop);
    fullScreenForm_->setWindowFlag(Qt::WindowDoesNotAcceptFocus, desktop);
    fullScreenForm_->setAttribute(Qt::WA_ShowWithoutActivating, desktop);
}

void TDSVideoWindowEx2::StartFullScreen() { StartFullScreenOn(NearestScreen()); }

void TDSVideoWindowEx2::StartFullScreenOn(QScreen* monitor)
{
    // A second call does nothing. Desktop mode is left first, which clears monitor_, so monitor_
    // is set afterwards.
    if (fullScreen_)
        return;
    if (desktop_)
        LeaveFullScreen();
    monitor_ = monitor;
    SetDesktopFlags(false);
    // Flags are set before show(), since changing window flags hides a visible window in Qt.
    fullScreenForm_->setWindowFlag(Qt::WindowStaysOnTopHint, topMost_);
    MoveInto(fullScreenForm_.get(), monitor);
    if (controlForm_ && monitor) {
        controlForm_->SetPosition(monitor->geometry());
        controlForm_->FloatOver(*fullScreenForm_);
    }
    // Marked full screen, the window manager lifts it over the panels while
    // it is active; active, it has the keys (Esc).
    fullScreenForm_->setWindowState(Qt::WindowFullScreen);
    fullScreenForm_->show();
    fullScreenForm_->raise();
    fullScreenForm_->activateWindow();
    fullScreen_ = true;
    ConfigureRendererWindow();
}

void TDSVideoWindowEx2::StartDesktopPlayback() { StartDesktopPlaybackOn(NearestScreen()); }

void TDSVideoWindowEx2::StartDesktopPlaybackOn(QScreen* monitor)
{
    if (desktop_)
        return;
    if (fullScreen_)
        LeaveFullScreen(); // this forgets the monitor: the one asked for is kept below
    monitor_ = monitor;
    fullScreenForm_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    SetDesktopFlags(true);
    MoveInto(fullScreenForm_.get(), monitor);
    if (controlForm_)
        controlForm_->hide();
    desktop_ = true;
    fullScreenForm_->setWindowState(Qt::WindowNoState);
    fullScreenForm_->show();
    ConfigureRendererWindow();
    // Reports the overlay hidden to match ControlEvent, which never shows it in desktop mode.
    overlayVisible_ = false;
    update();
    if (OnOverlayVisible)
        OnOverlayVisible(false);
}

void TDSVideoWindowEx2::LeaveFullScreen()
{
    desktop_ = false;
    // Restores the parent and geometry only when a mode actually moved the widget. Clearing
    // oldParent_ lets the next move record a fresh placement.
    if (oldParent_ || fullScreen_ || fullScreenForm_->isVisible()) {
        setParent(oldParent_);
        setGeometry(oldGeometry_);
        show();
        oldParent_ = nullptr;
    }
    if (controlForm_)
        controlForm_->hide();
    fullScreenForm_->hide();
    fullScreen_ = false;
    ConfigureRendererWindow();
    overlayVisible_ = true;
    update();
    if (OnOverlayVisible)
        OnOverlayVisible(true);
    monitor_ = nullptr;
}

void TDSVideoWindowEx2::NoteMouse(QPoint global, bool always)
{
    // A press or release (always=true) restarts the idle timer even without motion. Any call
    // brings a hidden cursor back, on both the renderer window and this widget.
    if (always || global != lastMouse_) {
        lastMouse_ = global;
        lastMove_ = NowMs();
    }
    if (cursorHidden_) {
        if (media_->Window)
            media_->Window->HideCursor(false);
        unsetCursor();
        cursorHidden_ = false;
        if (OnCursorShowHide)
            OnCursorShowHide(true);
    }
}

void TDSVideoWindowEx2::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->globalPosition().toPoint();
    // Skips moves to the same position, so reports that carry no motion do not reveal the cursor.
    if (at == lastMouse_)
        return QWidget::mouseMoveEvent(e);
    NoteMouse(at, false);
    QWidget::mouseMoveEvent(e);
}

void TDSVideoWindowEx2::mousePressEvent(QMouseEvent* e)
{
    NoteMouse(e->globalPosition().toPoint(), true);
    QWidget::mousePressEvent(e);
}

void TDSVideoWindowEx2::mouseReleaseEvent(QMouseEvent* e)
{
    NoteMouse(e->globalPosition().toPoint(), true);
    QWidget::mouseReleaseEvent(e);
}

void TDSVideoWindowEx2::IdleAutoHideCursor(bool& done)
{
    done = true;
    // An autoHideCursor_ of 0 turns auto-hide off; otherwise it is in milliseconds. For example,
    // with 3000 the cursor hides once 3000 ms have passed since the last move or click.
    if (autoHideCursor_ == 0)
        return;
    if (NowMs() - lastMove_ >= autoHideCursor_ && media_->Window) {
        if (cursorHidden_)
            return;
        media_->Window->HideCursor(true);
        setCursor(Qt::BlankCursor);
        cursorHidden_ = true;
        if (OnCursorShowHide)
            OnCursorShowHide(false);
        if (fullScreen_ && controlForm_)
            controlForm_->StartAutoHide();
    } else if (fullScreen_ && fsControlActive_ && controlForm_ && monitor_) {
        controlForm_->SetPosition(monitor_->geometry());
        controlForm_->show();
    }
}

} // namespace kolvarin::video
