#include "audio/decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/vorbis_parser.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include "audio/byte_source_io.h"
#include "audio/ogg_header_filter.h"

namespace kolvarin::audio {
namespace {

// Frames decoded before a seek target, so that decoders with inter-frame state
// (overlapped transforms, bit reservoirs) give the same samples as a straight run.
constexpr std::int64_t kPrerollFrames = 8192;
constexpr int kMaxConsecutiveErrors = 64;
// More frames than a week of sound at the highest rate is a broken header.
constexpr std::int64_t kMostFrames = std::int64_t{768000} * 3600 * 24 * 7;
// And more than a second of it in one packet.
constexpr std::int64_t kMostPacketFrames = 1 << 20;

bool demuxerMatches(const char* names, const char* wanted)
{
    if (!wanted)
        return true;
    // FFmpeg names some demuxers by a comma list ("mov,mp4,m4a,...").
    const std::string_view list(names), want(wanted);
    return list == want || list.substr(0, list.find(',')) == want;
}

// The tags the demuxer read (a comment may be as large as the file): the
// tag readers take them from the file, the decoder needs none.
void dropMetadata(AVFormatContext* fmt)
{
    av_dict_free(&fmt->metadata);
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        av_dict_free(&fmt->streams[i]->metadata);
}

// A picture stream that is not a cover: the file is a video's.
bool holdsVideo(const AVFormatContext* fmt)
{
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* stream = fmt->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return true;
    }
    return false;
}

// Frames of an Opus packet at 48 kHz by its table of contents; 0 when the
// packet is malformed.
int opusPacketFrames(const std::uint8_t* data, int size)
{
    if (size < 1)
        return 0;
    const int config = data[0] >> 3;
    int frame = 0;
    if (config < 12)
        frame = std::array{480, 960, 1920, 2880}[config & 3]; // 10 to 60 ms
    else if (config < 16)
        frame = (config & 1) ? 960 : 480;
    else
        frame = 120 << (config & 3); // 2.5 to 20 ms
    int count = 1;
    if ((data[0] & 3) == 1 || (data[0] & 3) == 2)
        count = 2;
    else if ((data[0] & 3) == 3) {
        if (size < 2)
            return 0;
        count = data[1] & 0x3F;
    }
    // A packet holds at most 120 ms.
    return frame * count <= 5760 ? frame * count : 0;
}

// Frames of a FLAC frame by its header; 0 when it is not one.
int flacPacketFrames(const std::uint8_t* data, int size)
{
    if (size < 5 || data[0] != 0xFF || (data[1] & 0xFE) != 0xF8)
        return 0;
    const int code = data[2] >> 4;
    if (code == 1)
        return 192;
    if (code >= 2 && code <= 5)
        return 576 << (code - 2);
    if (code >= 8)
        return 256 << (code - 8);
    if (code != 6 && code != 7)
        return 0;
    // The block size follows the frame or sample number, coded like UTF-8.
    int at = 4;
    for (std::uint8_t lead = data[4]; lead & 0x80; lead = static_cast<std::uint8_t>(lead << 1))
        ++at;
    if (at > 4)
        --at;
    const int field = code == 6 ? 1 : 2;
    if (at + field >= size || at > 10)
        return 0;
    return (code == 6 ? data[at + 1] : data[at + 1] << 8 | data[at + 2]) + 1;
}

// Frames a packet decodes to, read from its headers; -1 when they do not
// tell. A Vorbis packet after the first decodes to the halves of two blocks.
int packetFrames(const AVCodecParameters* par, const AVPacket* packet, AVVorbisParseContext* vorbis)
{
    int frames = 0;
    switch (par->codec_id) {
    case AV_CODEC_ID_OPUS: frames = par->sample_rate == 48000 ? opusPacketFrames(packet->data, packet->size) : 0; break;
    case AV_CODEC_ID_FLAC: frames = flacPacketFrames(packet->data, packet->size); break;
    case AV_CODEC_ID_VORBIS:
        return vorbis ? std::max(av_vorbis_parse_frame(vorbis, packet->data, packet->size), -1) : -1;
    default: frames = av_get_audio_frame_duration2(const_cast<AVCodecParameters*>(par), packet->size); break;
    }
    return frames > 0 ? frames : -1;
}

} // namespace

