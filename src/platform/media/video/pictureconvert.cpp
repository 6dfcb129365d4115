/*
 * Turns I420 frames into scaled RGB32 images, applying the colour controls in software along the
 * way. MakeColorAdjust reduces the controls to three parts: a luma lookup table, a 2x2 chroma
 * matrix and a sharpening strength. ApplyColorControls writes these into a frame's planes in
 * place. Convert copies the frame for that step only when the controls are not neutral, then
 * scales the chosen source rectangle through a cached swscale context. YuvToRgbMatrix gives the
 * conversion matrix for a frame's colour space and range.
 */
#include "media/video/pictureconvert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace kolvarin::media {

bool NeutralColorControls(const DDCOLORCONTROL& c)
{
    // Any nonzero lColorEnable counts as colour on. Any other value of any field costs a frame
    // copy and a pass over every plane for each picture.
    return c.lBrightness == 750 && c.lContrast == 10000 && c.lHue == 0 && c.lSaturation == 10000 && c.lSharpness == 5 &&
           c.lGamma == 1 && c.lColorEnable != 0;
}

ColorAdjust MakeColorAdjust(const DDCOLORCONTROL& c)
{
    ColorAdjust a;
    // Luma: contrast around mid grey, brightness as an offset (750 = none,
    // 10000 = +255), gamma as a power (1 = none, 500 = 1/5 of it).
    const double contrast = c.lContrast / 10000.0;
    // lBrightness 750 gives 0, 10000 gives +255 and 0 gives about -20.7.
    const double offset = (c.lBrightness - 750) * 255.0 / 9250.0;
    // lGamma 101 gives a gamma of 2.0, so the exponent is 0.5. With neutral contrast and
    // brightness, v = 64 then maps to 255 * sqrt(64/255), about 127.8, which rounds to 128.
    const double gamma = 1.0 + (c.lGamma - 1) / 100.0;
    for (int v = 0; v < 256; ++v) {
        // Contrast stretches around 128. With lContrast 20000, v = 160 becomes 192.
        double y = (v - 128) * contrast + 128 + offset;
        // The clamp before pow keeps its base inside 0..1, since a negative base with a fractional
        // exponent would give NaN.
        y = 255.0 * std::pow(std::clamp(y, 0.0, 255.0) / 255.0, 1.0 / gamma);
        a.luma[v] = static_cast<uint8_t>(std::lround(std::clamp(y, 0.0, 255.0)));
    }
    // Chroma: rotate by the hue, scale by the saturation; colour off = grey.
    const double sat = c.lColorEnable ? c.lSaturation / 10000.0 : 0.0;
    const double angle = c.lHue * M_PI / 180.0;
    const double cs = std::cos(angle) * sat, sn = std::sin(angle) * sat;
    // A rotation scaled by the saturation. With hue 90 and saturation 10000, (u, v) becomes (-v,
    // u) around the centre.
    a.chroma[0][0] = cs;
    a.chroma[0][1] = -sn;
    a.chroma[1][0] = sn;
    a.chroma[1][1] = cs;
    // Sharpness: 5 is none.
    a.sharpen = (c.lSharpness - 5) / 5.0;
    return a;
}

YuvMatrix YuvToRgbMatrix(const AVFrame* frame)
{
    double kr = 0.299, kb = 0.114; // BT.601, also for pictures that do not say
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709: kr = 0.2126, kb = 0.0722; break;
    case AVCOL_SPC_SMPTE240M: kr = 0.212, kb = 0.087; break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: kr = 0.2627, kb = 0.0593; break;
    default: break;
    }
    // A YUVJ420P frame counts as full range even when its range field says otherwise.
    const bool full = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P;
    // In limited range, luma 16..235 and chroma 16..240 are stretched to the full 0..255 scale.
    const double ys = full ? 1.0 : 255.0 / 219.0, cs = full ? 1.0 : 255.0 / 224.0;
    const double kg = 1 - kr - kb;
    YuvMatrix m;
    m.yOffset = full ? 0.0 : 16.0 / 255.0;
    const double rv = 2 * (1 - kr), bu = 2 * (1 - kb);
    // Row R is Y + rv*V, row B is Y + bu*U, and row G solves the luma equation for green. For
    // BT.601 at full range, rv = 1.402 and bu = 1.772.
    const double rows[3][3] = {{ys, 0, rv * cs}, {ys, -bu * kb / kg * cs, -rv * kr / kg * cs}, {ys, bu * cs, 0}};
    std::copy(&rows[0][0], &rows[0][0] + 9, &m.m[0][0]);
    return m;
}

