/*
 * Converts the platform's format-block structures to and from their byte layout, field by field in
 * declaration order. Writers append to a fresh vector through a ByteWriter, and some add
 * caller-supplied trailing bytes after the fixed part. Readers compare the block length with the
 * structure's fixed size before walking a ByteReader over it. Private helpers for rectangles,
 * bitmap headers and the start shared by both video headers serve both directions, so a layout
 * change in one helper reaches writers and readers together.
 */
#include "media/core/formatblocks.h"

#include "base/bytereader.h"

namespace kolvarin::media {
namespace {

using Writer = ByteWriter<std::vector<uint8_t>>;

// Signed coordinates are written as the 32-bit pattern of the cast, e.g. -1 becomes 0xFFFFFFFF,
// and GetRect reads them back with I32.
void PutRect(Writer& w, const RECT& r)
{
    w.U32(static_cast<uint32_t>(r.left));
    w.U32(static_cast<uint32_t>(r.top));
    w.U32(static_cast<uint32_t>(r.right));
    w.U32(static_cast<uint32_t>(r.bottom));
}

bool GetRect(ByteReader& r, RECT& out)
{
    return r.I32(out.left) && r.I32(out.top) && r.I32(out.right) && r.I32(out.bottom);
}

// biSize is always written as 40 from BITMAPINFOHEADER::size, whatever the field holds: nine
// 32-bit and two 16-bit fields make those 40 bytes.
void PutBitmapInfo(Writer& w, const BITMAPINFOHEADER& b)
{
    w.U32(static_cast<uint32_t>(BITMAPINFOHEADER::size));
    w.U32(static_cast<uint32_t>(b.biWidth));
    w.U32(static_cast<uint32_t>(b.biHeight));
    w.U16(b.biPlanes);
    w.U16(b.biBitCount);
    w.U32(b.biCompression);
    w.U32(b.biSizeImage);
    w.U32(static_cast<uint32_t>(b.biXPelsPerMeter));
    w.U32(static_cast<uint32_t>(b.biYPelsPerMeter));
    w.U32(b.biClrUsed);
    w.U32(b.biClrImportant);
}

bool GetBitmapInfo(ByteReader& r, BITMAPINFOHEADER& b)
{
    return r.U32(b.biSize) && r.I32(b.biWidth) && r.I32(b.biHeight) && r.U16(b.biPlanes) && r.U16(b.biBitCount) &&
           r.U32(b.biCompression) && r.U32(b.biSizeImage) && r.I32(b.biXPelsPerMeter) && r.I32(b.biYPelsPerMeter) &&
           r.U32(b.biClrUsed) && r.U32(b.biClrImportant);
}

// Both video headers begin with the same 48 bytes (two 16-byte rectangles, two 32-bit rates, a
// 64-bit frame time), so one template serves both.
template <class Header>
void PutVideoStart(Writer& w, const Header& v)
{
    PutRect(w, v.rcSource);
    PutRect(w, v.rcTarget);
    w.U32(v.dwBitRate);
    w.U32(v.dwBitErrorRate);
    w.U64(static_cast<uint64_t>(v.AvgTimePerFrame));
}

template <class Header>
bool GetVideoStart(ByteReader& r, Header& v)
{
    return GetRect(r, v.rcSource) && GetRect(r, v.rcTarget) && r.U32(v.dwBitRate) && r.U32(v.dwBitErrorRate) &&
           r.I64(v.AvgTimePerFrame);
}

// The order must match ReadVideoInfo2: the 48-byte start, six 32-bit words, then the bitmap
// header, 112 bytes in all.
void PutVideoInfo2(Writer& w, const VIDEOINFOHEADER2& v)
{
    PutVideoStart(w, v);
    w.U32(v.dwInterlaceFlags);
    w.U32(v.dwCopyProtectFlags);
    w.U32(v.dwPictAspectRatioX);
    w.U32(v.dwPictAspectRatioY);
    w.U32(v.dwControlFlags);
    w.U32(v.dwReserved2);
    PutBitmapInfo(w, v.bmiHeader);
}

} // namespace

// The reader starts at extra, which is byte 18 of the written structure; skipping 6 lands on byte
// 24, so cbSize must be at least 22, and any other tag gives nothing.
std::optional<GUID> ExtensibleSubFormat(const WAVEFORMATEX& wf)
{
    ByteReader r(wf.extra);
    GUID id;
    if (wf.wFormatTag != WAVE_FORMAT_EXTENSIBLE || !r.Skip(6) || !GetGuid(r, id))
        return std::nullopt;
    return id;
}

// The product is formed in 64 bits so it cannot wrap; 384000 Hz with 8 channels gives 3,072,000
// and passes, 9 channels gives 3,456,000 and fails. bits has only an upper limit.
bool AudioInBounds(uint32_t rate, uint32_t channels, uint32_t bits)
{
    return rate >= 1 && rate <= kMaxAudioRate && channels >= 1 && channels <= kMaxAudioChannels &&
           uint64_t(rate) * channels <= kMaxAudioSamplesPerSecond && bits <= kMaxAudioBits;
}

std::vector<uint8_t> WriteVideoInfo(const VIDEOINFOHEADER& v, std::span<const uint8_t> trailing)
{
    std::vector<uint8_t> out;
    Writer w(out);
    PutVideoStart(w, v);
    PutBitmapInfo(w, v.bmiHeader);
    w.Bytes(trailing.data(), trailing.size());
    return out;
}

std::vector<uint8_t> WriteVideoInfo2(const VIDEOINFOHEADER2& v, std::span<const uint8_t> trailing)
{
    std::vector<uint8_t> out;
    Writer w(out);
    PutVideoInfo2(w, v);
    w.Bytes(trailing.data(), trailing.size());
    return out;
}

// The 112-byte second video header, five 32-bit words with the sequence header length second, then
// the sequence header bytes.
std::vector<uint8_t> WriteMpeg2VideoInfo(const MPEG2VIDEOINFO& v)
{
    std::vector<uint8_t> out;
    Writer w(out);
    PutVideoInfo2(w, v.hdr);
    w.U32(v.dwStartTimeCode);
    w.U32(static_cast<uint32_t>(v.sequenceHeader.size()));
    w.U32(v.dwProfile);
    w.U32(v.dwLevel);
    w.U32(v.dwFlags);
    w.Bytes(v.sequenceHeader.data(), v.sequenceHeader.size());
    // An empty sequence header gets 4 zero bytes, 136 bytes in all; a 2-byte one gets 2 zeros.
    if (v.sequenceHeader.size() < 4) // dwSequenceHeader[1] is part of the structure
        for (size_t i = v.sequenceHeader.size(); i < 4; ++i)
            w.U8(0);
    return out;
}

std::vector<uint8_t> WriteWaveFormat(const WAVEFORMATEX& f)
{
    std::vector<uint8_t> out;
    Writer w(out);
    w.U16(f.wFormatTag);
    w.U16(f.nChannels);
    w.U32(f.nSamplesPerSec);
    w.U32(f.nAvgBytesPerSec);
    w.U16(f.nBlockAlign);
    w.U16(f.wBitsPerSample);
    w.U16(static_cast<uint16_t>(f.extra.size()));
    w.Bytes(f.extra.data(), f.extra.size());
    return out;
}

std::vector<uint8_t> WriteSubtitleInfo(const SUBTITLEINFO& s, std::span<const uint8_t> trailing)
{
    std::vector<uint8_t> out;
    Writer w(out);
    // With trailing bytes the offset becomes 520, pointing just past the fixed part where they are
    // appended; without them the stored dwOffset is kept.
    w.U32(trailing.empty() ? s.dwOffset : static_cast<uint32_t>(SUBTITLEINFO::size));
    for (char c : s.IsoLang)
        w.U8(static_cast<uint8_t>(c));
    // Exactly 256 UTF-16 units are written; names are cut at 255, so a 10-character name is
    // followed by 246 zeros and the last unit is always zero.
    for (size_t i = 0; i < 256; ++i)
        w.U16(i < s.TrackName.size() && i < 255 ? s.TrackName[i] : 0);
    w.Bytes(trailing.data(), trailing.size());
    return out;
}

// 24 bytes: the 16-bit channel count with two zero pad bytes, four 32-bit rates and a zero quality
// word.
std::vector<uint8_t> WriteVorbisFormat(const VORBISFORMAT& v)
{
    std::vector<uint8_t> out;
    Writer w(out);
    w.U16(v.nChannels);
    w.U16(0);
    w.U32(v.nSamplesPerSec);
    w.U32(v.nMinBitsPerSec);
    w.U32(v.nAvgBitsPerSec);
    w.U32(v.nMaxBitsPerSec);
    w.U32(0);
    return out;
}

// 24 bytes: three 32-bit fields, then 12 zero bytes in place of the three header sizes.
std::vector<uint8_t> WriteVorbisFormat2(const VORBISFORMAT2& v)
{
    std::vector<uint8_t> out;
    Writer w(out);
    w.U32(v.Channels);
    w.U32(v.SamplesPerSec);
    w.U32(v.BitsPerSample);
    for (int i = 0; i < 12; ++i)
        w.U8(0);
    return out;
}

std::optional<BITMAPINFOHEADER> ReadBitmapInfoHeader(std::span<const uint8_t> block)
{
    ByteReader r(block);
    BITMAPINFOHEADER b;
    if (block.size() < BITMAPINFOHEADER::size || !GetBitmapInfo(r, b))
        return std::nullopt;
    return b;
}

std::optional<VIDEOINFOHEADER> ReadVideoInfo(std::span<const uint8_t> block)
{
    if (block.size() < VIDEOINFOHEADER::size)
        return std::nullopt;
    ByteReader r(block);
    VIDEOINFOHEADER v;
    if (!GetVideoStart(r, v) || !GetBitmapInfo(r, v.bmiHeader))
        return std::nullopt;
    return v;
}

std::optional<VIDEOINFOHEADER2> ReadVideoInfo2(std::span<const uint8_t> block)
{
    if (block.size() < VIDEOINFOHEADER2::size)
        return std::nullopt;
    ByteReader r(block);
    VIDEOINFOHEADER2 v;
    if (!GetVideoStart(r, v) || !r.U32(v.dwInterlaceFlags) || !r.U32(v.dwCopyProtectFlags) ||
        !r.U32(v.dwPictAspectRatioX) || !r.U32(v.dwPictAspectRatioY) || !r.U32(v.dwControlFlags) ||
        !r.U32(v.dwReserved2) || !GetBitmapInfo(r, v.bmiHeader))
        return std::nullopt;
    return v;
}

std::optional<WAVEFORMATEX> ReadWaveFormat(std::span<const uint8_t> block)
{
    if (block.size() < WAVEFORMATEX::minimumSize)
        return std::nullopt;
    ByteReader r(block);
    WAVEFORMATEX f;
    // These six reads total 16 bytes, which the size check has already guaranteed.
    r.U16(f.wFormatTag);
    r.U16(f.nChannels);
    r.U32(f.nSamplesPerSec);
    r.U32(f.nAvgBytesPerSec);
    r.U16(f.nBlockAlign);
    r.U16(f.wBitsPerSample);
    uint16_t extra = 0;
    // A block of exactly 16 bytes has no cbSize, so extra stays empty; otherwise cbSize must fit
    // in what follows, e.g. an 18-byte block with cbSize 4 returns nothing.
    if (r.U16(extra)) {
        if (extra > r.Remaining())
            return std::nullopt;
        f.extra.resize(extra);
        r.Bytes(f.extra.data(), extra);
    }
    return f;
}

std::optional<SUBTITLEINFO> ReadSubtitleInfo(std::span<const uint8_t> block)
{
    if (block.size() < SUBTITLEINFO::size)
        return std::nullopt;
    ByteReader r(block);
    SUBTITLEINFO s;
    r.U32(s.dwOffset);
    for (char& c : s.IsoLang) {
        uint8_t b = 0;
        r.U8(b);
        c = static_cast<char>(b);
    }
    // Reading stops at the first zero unit; with none, all 256 units are taken. The 520-byte check
    // covers every read.
    for (int i = 0; i < 256; ++i) {
        uint16_t ch = 0;
        r.U16(ch);
        if (ch == 0)
            break;
        s.TrackName.push_back(static_cast<char16_t>(ch));
    }
    return s;
}

std::optional<VORBISFORMAT> ReadVorbisFormat(std::span<const uint8_t> block)
{
    if (block.size() < VORBISFORMAT::size)
        return std::nullopt;
    ByteReader r(block);
    VORBISFORMAT v;
    r.U16(v.nChannels);
    // Skips the two pad bytes after the 16-bit channel count; the trailing quality word is not
    // read.
    r.Skip(2);
    r.U32(v.nSamplesPerSec);
    r.U32(v.nMinBitsPerSec);
    r.U32(v.nAvgBitsPerSec);
    r.U32(v.nMaxBitsPerSec);
    return v;
}

std::optional<VORBISFORMAT2> ReadVorbisFormat2(std::span<const uint8_t> block)
{
    if (block.size() < VORBISFORMAT2::size)
        return std::nullopt;
    ByteReader r(block);
    VORBISFORMAT2 v;
    r.U32(v.Channels);
    r.U32(v.SamplesPerSec);
    r.U32(v.BitsPerSample);
    return v;
}

} // namespace kolvarin::media