std::unique_ptr<Decoder> Decoder::open(std::unique_ptr<ByteSource> bytes, std::span<const FormatRule> rules, int& error)
{
    // A library does not write to the program's stderr.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    if (!bytes) {
        error = bass::kErrorFileOpen;
        return nullptr;
    }
    std::unique_ptr<Decoder> decoder(new Decoder());
    decoder->io_ = ByteSourceIo::make(withSmallOggHeaders(std::move(bytes)));
    if (!decoder->io_) {
        error = bass::kErrorMemory;
        return nullptr;
    }
    if (!decoder->init(rules, error))
        return nullptr;
    return decoder;
}

Decoder::~Decoder()
{
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    swr_free(&swr_);
    avcodec_free_context(&codec_);
    avformat_close_input(&fmt_);
}

bool Decoder::init(std::span<const FormatRule> rules, int& error)
{
    error = bass::kErrorFileForm;
    seekable_ = io_->seekable();
    if (io_->source().size() == 0)
        return false;
    fmt_ = avformat_alloc_context();
    if (!fmt_) {
        error = bass::kErrorMemory;
        return false;
    }
    fmt_->pb = io_->context();
    fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (!seekable_) {
        // A live stream must start from the first few kilobytes, not seconds of audio.
        fmt_->probesize = 32768;
        fmt_->max_analyze_duration = AV_TIME_BASE / 2;
    }
    if (avformat_open_input(&fmt_, nullptr, nullptr, nullptr) < 0) {
        // avformat_open_input frees the context on failure.
        fmt_ = nullptr;
        if (!seekable_)
            error = bass::kErrorFileForm;
        return false;
    }
    // Before the stream info's copies of the headers come on top of them.
    dropMetadata(fmt_);
    if (avformat_find_stream_info(fmt_, nullptr) < 0)
        return false;
    streamIndex_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex_ < 0)
        return false;
    AVStream* stream = fmt_->streams[streamIndex_];
    const AVCodecParameters* par = stream->codecpar;
    const FormatRule* rule = nullptr;
    for (const FormatRule& r : rules)
        if (demuxerMatches(fmt_->iformat->name, r.demuxer) && (r.codec == 0 || r.codec == par->codec_id)) {
            rule = &r;
            break;
        }
    if (!rule || (!rule->demuxer && holdsVideo(fmt_)))
        return false;
    ctype_ = rule->ctype;
    if (!rule->demuxer)
        ctype_ |= static_cast<DWORD>(par->codec_id) & 0xFFFFFF;
    if (ctype_ == bass::kCtypeMp3) {
        if (par->codec_id == AV_CODEC_ID_MP1)
            ctype_ = bass::kCtypeMp1;
        else if (par->codec_id == AV_CODEC_ID_MP2)
            ctype_ = bass::kCtypeMp2;
    } else if (ctype_ == bass::kCtypeWav) {
        const AVSampleFormat f = static_cast<AVSampleFormat>(par->format);
        if (par->codec_id == AV_CODEC_ID_PCM_F32LE || par->codec_id == AV_CODEC_ID_PCM_F64LE)
            ctype_ = bass::kCtypeWavFloat;
        else if (av_get_bytes_per_sample(f) > 0 && par->codec_id >= AV_CODEC_ID_PCM_S16LE &&
                 par->codec_id < AV_CODEC_ID_ADPCM_IMA_QT)
            ctype_ = bass::kCtypeWavPcm;
    }
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        error = bass::kErrorCodec;
        return false;
    }
    codec_ = avcodec_alloc_context3(codec);
    if (!codec_ || avcodec_parameters_to_context(codec_, par) < 0) {
        error = bass::kErrorMemory;
        return false;
    }
    codec_->thread_count = 1;
    codec_->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec_, codec, nullptr) < 0) {
        error = bass::kErrorCodec;
        return false;
    }
    rate_ = codec_->sample_rate;
    channels_ = codec_->ch_layout.nb_channels;
    if (rate_ < 1000 || rate_ > 768000 || channels_ <= 0 || channels_ > 8)
        return false;
    bits_ = par->bits_per_raw_sample ? par->bits_per_raw_sample : par->bits_per_coded_sample;
    bitrate_ = static_cast<int>(std::min<std::int64_t>(par->bit_rate ? par->bit_rate : fmt_->bit_rate, 1 << 30));
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) {
        error = bass::kErrorMemory;
        return false;
    }
    std::int64_t delay = 0;
    length_ = knownLength(delay);
    endsAtLength_ = length_ > 0;
    if (!endsAtLength_) {
        delay = 0;
        // Any other container seeks by its timestamps.
        if (seekable_)
            length_ = scanLength(rule->demuxer != nullptr);
    }
    // The first frame fixes the time origin and proves the stream decodes.
    positionKnown_ = false;
    seekTarget_ = 0;
    startPts_ = AV_NOPTS_VALUE;
    if (!decodeFrame())
        return false;
    // Where the header gave the delay, the decoder drops the padding at the
    // end as well, which no public field tells: the last frames are decoded
    // once, so the length is exact from the start.
    if (delay > 0 && seekable_ && length_ > 0 && seek(length_ - 1) && ended())
        length_ = nextFrame();
    if (nextFrame() != 0 && !seek(0))
        return false;
    error = bass::kOk;
    return true;
}

