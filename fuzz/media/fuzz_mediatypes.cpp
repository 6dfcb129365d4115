// A media type made of the input (major, sub and format type picked by the
// first bytes, then a format block of a given length) is described as a
// stream, mapped to codec parameters, and offered to every filter that sizes
// something from a type: the decoders and the DSP filter get one sample of
// the remaining bytes, the audio renderer only the connection (it opens the
// device with its first sample).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "media/core/filterbase.h"
#include "media/core/uuids.h"
#include "media/filters/ffmediatypes.h"
#include "video/dskitdspfilter.h"
#include "video/kstreaminfo.h"

using namespace kolvarin::media;

namespace {

// The major type is data[0] modulo the five entries here, so every byte value picks one.
constexpr GUID kMajors[] = {MEDIATYPE_Video, MEDIATYPE_Audio, MEDIATYPE_Subtitle, MEDIATYPE_Stream, MEDIATYPE_Text};
// Picked by data[1]; FORMAT_None and GUID_NULL let a type carry format bytes under no format type
// at all.
constexpr GUID kFormats[] = {FORMAT_VideoInfo,    FORMAT_VideoInfo2,    FORMAT_MPEG2Video,   FORMAT_MPEGVideo,
                             FORMAT_WaveFormatEx, FORMAT_SubtitleInfo,  FORMAT_VorbisFormat, FORMAT_VorbisFormat2,
                             FORMAT_DolbyAC3,     FORMAT_DVD_LPCMAudio, FORMAT_None,         GUID_NULL};
// The 21 entries take data[2] values 0 to 20; any higher value builds the subtype as a FourCC from
// data[3..6] instead.
constexpr GUID kSubtypes[] = {MEDIASUBTYPE_PCM,
                              MEDIASUBTYPE_IEEE_FLOAT,
                              MEDIASUBTYPE_DOLBY_AC3,
                              MEDIASUBTYPE_DTS,
                              MEDIASUBTYPE_MPEG2_AUDIO,
                              MEDIASUBTYPE_DVD_LPCM_AUDIO,
                              MEDIASUBTYPE_MPEG1Audio,
                              MEDIASUBTYPE_MPEG1Video,
                              MEDIASUBTYPE_MPEG2_VIDEO,
                              MEDIASUBTYPE_RGB24,
                              MEDIASUBTYPE_RGB32,
                              MEDIASUBTYPE_I420,
                              MEDIASUBTYPE_YV12,
                              MEDIASUBTYPE_NV12,
                              MEDIASUBTYPE_H264,
                              MEDIASUBTYPE_AVC1,
                              MEDIASUBTYPE_DVD_SUBPICTURE,
                              MEDIASUBTYPE_UTF8,
                              MEDIASUBTYPE_SSA,
                              MEDIASUBTYPE_ASS,
                              MEDIASUBTYPE_VOBSUB};

// A source whose one output pin offers the fuzzed type.
class TypeSource : public BaseFilter {
public:
    // Keeps its own copy of the type and adds its single output pin, which out then points at.
    explicit TypeSource(const AMMediaType& type) : BaseFilter(GUID_NULL, u"Source"), type_(type)
    {
        out = &AddOutputPin(u"Out");
    }
    // Accepting every type leaves the outcome of a connection to the target's input pin alone.
    HRESULT CheckMediaType(BasePin&, const AMMediaType&) override { return S_OK; }
    // Exactly one type is offered, at position 0; every later position ends the enumeration.
    HRESULT GetMediaType(BasePin&, int position, AMMediaType* type) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *type = type_;
        return S_OK;
    }
    OutputPin* out = nullptr;

private:
    AMMediaType type_;
};

// The byte modulo the table size, e.g. byte 7 over the five majors gives index 2,
// MEDIATYPE_Subtitle.
template <size_t N>
const GUID& Pick(const GUID (&table)[N], uint8_t byte)
{
    return table[byte % N];
}

// A fresh source is connected to the target's first input pin with the type; if that fails nothing
// else runs, otherwise both ends are disconnected at the end.
void Offer(const AMMediaType& type, IBaseFilter* target, const uint8_t* payload, size_t payloadSize, bool deliver)
{
    auto source = MakeCom<TypeSource>(type);
    const auto inputs = PinsOf(target, PINDIR_INPUT);
    if (inputs.empty() || Failed(source->out->Connect(inputs[0].get(), &type)))
        return;
    // Delivery runs only once the target has paused, so the sample arrives at a running filter.
    if (deliver && Succeeded(target->Pause())) {
        // At least one byte is allocated so an empty payload still gets a sample, whose data
        // length is then set to 0.
        const auto size = static_cast<int32_t>(std::max<size_t>(payloadSize, 1));
        auto sample = MakeCom<MediaSample>(size);
        uint8_t* buffer = nullptr;
        if (Succeeded(sample->GetPointer(&buffer)) && payloadSize > 0)
            std::memcpy(buffer, payload, payloadSize);
        sample->SetActualDataLength(static_cast<int32_t>(payloadSize));
        // REFERENCE_TIME counts 100 ns units, so the sample spans 0 to 40 ms.
        const REFERENCE_TIME start = 0, stop = 400000;
        sample->SetTime(&start, &stop);
        // The sample is marked as a sync point, so it counts as a frame a decoder can start from.
        sample->SetSyncPoint(true);
        source->out->Deliver(sample.get());
        source->out->DeliverEndOfStream();
        target->Stop();
    }
    source->out->Disconnect();
    inputs[0]->Disconnect();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bytes 0 to 8: major, format, subtype index, four FourCC bytes, then the format length as two
    // bytes, low byte first.
    constexpr size_t kHeader = 9;
    if (size < kHeader)
        return 0;
    AMMediaType type;
    type.majortype = Pick(kMajors, data[0]);
    type.formattype = Pick(kFormats, data[1]);
    // Past the table: a FourCC subtype from the next four bytes.
    if (data[2] < std::size(kSubtypes))
        type.subtype = kSubtypes[data[2]];
    else
        type.subtype =
            FourCCGuid(uint32_t(data[3]) | uint32_t(data[4]) << 8 | uint32_t(data[5]) << 16 | uint32_t(data[6]) << 24);
    // The little-endian length is capped at what follows the header: with size 20, data[7] 0 and
    // data[8] 1 ask for 256, get 11, and leave the payload empty.
    const size_t formatSize = std::min<size_t>(size - kHeader, size_t(data[7]) | size_t(data[8]) << 8);
    type.format.assign(data + kHeader, data + kHeader + formatSize);
    const uint8_t* payload = data + kHeader + formatSize;
    // Whatever the format block leaves over becomes the one sample's data.
    const size_t payloadSize = size - kHeader - formatSize;

    (void)kolvarin::video::MediaTypeToStreamInfo(type);
    (void)kolvarin::video::GetStreamKind(type.majortype, type.subtype, type.formattype);
    (void)CodecParametersOfType(type);

    // A decoder that cannot be created is skipped.
    for (const CLSID& clsid : {CLSID_FFVideoDecoder, CLSID_FFAudioDecoder})
        if (auto decoder = CreateInstance<IBaseFilter>(clsid))
            Offer(type, decoder.get(), payload, payloadSize, true);
    // The DSP is switched on so the delivered sample runs through its processing.
    kolvarin::video::TDSKitQxDSPFilter dsp;
    dsp.SetDSPEnabled(true);
    Offer(type, dsp.GetFilter().get(), payload, payloadSize, true);
    if (auto renderer = CreateInstance<IBaseFilter>(CLSID_DSoundRender))
        Offer(type, renderer.get(), payload, payloadSize, false);
    return 0;
}
