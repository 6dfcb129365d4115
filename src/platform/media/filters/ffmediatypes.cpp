/*
 * Converts between FFmpeg stream descriptions and the platform's media types, in both directions.
 * MediaTypeOfStream picks a video, audio or subtitle builder by codec type and attaches a
 * CodecParameters copy in pUnk. CodecParametersOfType first looks for that object and copies it
 * back, and only otherwise rebuilds parameters from the subtype, FourCC or wave tag and the format
 * block. VideoOutputType and AudioOutputType describe the uncompressed output of the decoders, and
 * PixelFormatOfType maps the video one back to an FFmpeg pixel format.
 */
#include "media/filters/ffmediatypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "codepage/codepage.h"
#include "ffload/ffload.h"
#include "media/core/uuids.h"

namespace kolvarin::media {
namespace {

// Holds its own copy of a stream's codec parameters and time base, so a media type keeps carrying
// them after the stream and its format context are gone.
class CodecParameters : public ComObject<CodecParameters, ICodecParameters> {
public:
    CodecParameters(const AVCodecParameters* p, AVRational timeBase)
        : params_(avcodec_parameters_alloc()), tb_(timeBase)
    {
        // When the allocation fails, nothing is copied and Parameters returns nullptr.
        if (params_)
            avcodec_parameters_copy(params_.get(), p);
    }
    const AVCodecParameters* Parameters() override { return params_.get(); }
    AVRational TimeBase() override { return tb_; }

private:
    CodecParametersPtr params_;
    AVRational tb_;
};

// Empty span when the parameters carry no extradata or a size of zero or less.
std::span<const uint8_t> Extradata(const AVCodecParameters* p)
{
    if (!p->extradata || p->extradata_size <= 0)
        return {};
    return {p->extradata, static_cast<size_t>(p->extradata_size)};
}

// Empty string when the key is missing or its entry has no value.
std::string Metadata(const AVStream* s, const char* key)
{
    const AVDictionaryEntry* e = av_dict_get(s->metadata, key, nullptr, 0);
    return e && e->value ? e->value : "";
}

// The stream's bit rate; where the container stores none of its own (a
// Matroska file), the statistics tag a muxer may have written ("BPS").
int64_t BitRate(const AVStream* s)
{
    if (s->codecpar->bit_rate > 0)
        return s->codecpar->bit_rate;
    for (const char* key : {"BPS", "BPS-eng"}) {
        const std::string tag = Metadata(s, key);
        char* end = nullptr;
        const long long value = tag.empty() ? 0 : std::strtoll(tag.c_str(), &end, 10);
        // A tag counts only when all of it parses as a positive decimal: "128000" gives 128000,
        // while "128k" stops at 'k' and is skipped; an empty tag leaves end null and is skipped
        // too.
        if (end && *end == '\0' && value > 0)
            return value;
    }
    return 0;
}

// A tag the container stored wins; otherwise the RIFF video table gives one by codec id, except
// that H.264 always gets the 'H264' FourCC whatever the table returns.
uint32_t VideoFourCC(const AVCodecParameters* p)
{
    if (p->codec_tag)
        return p->codec_tag;
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    const uint32_t tag = av_codec_get_tag(tables, p->codec_id);
    if (p->codec_id == AV_CODEC_ID_H264)
        return MakeFourCC('H', '2', '6', '4');
    return tag;
}

// The container's tag is used only when it fits in 16 bits; otherwise the RIFF audio table's tag
// for the codec id is used, which is 0 when the table has none.
uint16_t WaveTag(const AVCodecParameters* p)
{
    if (p->codec_tag && p->codec_tag <= 0xFFFF)
        return static_cast<uint16_t>(p->codec_tag);
    const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
    return static_cast<uint16_t>(av_codec_get_tag(tables, p->codec_id));
}

AMMediaType VideoType(const AVStream* s)
{
    const AVCodecParameters* p = s->codecpar;
    AMMediaType mt;
    mt.majortype = MEDIATYPE_Video;
    mt.bTemporalCompression = true;
    const uint32_t fourcc = VideoFourCC(p);
    REFERENCE_TIME frame = 0;
    // Frame duration in 100 ns units, from the average rate with r_frame_rate as fallback; 0 when
    // neither is a valid fraction. At 30000/1001, av_rescale computes 10000000 * 1001 / 30000,
    // rounded to 333667.
    const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        frame = av_rescale(10000000, rate.den, rate.num);
    // MPEG-2 gets an MPEG2VIDEOINFO whose sequence header is the extradata; every other codec gets
    // a VIDEOINFOHEADER with the extradata appended after it.
    if (p->codec_id == AV_CODEC_ID_MPEG2VIDEO) {
        mt.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
        mt.formattype = FORMAT_MPEG2Video;
        MPEG2VIDEOINFO v;
        v.hdr.AvgTimePerFrame = frame;
        v.hdr.rcSource = v.hdr.rcTarget = {0, 0, p->width, p->height};
        v.hdr.bmiHeader.biWidth = p->width;
        v.hdr.bmiHeader.biHeight = p->height;
        // Clamped into the 32-bit field so a negative or oversized rate cannot wrap.
        v.hdr.dwBitRate = static_cast<uint32_t>(std::clamp<int64_t>(p->bit_rate, 0, UINT32_MAX));
        const auto extra = Extradata(p);
        v.sequenceHeader.assign(extra.begin(), extra.end());
        mt.format = WriteMpeg2VideoInfo(v);
        return mt;
    }
    // MPEG-1 is described by its own subtype and format type; every other codec takes a subtype
    // GUID built from the FourCC.
    mt.subtype = p->codec_id == AV_CODEC_ID_MPEG1VIDEO ? MEDIASUBTYPE_MPEG1Payload : FourCCGuid(fourcc);
    mt.formattype = p->codec_id == AV_CODEC_ID_MPEG1VIDEO ? FORMAT_MPEGVideo : FORMAT_VideoInfo;
    VIDEOINFOHEADER v;
    v.AvgTimePerFrame = frame;
    v.rcSource = v.rcTarget = {0, 0, p->width, p->height};
    v.dwBitRate = static_cast<uint32_t>(std::clamp<int64_t>(p->bit_rate, 0, UINT32_MAX));
    v.bmiHeader.biWidth = p->width;
    v.bmiHeader.biHeight = p->height;
    // 24 when the stream states no bit depth.
    v.bmiHeader.biBitCount = static_cast<uint16_t>(p->bits_per_coded_sample ? p->bits_per_coded_sample : 24);
    v.bmiHeader.biCompression = fourcc;
    mt.format = WriteVideoInfo(v, Extradata(p));
    return mt;
}

AMMediaType AudioType(const AVStream* s, int64_t containerBitRate)
{
    const AVCodecParameters* p = s->codecpar;
    AMMediaType mt;
    mt.majortype = MEDIATYPE_Audio;
    mt.formattype = FORMAT_WaveFormatEx;
    WAVEFORMATEX w;
    w.wFormatTag = WaveTag(p);
    w.nChannels = static_cast<uint16_t>(p->ch_layout.nb_channels);
    w.nSamplesPerSec = static_cast<uint32_t>(p->sample_rate);
    // The stream's own rate, from its codec or its tag, comes first; the caller's container rate
    // is only a fallback. For example, 1411200 bits/s becomes 176400 bytes/s.
    const int64_t bitRate = BitRate(s) > 0 ? BitRate(s) : containerBitRate;
    w.nAvgBytesPerSec = static_cast<uint32_t>(std::clamp<int64_t>(bitRate / 8, 0, UINT32_MAX));
    w.nBlockAlign = static_cast<uint16_t>(p->block_align);
    w.wBitsPerSample = static_cast<uint16_t>(p->bits_per_coded_sample);
    const auto extra = Extradata(p);
    // At most 0xFFFF bytes, the most a 16-bit extra-size field can state.
    w.extra.assign(extra.begin(), extra.begin() + std::min<size_t>(extra.size(), 0xFFFF));
    // AC-3 and DTS get fixed subtypes and wave tags that replace whatever WaveTag found; MP2 gets
    // the MPEG-1 audio subtype but keeps its tag.
    if (p->codec_id == AV_CODEC_ID_AC3) {
        mt.subtype = MEDIASUBTYPE_DOLBY_AC3;
        w.wFormatTag = 0x2000;
    } else if (p->codec_id == AV_CODEC_ID_DTS) {
        mt.subtype = MEDIASUBTYPE_DTS;
        w.wFormatTag = 0x2001;
    } else if (p->codec_id == AV_CODEC_ID_MP2) {
        mt.subtype = MEDIASUBTYPE_MPEG1Audio;
    } else {
        mt.subtype = FourCCGuid(w.wFormatTag);
    }
    mt.format = WriteWaveFormat(w);
    return mt;
}

AMMediaType SubtitleType(const AVStream* s)
{
    const AVCodecParameters* p = s->codecpar;
    AMMediaType mt;
    mt.majortype = MEDIATYPE_Subtitle;
    mt.formattype = FORMAT_SubtitleInfo;
    // SSA and ASS share one subtype, DVD bitmaps get VobSub, and every other subtitle codec is
    // labelled as UTF-8 text.
    switch (p->codec_id) {
    case AV_CODEC_ID_ASS:
    case AV_CODEC_ID_SSA: mt.subtype = MEDIASUBTYPE_ASS; break;
    case AV_CODEC_ID_DVD_SUBTITLE: mt.subtype = MEDIASUBTYPE_VOBSUB; break;
    default: mt.subtype = MEDIASUBTYPE_UTF8; break;
    }
    SUBTITLEINFO info;
    const std::string lang = Metadata(s, "language");
    // Copies up to the first three characters of the language tag as stored, with no check that
    // they form a known code.
    for (size_t i = 0; i < 3 && i < lang.size(); ++i)
        info.IsoLang[i] = lang[i];
    // The title is converted to UTF-16 and cut to 255 code units.
    info.TrackName = codepage::Utf8ToUtf16(Metadata(s, "title")).substr(0, 255);
    mt.format = WriteSubtitleInfo(info, Extradata(p));
    return mt;
}

} // namespace

// Cover pictures, and kinds other than video, audio and subtitle, return the default type
// untouched and with no pUnk.
AMMediaType MediaTypeOfStream(const AVStream* stream, int64_t containerBitRate)
{
    AMMediaType mt;
    switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
            return mt;
        mt = VideoType(stream);
        break;
    case AVMEDIA_TYPE_AUDIO: mt = AudioType(stream, containerBitRate); break;
    case AVMEDIA_TYPE_SUBTITLE: mt = SubtitleType(stream); break;
    default: return mt;
    }
    // Attaching the parameters lets CodecParametersOfType recover the exact codec settings and
    // time base instead of rebuilding them from the format block.
    mt.pUnk = ComPtr<IUnknown>(MakeCom<CodecParameters>(stream->codecpar, stream->time_base).get());
    return mt;
}