std::int64_t Decoder::knownLength(std::int64_t& delay) const
{
    const AVStream* stream = fmt_->streams[streamIndex_];
    const AVCodecParameters* par = stream->codecpar;
    if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0 ||
        fmt_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return -1;
    // The container's count holds the encoder's delay, which the decoder
    // drops (a LAME or iTunes header, shown as the start time, or the
    // pre-skip of Opus, given as the initial padding), and the padding after
    // the last sample (trailing padding, or an MP4 edit list that ends
    // before the last packet does): the sound is what is left, and nothing
    // after it plays.
    const AVRational frames{1, rate_};
    std::int64_t length = av_rescale_q(stream->duration, stream->time_base, frames);
    if (length <= 0 || length > kMostFrames)
        return -1;
    if (stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0)
        delay = std::clamp<std::int64_t>(av_rescale_q(stream->start_time, stream->time_base, frames), 0, length);
    const std::int64_t padding =
        (delay > 0 ? 0 : std::max(par->initial_padding, 0)) + std::max(par->trailing_padding, 0);
    length -= delay + padding;
    // A header that leaves nothing is not believed: the end is found by decoding.
    return length > 0 ? length : -1;
}

std::int64_t Decoder::scanLength(bool keepIndex)
{
    // Durations guessed from the bit rate are not exact: count the packets,
    // and keep where each starts so that seeking can be exact too.
    // Frames are counted from each packet's own header where the codec
    // allows it: rescaled timestamps would round at every packet. What the
    // packets say the decoder drops at the start and the end (the encoder's
    // delay and padding) is not sound. Where Matroska's timestamps are
    // coarser than a frame, each packet's first frame is kept by its
    // timestamp, as long as every packet tells its frames.
    std::int64_t total = 0, skipped = 0, trimmed = 0;
    AVStream* stream = fmt_->streams[streamIndex_];
    const AVRational frames{1, rate_};
    // Matroska's packets are the codec's frames; other containers' (ASF's)
    // may hold several or parts of one.
    const bool coarse = av_cmp_q(stream->time_base, frames) > 0 && demuxerMatches(fmt_->iformat->name, "matroska");
    const std::unique_ptr<AVVorbisParseContext, void (*)(AVVorbisParseContext*)> vorbis(
        coarse && stream->codecpar->codec_id == AV_CODEC_ID_VORBIS
            ? av_vorbis_parse_init(stream->codecpar->extradata, stream->codecpar->extradata_size)
            : nullptr,
        [](AVVorbisParseContext* context) { av_vorbis_parse_free(&context); });
    bool timed = coarse, firstPacket = true;
    while (av_read_frame(fmt_, packet_) >= 0) {
        if (packet_->stream_index == streamIndex_) {
            if (keepIndex && packet_->pos >= 0)
                index_.push_back({packet_->pos, total});
            int samples = coarse ? packetFrames(stream->codecpar, packet_, vorbis.get()) : -1;
            // A Vorbis decoder gives nothing for the first packet: it only
            // starts the overlap.
            if (vorbis && std::exchange(firstPacket, false))
                samples = std::min(samples, 0);
            if (samples >= 0 && timed && packet_->pts != AV_NOPTS_VALUE &&
                (times_.empty() || packet_->pts > times_.back().pts))
                times_.push_back({packet_->pts, total});
            else
                timed = false;
            if (samples < 0)
                samples = av_get_audio_frame_duration2(stream->codecpar, packet_->size);
            if (samples <= 0 && !timed)
                samples = static_cast<int>(std::clamp<std::int64_t>(
                    av_rescale_q(packet_->duration, stream->time_base, frames), 0, kMostPacketFrames));
            total += std::clamp<std::int64_t>(samples, 0, kMostPacketFrames);
            std::size_t size = 0;
            if (const std::uint8_t* skip = av_packet_get_side_data(packet_, AV_PKT_DATA_SKIP_SAMPLES, &size);
                skip && size >= 8) {
                // Two little-endian counts: frames dropped at the start, at the end.
                const auto count = [](const std::uint8_t* p) {
                    return std::min<std::int64_t>(p[0] | p[1] << 8 | p[2] << 16 | std::int64_t{p[3]} << 24,
                                                  kMostPacketFrames);
                };
                skipped += count(skip);
                trimmed += count(skip + 4);
            }
        }
        av_packet_unref(packet_);
        if (total > kMostFrames)
            break;
    }
    if (av_seek_frame(fmt_, streamIndex_, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(fmt_, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE) < 0)
        return -1;
    const std::int64_t delay = std::max<std::int64_t>(skipped, std::max(stream->codecpar->initial_padding, 0));
    if (!timed)
        times_.clear();
    // The decoder drops the delay only at the opening: a packet before its
    // end decodes to frames before the first.
    for (TimeEntry& entry : times_)
        entry.frame -= delay;
    total -= delay + trimmed;
    return total > 0 && total <= kMostFrames ? total : -1;
}

std::int64_t Decoder::frameIndex(std::int64_t pts) const
{
    const auto it = std::lower_bound(times_.begin(), times_.end(), pts,
                                     [](const TimeEntry& e, std::int64_t p) { return e.pts < p; });
    if (it != times_.end() && it->pts == pts)
        return it->frame;
    return av_rescale_q(pts - startPts_, fmt_->streams[streamIndex_]->time_base, AVRational{1, rate_});
}

bool Decoder::convert(AVFrame* frame)
{
    if (frame->ch_layout.nb_channels != channels_ || frame->sample_rate != rate_)
        return false; // a mid-stream format change ends the stream
    if (!swr_ || swrFormat_ != frame->format) {
        swr_free(&swr_);
        if (swr_alloc_set_opts2(&swr_, &frame->ch_layout, AV_SAMPLE_FMT_FLT, rate_, &frame->ch_layout,
                                static_cast<AVSampleFormat>(frame->format), rate_, 0, nullptr) < 0 ||
            swr_init(swr_) < 0)
            return false;
        swrFormat_ = frame->format;
    }
    pending_.resize(static_cast<std::size_t>(frame->nb_samples) * channels_);
    auto* out = reinterpret_cast<std::uint8_t*>(pending_.data());
    const int got = swr_convert(swr_, &out, frame->nb_samples, const_cast<const std::uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    if (got < 0)
        return false;
    pendingFrames_ = got;
    pendingPos_ = 0;
    return true;
}

bool Decoder::decodeFrame()
{
    int errors = 0;
    while (!ended_) {
        const int received = avcodec_receive_frame(codec_, frame_);
        if (received == 0) {
            const std::int64_t pts = frame_->best_effort_timestamp;
            const bool first = startPts_ == AV_NOPTS_VALUE;
            if (first)
                startPts_ = pts == AV_NOPTS_VALUE ? 0 : pts;
            if (!convert(frame_)) {
                av_frame_unref(frame_);
                ended_ = true;
                return false;
            }
            av_frame_unref(frame_);
            if (first) {
                pendingBase_ = 0;
                positionKnown_ = true;
            } else if (fromStart_) {
                // Run from the start again, the decoder keeps the encoder's
                // delay it dropped at the opening (Opus's pre-skip): the frames
                // before the first are dropped here.
                fromStart_ = false;
                if (pts != AV_NOPTS_VALUE && pts < startPts_) {
                    const int padding = fmt_->streams[streamIndex_]->codecpar->initial_padding;
                    pendingBase_ = padding > 0 ? -std::min<std::int64_t>(padding, kMostPacketFrames) : frameIndex(pts);
                }
            } else if (!positionKnown_) {
                // The first frame after a seek says where the decoder landed.
                if (pts == AV_NOPTS_VALUE || frameIndex(pts) > seekTarget_) {
                    if (!rewind())
                        return false;
                    continue;
                }
                pendingBase_ = frameIndex(pts);
                positionKnown_ = true;
            }
            if (pendingBase_ + pendingFrames_ <= seekTarget_) {
                pendingBase_ += pendingFrames_;
                pendingFrames_ = 0;
                continue;
            }
            pendingPos_ = std::max<std::int64_t>(0, seekTarget_ - pendingBase_);
            return true;
        }
        if (received == AVERROR_EOF) {
            ended_ = true;
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            if (++errors > kMaxConsecutiveErrors) {
                ended_ = true;
                break;
            }
            continue;
        }
        if (draining_) {
            ended_ = true;
            break;
        }
        const int read = av_read_frame(fmt_, packet_);
        if (read < 0) {
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == streamIndex_ && avcodec_send_packet(codec_, packet_) < 0 &&
            ++errors > kMaxConsecutiveErrors)
            ended_ = true;
        av_packet_unref(packet_);
    }
    return false;
}

std::int64_t Decoder::read(float* out, std::int64_t frames)
{
    if (endsAtLength_)
        frames = std::clamp<std::int64_t>(length_ - nextFrame(), 0, frames);
    std::int64_t done = 0;
    while (done < frames) {
        if (pendingPos_ < pendingFrames_) {
            const std::int64_t n = std::min(frames - done, pendingFrames_ - pendingPos_);
            std::memcpy(out + done * channels_, pending_.data() + pendingPos_ * channels_,
                        static_cast<std::size_t>(n * channels_) * sizeof(float));
            pendingPos_ += n;
            done += n;
            continue;
        }
        pendingBase_ += pendingFrames_;
        pendingFrames_ = pendingPos_ = 0;
        seekTarget_ = pendingBase_;
        if (!decodeFrame())
            break;
    }
    if (ended() && (length_ < 0 || length_ != nextFrame()))
        length_ = nextFrame();
    return done;
}

bool Decoder::rewind()
{
    if (!seekable_)
        return false;
    // The first packet may decode to nothing but the overlap of the next.
    const std::int64_t first = times_.empty() ? startPts_ : std::min(startPts_, times_.front().pts);
    if (av_seek_frame(fmt_, streamIndex_, first, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(fmt_, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE) < 0)
        return false;
    avcodec_flush_buffers(codec_);
    ended_ = draining_ = false;
    // Decoding from the start counts frames from 0, whatever the timestamps say.
    positionKnown_ = true;
    fromStart_ = true;
    pendingBase_ = 0;
    pendingFrames_ = pendingPos_ = 0;
    return true;
}

bool Decoder::seekByIndex(std::int64_t from)
{
    auto it = std::upper_bound(index_.begin(), index_.end(), from,
                               [](std::int64_t f, const IndexEntry& e) { return f < e.frame; });
    if (it != index_.begin())
        --it;
    if (av_seek_frame(fmt_, streamIndex_, it->pos, AVSEEK_FLAG_BYTE) < 0)
        return false;
    avcodec_flush_buffers(codec_);
    ended_ = draining_ = false;
    positionKnown_ = true;
    fromStart_ = false;
    pendingBase_ = it->frame;
    pendingFrames_ = pendingPos_ = 0;
    return true;
}

bool Decoder::seek(std::int64_t frame)
{
    if (frame < 0 || (length_ >= 0 && frame > length_))
        return false;
    if (frame == nextFrame() && !ended())
        return true;
    if (!seekable_)
        return false;
    seekTarget_ = frame;
    pendingFrames_ = pendingPos_ = 0;
    const AVStream* stream = fmt_->streams[streamIndex_];
    const std::int64_t from = std::max<std::int64_t>(0, frame - kPrerollFrames);
    if (!index_.empty()) {
        if (!seekByIndex(from))
            return false;
        decodeFrame();
        return nextFrame() == frame || (ended() && frame >= nextFrame());
    }
    const std::int64_t ts = startPts_ + av_rescale_q(from, AVRational{1, rate_}, stream->time_base);
    if (from == 0 || av_seek_frame(fmt_, streamIndex_, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        if (!rewind())
            return false;
    } else {
        avcodec_flush_buffers(codec_);
        ended_ = draining_ = false;
        positionKnown_ = fromStart_ = false;
    }
    decodeFrame();
    return nextFrame() == frame || (ended() && frame >= nextFrame());
}

} // namespace kolvarin::audio
