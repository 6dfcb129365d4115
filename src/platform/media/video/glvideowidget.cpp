/*
 * Draws decoded YUV frames from a VideoView's frame store with OpenGL, in a window embedded in a
 * widget; the chroma planes are sampled at half the luma resolution in both directions. Each paint
 * takes the current frame and uploads its three planes as luminance textures only when its serial
 * differs from the last one uploaded. It then draws one quad over the whole window whose fragment
 * shader converts to RGB. Two programs are kept, a plain one and one with the colour controls, and
 * each paint picks one by whether the view's controls are neutral. Mouse input goes to the view
 * first, and snapshots repeat the same paint into a framebuffer object.
 */
#include "media/video/glvideowidget.h"

#include <cstring>
#include <memory>

#include <QContextMenuEvent>
#include <QGenericMatrix>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWindow>
#include <QWidget>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/video/videoview.h"

namespace kolvarin::media {
namespace {

// Positions are in luma pixels of the picture, so the shader samples the
// planes (uploaded at their full line length) and neighbours by pixel.
constexpr const char* kVertexShader = R"(
attribute vec2 corner;
uniform vec4 source;
varying vec2 pos;
void main()
{
    pos = source.xy + corner * source.zw;
    gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
)";

// Built twice: plain, and with ADJUST for colour controls that are not
// neutral (a software rasteriser pays for every fetch, even an unused one).
constexpr const char* kFragmentShader = R"(
#ifdef GL_ES
precision highp float;
#endif
varying vec2 pos;
uniform sampler2D planeY, planeU, planeV;
uniform vec2 scaleY, scaleU, scaleV, limitY, limitC;
uniform mat3 toRgb;
uniform float yOffset;
#ifdef ADJUST
uniform sampler2D lumaTable;
uniform float sharpen;
uniform mat2 chroma;
#endif
float Luma(vec2 p)
{
    float y = texture2D(planeY, clamp(p, vec2(0.5), limitY - 0.5) * scaleY).r;
#ifdef ADJUST
    y = texture2D(lumaTable, vec2((y * 255.0 + 0.5) / 256.0, 0.5)).r;
#endif
    return y;
}
void main()
{
    float y = Luma(pos);
    vec2 p = clamp(pos * 0.5, vec2(0.5), limitC - 0.5);
    vec2 c = vec2(texture2D(planeU, p * scaleU).r, texture2D(planeV, p * scaleV).r) - 0.5;
#ifdef ADJUST
    if (sharpen != 0.0) {
        float blur = (Luma(pos - vec2(1.0, 0.0)) + 2.0 * y + Luma(pos + vec2(1.0, 0.0))) * 0.25;
        y = clamp(y + sharpen * (y - blur), 0.0, 1.0);
    }
    c = chroma * c;
#endif
    gl_FragColor = vec4(clamp(toRgb * vec3(y - yOffset, c), 0.0, 1.0), 1.0);
}
)";

// The first three values index the Y, U and V planes in frame plane order, because Upload uses the
// plane number as the texture index; kTextures is the count that sizes the texture array and
// bounds the loops.
enum Texture { kY, kU, kV, kTable, kTextures };

class GlVideoWindow final : public QOpenGLWindow, protected QOpenGLFunctions {
public:
    explicit GlVideoWindow(VideoView& view) : view_(view) {}
    ~GlVideoWindow() override
    {
        makeCurrent();
        ReleaseGl();
        doneCurrent();
    }

protected:
    // Both programs must build before either is kept. If one fails, plain_ stays null and no
    // textures are generated, so Paint clears to black and ReleaseGl skips the deletion.
    void initializeGL() override
    {
        initializeOpenGLFunctions();
        auto plain = MakeProgram("");
        auto adjusted = MakeProgram("#define ADJUST\n");
        if (!plain || !adjusted)
            return; // paints black
        plain_ = std::move(plain);
        adjusted_ = std::move(adjusted);
        glGenTextures(kTextures, textures_);
        for (GLuint t : textures_) {
            glBindTexture(GL_TEXTURE_2D, t);
            // The table is read at texel centres (y*255+0.5)/256, so nearest filtering returns
            // exactly one of its 256 entries; the planes use linear filtering because they are
            // scaled to the window.
            const GLint filter = t == textures_[kTable] ? GL_NEAREST : GL_LINEAR;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        // Plane rows are linesize bytes long and the table row is 256 bytes, so an alignment of 1
        // reads each row with no assumed padding.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    void paintGL() override { Paint(); }

public:
    // The picture drawn at the window's size into an image; null before
    // the window has been shown.
    QImage Snapshot()
    {
        // Gives no image before initializeGL has built the programs or while the window is not on
        // screen.
        if (!plain_ || !isExposed())
            return {};
        makeCurrent();
        // Sized in device pixels so the snapshot has the resolution of the on-screen picture; the
        // viewport is set to match because Paint draws into whatever is bound.
        QOpenGLFramebufferObject fbo(size() * devicePixelRatio());
        fbo.bind();
        glViewport(0, 0, fbo.width(), fbo.height());
        Paint();
        QImage image = fbo.toImage();
        fbo.release();
        doneCurrent();
        return image;
    }

protected:
    bool event(QEvent* e) override
    {
        // ForwardMouse returns true when the view takes the event; anything it refuses goes to the
        // default handling.
        if (!view_.ForwardMouse(e))
            return QOpenGLWindow::event(e);
        // A window gets no context-menu event of its own: the drain gets
        // the one a widget gets on a right press.
        const auto* m = e->type() == QEvent::MouseButtonPress ? static_cast<QMouseEvent*>(e) : nullptr;
        if (m && m->button() == Qt::RightButton) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, m->position().toPoint(), m->globalPosition().toPoint(),
                                   m->modifiers());
            view_.ForwardMouse(&menu);
        }
        return true;
    }

private:
    // The picture covers the whole window, so only its absence clears.
    void Paint()
    {
        uint64_t serial = 0;
        // The caller owns the frame Take returns, and it is freed below on both paths, including
        // when nothing is drawn.
        AVFrame* frame = view_.Store().Take(&serial);
        // A zero or negative line size (bottom-up rows) cannot be uploaded from the data pointers
        // as texture rows, so such a frame is treated like no frame.
        if (plain_ && frame && frame->linesize[0] > 0 && frame->linesize[1] > 0 && frame->linesize[2] > 0) {
            if (serial != uploaded_)
                Upload(frame, serial);
            Draw(frame);
        } else {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        av_frame_free(&frame);
    }

    static std::unique_ptr<QOpenGLShaderProgram> MakeProgram(const char* defines)
    {
        auto program = std::make_unique<QOpenGLShaderProgram>();
        if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
            !program->addShaderFromSourceCode(QOpenGLShader::Fragment, QByteArray(defines) + kFragmentShader) ||
            !program->link())
            return nullptr;
        return program;
    }