// Prefers the ICodecParameters object in pUnk. Otherwise it maps video and WaveFormatEx audio from
// the type's fields. Any other type ends with codec_id NONE and returns nullptr, and the smart
// pointer frees the allocation.
CodecParametersPtr CodecParametersOfType(const AMMediaType& type)
{
    CodecParametersPtr out(avcodec_parameters_alloc());
    if (!out)
        return nullptr;
    if (auto known = QueryAs<ICodecParameters>(type.pUnk.get())) {
        avcodec_parameters_copy(out.get(), known->Parameters());
        return out;
    }
    // FFmpeg readers may read a little past the end of extradata, so the copy is followed by
    // AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes; on allocation failure extradata stays empty.
    auto setExtra = [&](std::span<const uint8_t> bytes) {
        if (bytes.empty())
            return;
        out->extradata = static_cast<uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!out->extradata)
            return;
        std::memcpy(out->extradata, bytes.data(), bytes.size());
        out->extradata_size = static_cast<int>(bytes.size());
    };
    if (type.majortype == MEDIATYPE_Video) {
        out->codec_type = AVMEDIA_TYPE_VIDEO;
        if (type.formattype == FORMAT_VideoInfo || type.formattype == FORMAT_MPEGVideo) {
            auto v = ReadVideoInfo(type.formatBytes());
            if (!v)
                return nullptr;
            out->width = v->bmiHeader.biWidth;
            // A negative height marks a top-down bitmap, so only its magnitude is the picture
            // height.
            out->height = std::abs(v->bmiHeader.biHeight);
            out->codec_tag = v->bmiHeader.biCompression;
            // Codec configuration bytes follow the fixed VIDEOINFOHEADER in the format block.
            setExtra(type.formatBytes().subspan(VIDEOINFOHEADER::size));
        } else if (type.formattype == FORMAT_VideoInfo2 || type.formattype == FORMAT_MPEG2Video) {
            auto v = ReadVideoInfo2(type.formatBytes());
            if (!v)
                return nullptr;
            out->width = v->bmiHeader.biWidth;
            out->height = std::abs(v->bmiHeader.biHeight);
            out->codec_tag = v->bmiHeader.biCompression;
        }
        if (type.subtype == MEDIASUBTYPE_MPEG2_VIDEO)
            out->codec_id = AV_CODEC_ID_MPEG2VIDEO;
        else if (type.subtype == MEDIASUBTYPE_MPEG1Payload || type.subtype == MEDIASUBTYPE_MPEG1Video)
            out->codec_id = AV_CODEC_ID_MPEG1VIDEO;
        else {
            const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
            // Subtypes built from a FourCC hold it in Data1, so the RIFF table is searched with
            // it; 'H264' is mapped by hand when the table knows no such tag.
            out->codec_id = av_codec_get_id(tables, type.subtype.Data1);
            if (out->codec_id == AV_CODEC_ID_NONE && type.subtype.Data1 == MakeFourCC('H', '2', '6', '4'))
                out->codec_id = AV_CODEC_ID_H264;
        }
    } else if (type.majortype == MEDIATYPE_Audio && type.formattype == FORMAT_WaveFormatEx) {
        auto w = ReadWaveFormat(type.formatBytes());
        // Formats outside AudioInBounds are refused before any field is copied.
        if (!w || !AudioInBounds(w->nSamplesPerSec, w->nChannels, w->wBitsPerSample))
            return nullptr;
        out->codec_type = AVMEDIA_TYPE_AUDIO;
        out->sample_rate = static_cast<int>(w->nSamplesPerSec);
        // Only the channel count is known, so FFmpeg's default layout for that count is used.
        av_channel_layout_default(&out->ch_layout, w->nChannels);
        out->block_align = w->nBlockAlign;
        out->bits_per_coded_sample = w->wBitsPerSample;
        // Turns bytes per second back into bits per second.
        out->bit_rate = int64_t(w->nAvgBytesPerSec) * 8;
        setExtra(w->extra);
        if (type.subtype == MEDIASUBTYPE_DOLBY_AC3)
            out->codec_id = AV_CODEC_ID_AC3;
        else if (type.subtype == MEDIASUBTYPE_DTS)
            out->codec_id = AV_CODEC_ID_DTS;
        else if (type.subtype == MEDIASUBTYPE_MPEG1Audio)
            out->codec_id = AV_CODEC_ID_MP2;
        else {
            const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
            out->codec_id = av_codec_get_id(tables, w->wFormatTag);
        }
    }
    if (out->codec_id == AV_CODEC_ID_NONE)
        return nullptr;
    return out;
}

