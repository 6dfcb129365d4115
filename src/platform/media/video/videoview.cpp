/*
 * Holds the latest decoded picture for the main thread and builds the video window that draws it.
 * PictureStore keeps one cloned frame under a mutex, with a serial that both Put and Clear raise.
 * VideoView chooses once, in its constructor, between an OpenGL surface and a QPainter widget,
 * using the chosen output and a one-time OpenGL probe. The software widget calls back into Render
 * for each paint and into ForwardMouse for input; Render takes a fresh reference from the store
 * every time.
 */
#include "media/video/videoview.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QWidget>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/video/glvideowidget.h"

namespace kolvarin::media {

PictureStore::~PictureStore() { av_frame_free(&frame_); }

void PictureStore::Put(const AVFrame* frame)
{
    // Cloned before the lock is taken, so the streaming thread holds the lock only while it drops
    // the old reference and swaps the pointer.
    AVFrame* copy = av_frame_clone(frame);
    MutexLock guard(lock_);
    av_frame_free(&frame_);
    frame_ = copy;
    // Clear raises the serial too, so a reader comparing serials notices when a picture goes away.
    ++serial_;
}

AVFrame* PictureStore::Take(uint64_t* serial)
{
    MutexLock guard(lock_);
    if (serial)
        *serial = serial_;
    // The caller owns the returned reference and must av_frame_free it; the stored frame stays for
    // the next Take.
    return frame_ ? av_frame_clone(frame_) : nullptr;
}

void PictureStore::Clear()
{
    MutexLock guard(lock_);
    av_frame_free(&frame_);
    ++serial_;
}

namespace {

// The software path: swscale to the widget's size, painted with QPainter.
class SoftwareVideoWidget final : public QWidget {
public:
    explicit SoftwareVideoWidget(VideoView& view) : view_(view)
    {
        // paintEvent paints the whole widget itself (picture or black), so Qt need not clear it
        // first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Move events then arrive without a pressed button too, so the drain also sees hover
        // movement.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QImage image = view_.Render(size());
        if (image.isNull())
            p.fillRect(rect(), Qt::black);
        else
            p.drawImage(0, 0, image);
    }
    // With a drain set, mouse and context-menu events go to it and stop here; every other event,
    // and all of them without a drain, get Qt's normal handling.
    bool event(QEvent* e) override { return view_.ForwardMouse(e) || QWidget::event(e); }

private:
    VideoView& view_;
};

VideoOutput output = VideoOutput::Automatic;
// Replaceable through SetOpenGLProbe; only the first Support call reads it.
OpenGLSupport (*openGLProbe)() = ProbeOpenGL;

const OpenGLSupport& Support()
{
    // Probed once per process on first use; a probe set after this has no effect.
    static const OpenGLSupport support = openGLProbe();
    return support;
}

} // namespace

// Only window systems with real OpenGL windows; the offscreen platform has
// none (QOpenGLWidget cannot render there).
OpenGLSupport ProbeOpenGL()
{
    const QString platform = QGuiApplication::platformName();
    // Any other platform, offscreen among them, reports no OpenGL at all.
    if (platform != "xcb" && platform != "wayland")
        return {};
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(name ? name : "").toLower();
    // Mesa's CPU rasterisers count as available but software, and Automatic output then passes
    // OpenGL over.
    const bool software = renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("swrast");
    context.doneCurrent();
    return {true, software};
}

void SetOpenGLProbe(OpenGLSupport (*probe)()) { openGLProbe = probe; }

void SetVideoOutput(VideoOutput o) { output = o; }

bool OpenGLVideoAvailable() { return Support().available; }

// Example: with Automatic output and llvmpipe as the renderer, openGL is false and the software
// widget is made; with OpenGL output on the same display, the OpenGL surface is made.
VideoView::VideoView(PictureStore& store) : store_(store)
{
    // A software rasteriser pays more for the shader and its scaling than
    // swscale does for the same picture.
    const bool openGL = output == VideoOutput::OpenGL || (output == VideoOutput::Automatic && !Support().software);
    if (openGL && OpenGLVideoAvailable()) {
        const GlVideoSurface gl = MakeGlVideoSurface(*this);
        widget_ = gl.container;
        surface_ = gl.window;
    } else {
        widget_ = new SoftwareVideoWidget(*this);
    }
    widget_->setObjectName("VideoRenderer");
}

// widget_ is a QPointer: if a parent has already deleted the widget, data() is null and this
// delete does nothing.
VideoView::~VideoView() { delete widget_.data(); }

void VideoView::Refresh()
{
    // On the OpenGL path the window inside the container does the drawing, so that window is the
    // one asked to repaint.
    if (surface_)
        surface_->update();
    else if (widget_)
        widget_->update();
}

void VideoView::SetCursorShape(Qt::CursorShape shape)
{
    if (widget_)
        widget_->setCursor(shape);
    // The OpenGL window is a QWindow of its own, so it needs the cursor as well as its container.
    if (surface_)
        surface_->setCursor(shape);
}

QImage VideoView::Grab()
{
    if (!widget_)
        return {};
    if (!surface_)
        return widget_->grab().toImage();
    // When the OpenGL window has drawn nothing yet, the snapshot is null and a software conversion
    // at the widget's size stands in.
    QImage image = SnapshotGlVideo(surface_);
    return image.isNull() ? Render(widget_->size()) : image; // not shown yet
}

bool VideoView::ForwardMouse(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        if (!drain_)
            return false;
        auto* m = static_cast<QMouseEvent*>(e);
        // The position is remapped from the global point into the drain's coordinates, so the
        // drain sees the press where it lies under it.
        QMouseEvent copy(m->type(), drain_->mapFromGlobal(m->globalPosition()), m->globalPosition(), m->button(),
                         m->buttons(), m->modifiers(), m->pointingDevice());
        // The device remembers the press it last saw: one without its time
        // would keep the next press from making a double click.
        copy.setTimestamp(m->timestamp());
        QCoreApplication::sendEvent(drain_, &copy);
        return true;
    }
    case QEvent::ContextMenu: {
        if (!drain_)
            return false;
        auto* c = static_cast<QContextMenuEvent*>(e);
        QContextMenuEvent copy(c->reason(), drain_->mapFromGlobal(c->globalPos()), c->globalPos(), c->modifiers());
        QCoreApplication::sendEvent(drain_, &copy);
        return true;
    }
    default: return false;
    }
}

QImage VideoView::Render(QSize size)
{
    // A new reference, or nullptr when there is no picture; it is freed here once the conversion
    // is done.
    AVFrame* f = store_.Take();
    QImage image = converter_.Convert(f, source_, size, controls_);
    av_frame_free(&f);
    return image;
}

} // namespace kolvarin::media
