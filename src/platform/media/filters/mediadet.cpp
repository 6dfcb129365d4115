/*
 * Answers questions about a media file directly through FFmpeg. put_Filename opens the file,
 * probes its streams and keeps the indices of those with a known media type, and put_CurrentStream
 * selects one entry of that list. The type, length and picture queries all read the selected
 * stream, so they return E_UNEXPECTED until one is chosen. WriteBitmapBits decodes the picture at
 * a time with a fresh decoder, converts it with swscale to BGR24 at the requested size and saves
 * it as a BMP file.
 */
#include "media/filters/mediadet.h"

#include <filesystem>

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "audio/file_input.h"
#include "codepage/codepage.h"
#include "gdi/bitmap.h"
#include "gdi/bmpcodec.h"
#include "media/core/uuids.h"
#include "media/filters/ffmediatypes.h"

namespace kolvarin::media {
namespace {

class MediaDet final : public ComObject<MediaDet, IMediaDet> {
public:
    ~MediaDet() override { avformat_close_input(&fmt_); }

    HRESULT put_Filename(const std::u16string& file) override
    {
        // Opening a new file drops the old context and selection first, so a failed open leaves no
        // stream selectable.
        avformat_close_input(&fmt_);
        streams_.clear();
        current_ = -1;
        const std::string path = codepage::Utf16ToFileName(file);
        std::error_code ec;
        // Directories and missing paths are both reported as E_FILE_NOT_FOUND.
        if (!std::filesystem::is_regular_file(path, ec))
            return E_FILE_NOT_FOUND;
        if (input_.open(fmt_, path) < 0)
            return VFW_E_UNKNOWN_FILE_TYPE;
        if (avformat_find_stream_info(fmt_, nullptr) < 0) {
            avformat_close_input(&fmt_);
            return VFW_E_INVALID_FILE_FORMAT;
        }
        // Only video streams other than cover pictures, audio and subtitle streams are listed;
        // put_CurrentStream takes positions in this list, not FFmpeg indices.
        for (unsigned i = 0; i < fmt_->nb_streams; ++i)
            if (MediaTypeOfStream(fmt_->streams[i]).majortype != GUID_NULL)
                streams_.push_back(static_cast<int>(i));
        return S_OK;
    }
    HRESULT get_OutputStreams(int32_t* count) override
    {
        if (!count)
            return E_POINTER;
        *count = static_cast<int32_t>(streams_.size());
        // Without an open file the count is 0 and the result is E_UNEXPECTED.
        return fmt_ ? S_OK : E_UNEXPECTED;
    }
    HRESULT put_CurrentStream(int32_t index) override
    {
        if (index < 0 || index >= static_cast<int32_t>(streams_.size()))
            return E_INVALIDARG;
        current_ = index;
        return S_OK;
    }
    HRESULT get_StreamMediaType(AMMediaType* type) override
    {
        if (!type)
            return E_POINTER;
        if (current_ < 0)
            return E_UNEXPECTED;
        // A sound alone in its file has the file's bit rate when it states none.
        *type = MediaTypeOfStream(fmt_->streams[streams_[current_]], SoundBitRateOfContainer(fmt_));
        return S_OK;
    }
    HRESULT get_StreamLength(double* seconds) override
    {
        if (!seconds)
            return E_POINTER;
        if (current_ < 0)
            return E_UNEXPECTED;
        const AVStream* st = fmt_->streams[streams_[current_]];
        // The stream's duration is in its own time base, so 450000 at 1/90000 is 5 s. Otherwise
        // the container's duration in AV_TIME_BASE units is used, and 0 when neither is known.
        if (st->duration != AV_NOPTS_VALUE)
            *seconds = st->duration * av_q2d(st->time_base);
        else
            *seconds = fmt_->duration != AV_NOPTS_VALUE ? fmt_->duration / double(AV_TIME_BASE) : 0;
        return S_OK;
    }

    HRESULT WriteBitmapBits(double seconds, int32_t width, int32_t height, const std::u16string& file) override
    {
        if (current_ < 0)
            return E_UNEXPECTED;
        if (width <= 0 || height <= 0 || width > gdi::Bitmap::MaxSide || height > gdi::Bitmap::MaxSide)
            return E_INVALIDARG;
        AVStream* st = fmt_->streams[streams_[current_]];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            return E_FAIL;
        AVFrame* frame = DecodeAt(st, seconds);
        if (!frame)
            return E_FAIL;
        gdi::Bitmap bitmap(width, height, gdi::PixelFormat::Bits24);
        // Converts size and pixel format in one pass, from the decoded frame to 24-bit BGR at the
        // requested size, written into the bitmap's lines.
        SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                         height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
        HRESULT hr = E_FAIL;
        if (sws) {
            uint8_t* out[1] = {bitmap.scanLine(0)};
            const int stride[1] = {bitmap.bytesPerLine()};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, out, stride);
            hr = gdi::SaveBmpFile(codepage::Utf16ToFileName(file), bitmap) ? S_OK : E_FAIL;
            sws_freeContext(sws);
        }
        av_frame_free(&frame);
        return hr;
    }

private:
    // The first picture at or after the time (the last one when the time
    // lies beyond the end); nullptr when nothing decodes.
    AVFrame* DecodeAt(AVStream* st, double seconds)
    {
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!ctx || avcodec_parameters_to_context(ctx, st->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
            avcodec_free_context(&ctx);
            return nullptr;
        }
        // The time becomes a timestamp in the stream's time base, so 2.5 s at 1/90000 is 225000.
        // Seeking backward lands on a key frame at or before it, where decoding can start.
        const int64_t target = static_cast<int64_t>(seconds / av_q2d(st->time_base));
        av_seek_frame(fmt_, st->index, target, AVSEEK_FLAG_BACKWARD);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        AVFrame* best = nullptr;
        bool done = false;
        for (int reads = 0; !done && reads < 100000; ++reads) {
            const bool more = av_read_frame(fmt_, packet) >= 0;
            // Packets of other streams are dropped, but they still count toward the read limit.
            if (more && packet->stream_index != st->index) {
                av_packet_unref(packet);
                continue;
            }
            // Once reading ends, sending nullptr drains the frames the decoder still holds.
            avcodec_send_packet(ctx, more ? packet : nullptr);
            av_packet_unref(packet);
            while (avcodec_receive_frame(ctx, frame) == 0) {
                // Each new frame replaces the previous best, so the result is the first frame to
                // reach the target, or the last one decoded when none does.
                av_frame_free(&best);
                best = av_frame_clone(frame);
                av_frame_unref(frame);
                if (best && best->best_effort_timestamp != AV_NOPTS_VALUE && best->best_effort_timestamp >= target)
                    done = true;
            }
            done = done || !more;
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
        return best;
    }

    // Outlives fmt_, which reads through it.
    audio::FileInput input_;
    AVFormatContext* fmt_ = nullptr;
    std::vector<int> streams_;
    int32_t current_ = -1;
};

} // namespace

ComPtr<IMediaDet> MakeMediaDet() { return MakeCom<MediaDet>(); }

} // namespace kolvarin::media