void ApplyColorControls(AVFrame* frame, const DDCOLORCONTROL& c)
{
    // Neutral controls leave the frame exactly as it is.
    if (NeutralColorControls(c))
        return;
    const ColorAdjust a = MakeColorAdjust(c);
    const int w = frame->width, h = frame->height;
    // Only width bytes of each row are touched. linesize steps over any padding.
    for (int y = 0; y < h; ++y) {
        uint8_t* row = frame->data[0] + size_t(y) * frame->linesize[0];
        for (int x = 0; x < w; ++x)
            row[x] = a.luma[row[x]];
    }
    // Above 0 an unsharp mask along the rows, below a blur.
    if (a.sharpen != 0) {
        std::vector<uint8_t> line(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            uint8_t* row = frame->data[0] + size_t(y) * frame->linesize[0];
            std::copy(row, row + w, line.begin());
            // The first and last pixels of a row are left alone. Each output reads from the copy
            // in line, so pixels already changed do not feed later ones. For example, neighbours
            // 100, 140, 100 blur to 120; a sharpen of 1 gives 160, and -1 gives 120.
            for (int x = 1; x + 1 < w; ++x) {
                const double blur = (line[x - 1] + 2 * line[x] + line[x + 1]) / 4.0;
                row[x] =
                    static_cast<uint8_t>(std::clamp(std::lround(line[x] + a.sharpen * (line[x] - blur)), 0L, 255L));
            }
        }
    }
    // Chroma planes round up. A width of 5 has 3 chroma samples.
    for (int y = 0; y < (h + 1) / 2; ++y) {
        uint8_t* u = frame->data[1] + size_t(y) * frame->linesize[1];
        uint8_t* v = frame->data[2] + size_t(y) * frame->linesize[2];
        for (int x = 0; x < (w + 1) / 2; ++x) {
            // U and V are centred on 128 before the matrix, then re-centred and clamped.
            const double cu = u[x] - 128.0, cv = v[x] - 128.0;
            u[x] = static_cast<uint8_t>(
                std::clamp(std::lround(128 + a.chroma[0][0] * cu + a.chroma[0][1] * cv), 0L, 255L));
            v[x] = static_cast<uint8_t>(
                std::clamp(std::lround(128 + a.chroma[1][0] * cu + a.chroma[1][1] * cv), 0L, 255L));
        }
    }
}

PictureConverter::~PictureConverter() { sws_freeContext(sws_); }

QImage PictureConverter::Convert(const AVFrame* frame, QRect source, QSize size, const DDCOLORCONTROL& controls)
{
    // Any other pixel format, a null frame or an empty target size gives a null image.
    if (!frame || (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) || size.isEmpty())
        return {};
    // The source rectangle is clipped to the frame. If nothing is left, the whole frame is used.
    source = source.intersected(QRect(0, 0, frame->width, frame->height));
    if (source.isEmpty())
        source = QRect(0, 0, frame->width, frame->height);
    // Chroma planes are half size: the source starts on even pixels.
    source.setLeft(source.left() & ~1);
    // QRect::setLeft and setTop keep the far edge in place, so the rectangle grows. For example,
    // left 3 with width 10 becomes left 2 with width 11.
    source.setTop(source.top() & ~1);
    AVFrame* work = nullptr;
    const AVFrame* in = frame;
    // The caller's frame is not modified. av_frame_make_writable gives the clone buffers of its
    // own before ApplyColorControls writes into them.
    if (!NeutralColorControls(controls)) {
        work = av_frame_clone(frame);
        if (!work || av_frame_make_writable(work) < 0) {
            av_frame_free(&work);
            return {};
        }
        ApplyColorControls(work, controls);
        in = work;
    }
    // The cached context is rebuilt only when sizes change. YUVJ420P is scaled as YUV420P, because
    // the range is passed separately below.
    sws_ = sws_getCachedContext(sws_, source.width(), source.height(), AV_PIX_FMT_YUV420P, size.width(), size.height(),
                                AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const bool full = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P;
    // Colour details are set only for a new context, or when the space or range differs from the
    // last call. Brightness 0 and unit contrast and saturation keep swscale from adjusting the
    // picture a second time.
    if (sws_ && (sws_ != configured_ || frame->colorspace != space_ || full != fullRange_)) {
        sws_setColorspaceDetails(sws_, sws_getCoefficients(frame->colorspace), full ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        configured_ = sws_;
        space_ = frame->colorspace;
        fullRange_ = full;
    }
    QImage image;
    if (sws_) {
        // The last picture's buffer, unless its user still holds it: a fresh
        // one a picture would be allocated and cleared by the system each time.
        if (image_.size() != size)
            image_ = QImage(size, QImage::Format_RGB32);
        // Chroma offsets are halved, which is why the source was moved to even coordinates.
        const uint8_t* planes[3] = {in->data[0] + source.top() * in->linesize[0] + source.left(),
                                    in->data[1] + source.top() / 2 * in->linesize[1] + source.left() / 2,
                                    in->data[2] + source.top() / 2 * in->linesize[2] + source.left() / 2};
        uint8_t* out[1] = {image_.bits()};
        const int outStride[1] = {static_cast<int>(image_.bytesPerLine())};
        sws_scale(sws_, planes, in->linesize, 0, source.height(), out, outStride);
        image = image_;
    }
    // work is null when no copy was made.
    av_frame_free(&work);
    return image;
}

} // namespace kolvarin::media
