/*
 * Builds the plain-text media report of a file. A media detector opens the file, the first stream
 * supplies the length, and each stream's media type becomes one line: its major type name, then
 * format details. Video details come from the bitmap header and frame time, sound details from the
 * wave format, and any other format from a small name table. The text is built as UTF-8 and
 * converted once at the end; a std::exception anywhere gives a fixed message instead.
 */
#include "video/mediainfo.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "core/settings/kcodecnames.h"
#include "core/text/kstrings.h"
#include "media/core/formatblocks.h"
#include "media/core/mediatype.h"
#include "media/core/uuids.h"
#include "media/filters/mediadet.h"
#include "video/kstreaminfo.h"

namespace kolvarin::video {

namespace {

using namespace media;

// Whole values print without decimals, others with exactly three: 25 gives "25", 29.97 gives
// "29.970".
std::string Number(double value)
{
    char text[64];
    if (value == std::floor(value))
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Linear search; a major type missing from the table reads "Unknown".
std::string MajorTypeName(const GUID& major)
{
    static const std::pair<GUID, const char*> kNames[] = {
        {MEDIATYPE_AnalogAudio, "AnalogAudio"},
        {MEDIATYPE_AnalogVideo, "Analogvideo"},
        {MEDIATYPE_Audio, "Audio"},
        {MEDIATYPE_AUXLine21Data, "AUXLine21Data"},
        {MEDIATYPE_File, "File"},
        {MEDIATYPE_Interleaved, "Interleaved"},
        {MEDIATYPE_LMRT, "LMRT"},
        {MEDIATYPE_Midi, "Midi"},
        {MEDIATYPE_MPEG2_PES, "MPEG2_PES"},
        {MEDIATYPE_ScriptCommand, "ScriptCommand"},
        {MEDIATYPE_Stream, "Stream"},
        {MEDIATYPE_Text, "Text"},
        {MEDIATYPE_Timecode, "Timecode"},
        {MEDIATYPE_URL_STREAM, "URL_STREAM"},
        {MEDIATYPE_Video, "Video"},
    };
    for (const auto& [id, name] : kNames)
        if (id == major)
            return name;
    return "Unknown";
}

std::string OtherFormatName(const GUID& format)
{
    static const std::pair<GUID, const char*> kNames[] = {
        {FORMAT_DvInfo, "DvInfo"},         {FORMAT_MPEGStreams, "MPEGStreams"},     {FORMAT_DolbyAC3, "DolbyAC3"},
        {FORMAT_MPEG2Audio, "MPEG2Audio"}, {FORMAT_DVD_LPCMAudio, "DVD_LPCMAudio"},
    };
    for (const auto& [id, name] : kNames)
        if (id == format)
            return name;
    return "Unknown";
}

std::string VideoText(const BITMAPINFOHEADER& bmi, REFERENCE_TIME timePerFrame, double length)
{
    // AvgTimePerFrame is in 100 ns units, so 400000 gives 10000000 / 400000 = 25 fps; zero means
    // no stated rate and yields 0 rather than a division by zero. With a length of 10.5 s the
    // frame count is 262.5, printed "262.500".
    const double fps = timePerFrame != 0 ? 10000000.0 / static_cast<double>(timePerFrame) : 0;
    char text[512];
    std::snprintf(text, sizeof text, "%d x %d, %d Bits, %s Frames, %s Frames/Sec, %s", bmi.biWidth, bmi.biHeight,
                  bmi.biBitCount, Number(std::round(fps * length * 1000) / 1000).c_str(),
                  Number(std::round(fps * 1000) / 1000).c_str(), VideoCodecName(bmi.biCompression).c_str());
    return text;
}

std::string FormatText(const AMMediaType& type, double length)
{
    // A block reader that returns nothing falls through to the name table below, so a truncated
    // block shows as a format name rather than as garbage numbers.
    const auto block = type.formatBytes();
    if (type.formattype == FORMAT_VideoInfo || type.formattype == FORMAT_MPEGVideo) {
        if (const auto v = ReadVideoInfo(block))
            return VideoText(v->bmiHeader, v->AvgTimePerFrame, length);
    } else if (type.formattype == FORMAT_VideoInfo2 || type.formattype == FORMAT_MPEG2Video) {
        if (const auto v = ReadVideoInfo2(block))
            return VideoText(v->bmiHeader, v->AvgTimePerFrame, length);
    } else if (type.formattype == FORMAT_WaveFormatEx) {
        // Example: 24000 bytes/s gives 24000 * 8 / 1000 = "192" kBit/s, and 44100 Hz gives
        // "44.100" kHz.
        if (const auto w = ReadWaveFormat(block)) {
            const std::string channels = w->nChannels == 1   ? "Mono"
                                         : w->nChannels == 2 ? "Stereo"
                                                             : std::to_string(w->nChannels) + " Channels";
            // A rate the file does not state shows as "-", not as 0.
            const std::string kbits = w->nAvgBytesPerSec ? Number(w->nAvgBytesPerSec * 8 / 1000.0) : "-";
            // The subtype name is handed over as a callback, so AudioCodecName can ask for it
            // without it being built up front.
            return AudioCodecName(w->wFormatTag, [&type] { return AudioSubtypeName(type); }) + ", " + kbits +
                   " kBit/s, " + Number(w->nSamplesPerSec / 1000.0) + " kHz, " + channels;
        }
    }
    return OtherFormatName(type.formattype);
}

std::string LengthText(double seconds)
{
    char text[128];
    // Strictly above a minute: 125.5 s gives "2 min. 5.500 sec.", while exactly 60 s stays "60.000
    // sec.".
    if (seconds > 60) {
        const double minutes = std::floor(seconds / 60);
        std::snprintf(text, sizeof text, "%.0f min. %.3f sec.", minutes, seconds - 60 * minutes);
    } else {
        std::snprintf(text, sizeof text, "%.3f sec.", seconds);
    }
    return text;
}

} // namespace

std::u16string MediaInformationText(const std::u16string& fileName)
{
    try {
        ComPtr<IMediaDet> detector = MakeMediaDet();
        int32_t streams = 0;
        // A missing detector, an unopenable file or an unknown stream count all give the same
        // message.
        if (!detector || Failed(detector->put_Filename(fileName)) || Failed(detector->get_OutputStreams(&streams)))
            return u"Not supported mediafile or codec not found.\r\n";
        std::string text;
        double length = 0;
        // The length is read from stream 0 only and is reused for every stream's frame count
        // below; with no streams there is no length line at all.
        if (streams > 0) {
            detector->put_CurrentStream(0);
            const bool known = Succeeded(detector->get_StreamLength(&length));
            text += "Media length: " + (known ? LengthText(length) : std::string("Unknown")) + "\r\n";
        }
        for (int32_t i = 0; i < streams; ++i) {
            AMMediaType type;
            // A stream whose type cannot be read is skipped without a line, so the line count can
            // be less than the stream count.
            if (Failed(detector->put_CurrentStream(i)) || Failed(detector->get_StreamMediaType(&type)))
                continue;
            text += MajorTypeName(type.majortype) + " format: " + FormatText(type, length) + "\r\n";
            // Releases the format block only after FormatText has read it.
            FreeMediaType(type);
        }
        return Utf8ToUtf16(text);
    } catch (const std::exception&) {
        return u"Can\u00B4t read fileinformation.";
    }
}

} // namespace kolvarin::video
