/*
 * Measures a file's integrated loudness in LUFS and its sample peak by decoding its best audio
 * stream with FFmpeg and feeding every decoded frame to a libebur128 meter. TDecoding owns the
 * FFmpeg objects for one pass, and AddFrame turns each frame into a form libebur128 accepts.
 * Measure drives the read, send and receive loop and finally flushes the decoder. A successful
 * Measure keeps its meter in state_, so AlbumLufs can later gate all kept meters together; a
 * failed or cancelled one leaves state_ empty.
 */
#include "playback/kloudness.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "audio/file_input.h"
#include "core/system/kfiles.h"
#include "core/text/kstrings.h"

namespace kolvarin {

namespace {

constexpr int kMaxChannels = 8;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;

// FFmpeg's interrupt callback: a nonzero return makes blocking reads and probing give up once
// cancel is set.
int Cancelled(void* cancel) { return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0; }

// The speaker of a channel of the layout; none where the layout names none.
AVChannel SpeakerOf(const AVChannelLayout& layout, int index)
{
    // A custom layout lists each channel's speaker, while a native one is a bit mask whose
    // index-th set bit is the speaker. Example: a mask with bits 0, 1 and 3 (front left, front
    // right, low frequency) gives bit 3 for index 2.
    if (layout.order == AV_CHANNEL_ORDER_CUSTOM && layout.u.map && index < layout.nb_channels)
        return layout.u.map[index].id;
    if (layout.order != AV_CHANNEL_ORDER_NATIVE)
        return AV_CHAN_NONE;
    for (int bit = 0, seen = 0; bit < 64; ++bit)
        if (layout.u.mask & (1ULL << bit) && seen++ == index)
            return static_cast<AVChannel>(bit);
    return AV_CHAN_NONE;
}

// What libebur128 weighs each channel as, by FFmpeg's layout: the low
// frequencies are left out, rear and side speakers count as surround.
int ChannelOf(const AVChannelLayout& layout, int index)
{
    switch (SpeakerOf(layout, index)) {
    case AV_CHAN_FRONT_LEFT: return EBUR128_LEFT;
    case AV_CHAN_FRONT_RIGHT: return EBUR128_RIGHT;
    case AV_CHAN_FRONT_CENTER: return EBUR128_CENTER;
    case AV_CHAN_LOW_FREQUENCY:
    case AV_CHAN_LOW_FREQUENCY_2: return EBUR128_UNUSED;
    case AV_CHAN_BACK_LEFT:
    case AV_CHAN_SIDE_LEFT: return EBUR128_LEFT_SURROUND;
    case AV_CHAN_BACK_RIGHT:
    case AV_CHAN_SIDE_RIGHT: return EBUR128_RIGHT_SURROUND;
    // By index, unknown speakers take libebur128's positions: 0 left, 1 right, 2 center, 3 and 4
    // surround. From the sixth channel on they are not counted.
    default: return index < 5 ? index + 1 : EBUR128_UNUSED; // libebur128's own order
    }
}

// The decoder of one file's first audio stream; freed on destruction.
struct TDecoding {
    // Outlives Format, which reads through it.
    audio::FileInput Input;
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    int Stream = -1;

    // Frees in reverse order of creation; each call takes a null pointer, so a partly opened
    // decoder is freed as well.
    ~TDecoding()
    {
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
    }