// Nonzero only when the file holds exactly one audio stream and nothing else except attached
// pictures. Audio plus a cover gives the container rate; two audio streams, or any other stream,
// give 0. A negative container rate becomes 0.
int64_t SoundBitRateOfContainer(const AVFormatContext* context)
{
    int sounds = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* s = context->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            ++sounds;
        else if (!(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return 0;
    }
    return sounds == 1 ? std::max<int64_t>(context->bit_rate, 0) : 0;
}

// Empty when no codec parameters can be made for the type.
std::string CodecNameOfType(const AMMediaType& type)
{
    const CodecParametersPtr parameters = CodecParametersOfType(type);
    return parameters ? ffload::CodecName(parameters->codec_id) : std::string();
}

// The pixel format argument is ignored; the type is always I420.
AMMediaType VideoOutputType(int width, int height, AVRational sampleAspect, REFERENCE_TIME avgTimePerFrame,
                            int pixelFormat)
{
    (void)pixelFormat;
    AMMediaType mt;
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_I420;
    mt.formattype = FORMAT_VideoInfo2;
    mt.bFixedSizeSamples = true;
    // I420 has a full luma plane plus two quarter-size chroma planes, 12 bits per pixel, so
    // 1920x1080 needs 3110400 bytes.
    mt.lSampleSize = static_cast<uint32_t>(width * height * 3 / 2);
    VIDEOINFOHEADER2 v;
    v.rcSource = v.rcTarget = {0, 0, width, height};
    v.AvgTimePerFrame = avgTimePerFrame;
    // Picture aspect is the frame size stretched by the sample aspect and reduced by the gcd:
    // 720x576 with 16/15 gives 11520:8640, reduced to 4:3. An invalid sample aspect leaves the
    // plain frame size, and a zero size gives 0:0.
    int64_t ax = width, ay = height;
    if (sampleAspect.num > 0 && sampleAspect.den > 0) {
        ax *= sampleAspect.num;
        ay *= sampleAspect.den;
    }
    const int64_t g = std::gcd(ax, ay);
    v.dwPictAspectRatioX = static_cast<uint32_t>(g ? ax / g : 0);
    v.dwPictAspectRatioY = static_cast<uint32_t>(g ? ay / g : 0);
    v.bmiHeader.biWidth = width;
    v.bmiHeader.biHeight = height;
    v.bmiHeader.biBitCount = 12;
    v.bmiHeader.biCompression = MakeFourCC('I', '4', '2', '0');
    v.bmiHeader.biSizeImage = mt.lSampleSize;
    mt.format = WriteVideoInfo2(v);
    return mt;
}

AMMediaType AudioOutputType(int rate, int channels, int bits, bool isFloat)
{
    AMMediaType mt;
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = isFloat ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM;
    mt.formattype = FORMAT_WaveFormatEx;
    mt.bFixedSizeSamples = true;
    WAVEFORMATEX w;
    w.wFormatTag = isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    w.nChannels = static_cast<uint16_t>(channels);
    w.nSamplesPerSec = static_cast<uint32_t>(rate);
    w.wBitsPerSample = static_cast<uint16_t>(bits);
    // One sample frame across all channels: 2 channels of 32-bit float make 8 bytes, so 48000 Hz
    // is 384000 bytes per second, and lSampleSize is that one frame.
    w.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    w.nAvgBytesPerSec = w.nSamplesPerSec * w.nBlockAlign;
    mt.lSampleSize = w.nBlockAlign;
    mt.format = WriteWaveFormat(w);
    return mt;
}

int PixelFormatOfType(const AMMediaType& type)
{
    // Only the I420 video type maps to a pixel format, planar YUV 4:2:0; every other type gives
    // -1.
    if (type.majortype == MEDIATYPE_Video && type.subtype == MEDIASUBTYPE_I420)
        return AV_PIX_FMT_YUV420P;
    return -1;
}

} // namespace kolvarin::media