    void Upload(const AVFrame* frame, uint64_t serial)
    {
        for (int plane = 0; plane < 3; ++plane) {
            const int w = frame->linesize[plane];
            // Chroma height rounds up, e.g. a height of 1081 gives 541 chroma rows.
            const int h = plane == 0 ? frame->height : (frame->height + 1) / 2;
            glBindTexture(GL_TEXTURE_2D, textures_[plane]);
            // Textures are linesize wide, so padding columns are uploaded too; the shader's limits
            // keep sampling inside the real picture. Storage is reallocated only when a plane's
            // size changes.
            if (sizes_[plane] != QSize(w, h)) {
                glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                             frame->data[plane]);
                sizes_[plane] = QSize(w, h);
            } else {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_LUMINANCE, GL_UNSIGNED_BYTE, frame->data[plane]);
            }
        }
        uploaded_ = serial;
    }

    // The luma table of the controls, uploaded when they change.
    void UploadTable(const ColorAdjust& adjust)
    {
        glBindTexture(GL_TEXTURE_2D, textures_[kTable]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 256, 1, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, adjust.luma.data());
    }

    void Draw(const AVFrame* frame)
    {
        const DDCOLORCONTROL& controls = view_.Controls();
        const bool adjust = !NeutralColorControls(controls);
        ColorAdjust a;
        if (adjust) {
            a = MakeColorAdjust(controls);
            // The table is rebuilt only when the controls differ byte for byte from those it was
            // last built for.
            if (std::memcmp(&tableFor_, &controls, sizeof controls) != 0) {
                UploadTable(a);
                tableFor_ = controls;
            }
        }
        QOpenGLShaderProgram& program = adjust ? *adjusted_ : *plain_;
        program.bind();
        const char* samplers[kTextures] = {"planeY", "planeU", "planeV", "lumaTable"};
        // The plain program declares no lumaTable, so only the three plane units are bound for it.
        for (int i = 0; i < (adjust ? kTextures : kTable); ++i) {
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, textures_[i]);
            program.setUniformValue(samplers[i], i);
        }
        glActiveTexture(GL_TEXTURE0);
        SetPictureUniforms(program, frame);
        if (adjust) {
            float chroma[4];
            for (int i = 0; i < 4; ++i)
                chroma[i] = static_cast<float>(a.chroma[i / 2][i % 2]);
            program.setUniformValue("sharpen", static_cast<float>(a.sharpen));
            program.setUniformValue("chroma", QMatrix2x2(chroma));
        }
        // As a triangle strip these four corners cover the unit square; the vertex shader flips y
        // so that corner (0,0) is the window's top left and maps to the source rectangle's top
        // left.
        static const GLfloat corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
        const int corner = program.attributeLocation("corner");
        program.enableAttributeArray(corner);
        program.setAttributeArray(corner, GL_FLOAT, corners, 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        program.disableAttributeArray(corner);
        program.release();
    }

    // The shown part of the picture, the planes' layout and the colour matrix.
    void SetPictureUniforms(QOpenGLShaderProgram& program, const AVFrame* frame)
    {
        // The requested source is clipped to the frame, e.g. (0,0,1920,1088) on a 1920x1080 frame
        // becomes (0,0,1920,1080); an empty result falls back to the whole frame.
        QRect source = view_.Source().intersected(QRect(0, 0, frame->width, frame->height));
        if (source.isEmpty())
            source = QRect(0, 0, frame->width, frame->height);
        const int ch = (frame->height + 1) / 2;
        program.setUniformValue("source", QVector4D(source.left(), source.top(), source.width(), source.height()));
        // Turns pixel positions into texture coordinates over the linesize-wide texture, e.g. with
        // a linesize of 2048 the picture's 1920 columns span 1920/2048 of it.
        program.setUniformValue("scaleY", QVector2D(1.0f / frame->linesize[0], 1.0f / frame->height));
        program.setUniformValue("scaleU", QVector2D(1.0f / frame->linesize[1], 1.0f / ch));
        program.setUniformValue("scaleV", QVector2D(1.0f / frame->linesize[2], 1.0f / ch));
        program.setUniformValue("limitY", QVector2D(frame->width, frame->height));
        // Rounded up like the chroma height, e.g. a width of 1919 gives 960.
        program.setUniformValue("limitC", QVector2D((frame->width + 1) / 2, ch));
        const YuvMatrix m = YuvToRgbMatrix(frame);
        float rgb[9];
        for (int i = 0; i < 9; ++i)
            rgb[i] = static_cast<float>(m.m[i / 3][i % 3]);
        program.setUniformValue("toRgb", QMatrix3x3(rgb));
        program.setUniformValue("yOffset", static_cast<float>(m.yOffset));
    }

    // Runs with the context current. It forgets the uploaded sizes, serial and table so that a
    // later initializeGL uploads everything again.
    void ReleaseGl()
    {
        if (plain_)
            glDeleteTextures(kTextures, textures_);
        plain_.reset();
        adjusted_.reset();
        for (QSize& s : sizes_)
            s = {};
        // All ones marks that no frame has been uploaded.
        uploaded_ = ~uint64_t{0};
        tableFor_ = {};
    }

    VideoView& view_;
    // plain_ also serves as the flag that GL setup succeeded; Paint and Snapshot check it.
    std::unique_ptr<QOpenGLShaderProgram> plain_, adjusted_;
    GLuint textures_[kTextures]{};
    QSize sizes_[3];
    uint64_t uploaded_ = ~uint64_t{0};
    DDCOLORCONTROL tableFor_{};
};

} // namespace

// Returns the container widget that holds the window together with the window itself, which Qt's
// container takes ownership of.
GlVideoSurface MakeGlVideoSurface(VideoView& view)
{
    auto* window = new GlVideoWindow(view);
    // A press on a window that takes the focus activates it, and with it
    // the top level it is embedded in: the desktop video's window would be
    // lifted over every other as a focused window of the screen's size.
    // The input goes to the message drain; the top level takes the focus.
    window->setFlag(Qt::WindowDoesNotAcceptFocus);
    return {QWidget::createWindowContainer(window), window};
}

// The window must be one made by MakeGlVideoSurface, because the cast is not checked.
QImage SnapshotGlVideo(QOpenGLWindow* window) { return static_cast<GlVideoWindow*>(window)->Snapshot(); }

} // namespace kolvarin::media