    // False on any failure, and the destructor frees whatever was created. The interrupt callback
    // reads cancel for as long as Format lives, so cancel must outlive this object.
    bool Open(const std::string& name, const std::atomic<bool>& cancel)
    {
        Format = avformat_alloc_context();
        if (!Format)
            return false;
        Format->interrupt_callback = {&Cancelled, const_cast<std::atomic<bool>*>(&cancel)};
        // On failure the context is freed.
        if (Input.open(Format, name) != 0)
            return false;
        if (avformat_find_stream_info(Format, nullptr) < 0)
            return false;
        const AVCodec* codec = nullptr;
        // The best audio stream and its decoder; Stream later selects its packets.
        Stream = av_find_best_stream(Format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (Stream < 0 || !codec)
            return false;
        Codec = avcodec_alloc_context3(codec);
        Packet = av_packet_alloc();
        Frame = av_frame_alloc();
        if (!Codec || !Packet || !Frame || avcodec_parameters_to_context(Codec, Format->streams[Stream]->codecpar) < 0)
            return false;
        // Decodes without extra decoder threads.
        Codec->thread_count = 1;
        Codec->pkt_timebase = Format->streams[Stream]->time_base;
        if (avcodec_open2(Codec, codec, nullptr) < 0)
            return false;
        // Accepts rates from 1000 to 768000 Hz and 1 to 8 channels; Measure reports anything else
        // as NotDecoded.
        const int channels = Codec->ch_layout.nb_channels;
        return Codec->sample_rate >= kMinRate && Codec->sample_rate <= kMaxRate && channels > 0 &&
               channels <= kMaxChannels;
    }
};

// Relies on the planar formats U8P to DBLP lying next to each other in FFmpeg's enum; S64P stands
// apart.
bool IsPlanar(AVSampleFormat format)
{
    return (format >= AV_SAMPLE_FMT_U8P && format <= AV_SAMPLE_FMT_DBLP) || format == AV_SAMPLE_FMT_S64P;
}

AVSampleFormat PackedOf(AVSampleFormat format)
{
    switch (format) {
    case AV_SAMPLE_FMT_U8P: return AV_SAMPLE_FMT_U8;
    case AV_SAMPLE_FMT_S16P: return AV_SAMPLE_FMT_S16;
    case AV_SAMPLE_FMT_S32P: return AV_SAMPLE_FMT_S32;
    case AV_SAMPLE_FMT_FLTP: return AV_SAMPLE_FMT_FLT;
    case AV_SAMPLE_FMT_DBLP: return AV_SAMPLE_FMT_DBL;
    case AV_SAMPLE_FMT_S64P: return AV_SAMPLE_FMT_S64;
    default: return format;
    }
}

// A frame of samples of type T, planar or interleaved, fed as interleaved floats.
template <typename T, typename F>
bool AddConverted(ebur128_state* state, const AVFrame& frame, int channels, std::vector<float>& buffer, F toFloat)
{
    // Planar frames read one plane per channel from extended_data and are interleaved. The buffer
    // keeps its storage from frame to frame.
    const auto frames = static_cast<size_t>(frame.nb_samples);
    const auto count = static_cast<size_t>(channels);
    buffer.resize(frames * count);
    if (IsPlanar(static_cast<AVSampleFormat>(frame.format))) {
        for (size_t c = 0; c < count; ++c) {
            const T* plane = reinterpret_cast<const T*>(frame.extended_data[c]);
            for (size_t i = 0; i < frames; ++i)
                buffer[i * count + c] = toFloat(plane[i]);
        }
    } else {
        const T* samples = reinterpret_cast<const T*>(frame.data[0]);
        for (size_t i = 0; i < frames * count; ++i)
            buffer[i] = toFloat(samples[i]);
    }
    return ebur128_add_frames_float(state, buffer.data(), frames) == EBUR128_SUCCESS;
}

// Feeds one decoded frame; false when its format is not one the stream
// started with or not one of FFmpeg's usual sample formats.
bool AddFrame(ebur128_state* state, const AVFrame& frame, int rate, int channels, std::vector<float>& buffer)
{
    // The meter was built for the codec's rate and channel count, so a frame that changes either
    // stops the measure.
    if (frame.sample_rate != rate || frame.ch_layout.nb_channels != channels || frame.nb_samples < 0)
        return false;
    const auto frames = static_cast<size_t>(frame.nb_samples);
    const auto format = static_cast<AVSampleFormat>(frame.format);
    switch (format) {
    // Packed S16, S32, float and double go straight to the matching libebur128 call, which reads
    // the channels interleaved.
    case AV_SAMPLE_FMT_S16:
        return ebur128_add_frames_short(state, reinterpret_cast<const short*>(frame.data[0]), frames) ==
               EBUR128_SUCCESS;
    case AV_SAMPLE_FMT_S32:
        return ebur128_add_frames_int(state, reinterpret_cast<const int*>(frame.data[0]), frames) == EBUR128_SUCCESS;
    case AV_SAMPLE_FMT_FLT:
        return ebur128_add_frames_float(state, reinterpret_cast<const float*>(frame.data[0]), frames) ==
               EBUR128_SUCCESS;
    case AV_SAMPLE_FMT_DBL:
        return ebur128_add_frames_double(state, reinterpret_cast<const double*>(frame.data[0]), frames) ==
               EBUR128_SUCCESS;
    default: break;
    }
    // The rest, planar formats above all, as interleaved floats.
    switch (PackedOf(format)) {
    // Unsigned 8-bit samples centre on 128: 0 gives -1.0, 128 gives 0, and 255 gives about 0.992.
    case AV_SAMPLE_FMT_U8:
        return AddConverted<uint8_t>(state, frame, channels, buffer, [](uint8_t v) { return (v - 128) / 128.0f; });
    case AV_SAMPLE_FMT_S16:
        return AddConverted<int16_t>(state, frame, channels, buffer, [](int16_t v) { return v / 32768.0f; });
    // The quotient is computed in double and rounded to float once.
    case AV_SAMPLE_FMT_S32:
        return AddConverted<int32_t>(state, frame, channels, buffer,
                                     [](int32_t v) { return static_cast<float>(v / 2147483648.0); });
    case AV_SAMPLE_FMT_FLT: return AddConverted<float>(state, frame, channels, buffer, [](float v) { return v; });
    case AV_SAMPLE_FMT_DBL:
        return AddConverted<double>(state, frame, channels, buffer, [](double v) { return static_cast<float>(v); });
    // S64 and any other format end the measure as NotDecoded.
    default: return false;
    }
}

} // namespace

// Owns one meter. It cannot be copied, so the meter is destroyed exactly once, and it is held by
// pointer so TKLoudness can be moved.
struct TKLoudness::TState {
    ebur128_state* Meter = nullptr;
    explicit TState(ebur128_state* meter) : Meter(meter) {}
    ~TState() { ebur128_destroy(&Meter); }
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;
};

// Defaulted here, after TState is complete, so the owning pointer can destroy and move it.
TKLoudness::TKLoudness() = default;
TKLoudness::~TKLoudness() = default;
TKLoudness::TKLoudness(TKLoudness&&) noexcept = default;
TKLoudness& TKLoudness::operator=(TKLoudness&&) noexcept = default;

TMeasureFault TKLoudness::Measure(const std::u16string& fileName, const std::atomic<bool>& cancel)
{
    // Dropped first, so a failed measure leaves no meter for AlbumLufs.
    state_.reset();
    if (FileKindOf(fileName) != TFileKind::Regular)
        return TMeasureFault::Missing;
    TDecoding decoding;
    if (!decoding.Open(Utf16ToFileName(fileName), cancel))
        return cancel ? TMeasureFault::Cancelled : TMeasureFault::NotDecoded;
    const int rate = decoding.Codec->sample_rate;
    const int channels = decoding.Codec->ch_layout.nb_channels;
    // Integrated loudness plus a sample peak per channel; no true peak.
    ebur128_state* meter = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                                        EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
    if (!meter)
        return TMeasureFault::NotDecoded;
    auto state = std::make_unique<TState>(meter);
    // Only multichannel streams get speaker weights; a mono stream keeps libebur128's default.
    if (channels > 1)
        for (int c = 0; c < channels; ++c)
            ebur128_set_channel(meter, static_cast<unsigned>(c), ChannelOf(decoding.Codec->ch_layout, c));
    std::vector<float> buffer;
    bool ok = true;
    // Takes every frame the decoder has ready. The first frame that AddFrame rejects sets ok to
    // false and stops both loops.
    const auto drain = [&] {
        while (ok && avcodec_receive_frame(decoding.Codec, decoding.Frame) == 0) {
            ok = AddFrame(meter, *decoding.Frame, rate, channels, buffer);
            av_frame_unref(decoding.Frame);
        }
    };
    // Packets of other streams are skipped, and so is any packet the decoder refuses. The loop
    // ends at the end of the file, on a read error, on cancel, or when ok turns false.
    while (ok && !cancel && av_read_frame(decoding.Format, decoding.Packet) >= 0) {
        if (decoding.Packet->stream_index == decoding.Stream &&
            avcodec_send_packet(decoding.Codec, decoding.Packet) >= 0)
            drain();
        av_packet_unref(decoding.Packet);
    }
    if (cancel)
        return TMeasureFault::Cancelled;
    // A null packet flushes the decoder, so the frames it still holds are measured too.
    avcodec_send_packet(decoding.Codec, nullptr);
    drain();
    if (!ok)
        return TMeasureFault::NotDecoded;
    double lufs = 0;
    // A failing or non-finite loudness, as from a file with no block above the gates, counts as
    // Silent.
    if (ebur128_loudness_global(meter, &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
        return TMeasureFault::Silent;
    double peak = 0;
    // The file's peak is the largest finite channel peak, linear, and 0 when there is none.
    for (int c = 0; c < channels; ++c) {
        double channelPeak = 0;
        if (ebur128_sample_peak(meter, static_cast<unsigned>(c), &channelPeak) == EBUR128_SUCCESS &&
            std::isfinite(channelPeak))
            peak = std::max(peak, channelPeak);
    }
    // Results are stored only on success, so failed files keep no meter.
    state_ = std::move(state);
    lufs_ = lufs;
    peak_ = peak;
    return TMeasureFault::None;
}

// Skips null entries and files without a kept meter. All the meters' blocks are gated together, so
// the result is not an average of the track values. Returns negative infinity when no meter
// remains or the result is not finite.
double TKLoudness::AlbumLufs(std::span<const TKLoudness* const> files)
{
    std::vector<ebur128_state*> states;
    for (const TKLoudness* file : files)
        if (file && file->state_)
            states.push_back(file->state_->Meter);
    double lufs = 0;
    if (states.empty() || ebur128_loudness_global_multiple(states.data(), states.size(), &lufs) != EBUR128_SUCCESS ||
        !std::isfinite(lufs))
        return -std::numeric_limits<double>::infinity();
    return lufs;
}

} // namespace kolvarin
