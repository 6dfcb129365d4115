/*
 * Recovers a cue sheet stored inside a FLAC, WavPack or Monkey's Audio file and parses it with the
 * same parser that cue files use. A tag holding sheet text is tried first. For a FLAC file without
 * one, the binary CUESHEET metadata block is read directly and rewritten as minimal sheet text of
 * TRACK and INDEX 01 lines. The parsed tracks are then bound to the file itself, each ending where
 * a later track starts.
 */
#include "playback/kembeddedcue.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <cstdio>
#include <fstream>

#include "core/settings/ksystemtypes.h"
#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"
#include "playback/ktaglibfile_p.h"

namespace kolvarin {

namespace {

// Metadata blocks looked at before the audio: real files have a handful.
constexpr int kMostBlocks = 1024;
// A CUESHEET block of 100 tracks of 100 indexes is below this.
constexpr uint32_t kMostCueBlock = 396 + 100 * (36 + 100 * 12);

// Reads the given number of bytes at position at as a big-endian number, and callers check the
// range first; for example, the bytes 00 01 02 give 258.
uint64_t be(const std::string& b, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::u16string framesText(int64_t frames)
{
    char text[32];
    // Frames become minutes, seconds and frames: with F frames per second, 125F+5 frames print as
    // 2:05:05.
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(frames / kCueFramesPerSecond / 60),
                  static_cast<long long>(frames / kCueFramesPerSecond % 60),
                  static_cast<long long>(frames % kCueFramesPerSecond));
    return Utf8ToUtf16(text);
}

// The CUESHEET metadata block of a FLAC file, written out as a sheet's
// text so that one reader checks it; empty when there is none.
std::u16string flacCueSheetBlock(const std::u16string& fileName)
{
    std::ifstream in(Utf16ToFileName(fileName), std::ios::binary);
    std::string head(4, '\0');
    if (!in.read(head.data(), 4) || head != "fLaC")
        return {};
    uint64_t rate = 0;
    for (int n = 0; n < kMostBlocks; ++n) {
        std::string header(4, '\0');
        if (!in.read(header.data(), 4))
            return {};
        // In a FLAC metadata block header, the top bit marks the last block, the low seven bits
        // give the type, and the next three bytes give the length.
        const int type = static_cast<unsigned char>(header[0]) & 0x7F;
        const auto length = static_cast<uint32_t>(be(header, 1, 3));
        if (type == 0 && length >= 18) {
            std::string info(18, '\0');
            if (!in.read(info.data(), 18))
                return {};
            // The sample rate is the 20 bits starting at byte 10 of STREAMINFO. Until it is known,
            // a CUESHEET block fails the rate check and is skipped.
            rate = be(info, 10, 3) >> 4;
            in.seekg(length - 18, std::ios::cur);
        } else if (type == 5 && rate > 0 && length >= 396 && length <= kMostCueBlock) {
            std::string block(length, '\0');
            if (!in.read(block.data(), length))
                return {};
            std::u16string text = u"FILE embedded WAVE\n";
            // Track records start after the 396-byte fixed part of the block, whose last byte is
            // the track count.
            size_t at = 396;
            const int tracks = static_cast<unsigned char>(block[395]);
            for (int t = 0; t < tracks && at + 36 <= block.size(); ++t) {
                const uint64_t offset = be(block, at, 8);
                const int number = static_cast<unsigned char>(block[at + 8]);
                // A clear top bit in this flag byte means an audio track, and data tracks produce
                // no lines.
                const bool audio = (static_cast<unsigned char>(block[at + 21]) & 0x80) == 0;
                const int indexes = static_cast<unsigned char>(block[at + 35]);
                at += 36;
                for (int i = 0; i < indexes && at + 12 <= block.size(); ++i, at += 12) {
                    // Only index point 1 of a numbered audio track up to kMostCueTracks becomes an
                    // INDEX 01 line. Other indexes are still stepped over by the loop.
                    if (block[at + 8] != 1 || number < 1 || number > kMostCueTracks || !audio)
                        continue;
                    // The track offset plus the index offset gives the sample position; at 44100
                    // Hz, 88200 samples is two seconds and prints as 0:02:00.
                    const uint64_t samples = offset + be(block, at, 8);
                    if (samples > (uint64_t{1} << 40))
                        continue;
                    text += u"TRACK " + Utf8ToUtf16(std::to_string(number)) + u" AUDIO\nINDEX 01 " +
                            framesText(static_cast<int64_t>(samples * kCueFramesPerSecond / rate)) + u"\n";
                }
            }
            return text;
        } else {
            in.seekg(length, std::ios::cur);
        }
        // The last-block flag ends the search once that block is passed, since audio follows it.
        if (header[0] & 0x80)
            return {};
    }
    return {};
}

// A sheet in a tag is taken up to the size of a sheet file; a larger one,
// which no album needs, is none.
std::u16string sheetText(const TagLib::String& text)
{
    // The length limit is checked before conversion, and to8Bit(true) yields UTF-8.
    return text.size() > kMostCueSheetBytes ? std::u16string() : Utf8ToUtf16(text.to8Bit(true));
}

std::u16string apeCueSheet(TagLib::APE::Tag* tag)
{
    if (!tag)
        return {};
    const auto& items = tag->itemListMap();
    const auto it = items.find("CUESHEET");
    return it == items.end() ? std::u16string() : sheetText(it->second.toString());
}

// The sheet text a file's tags carry; empty when none.
std::u16string taggedCueSheet(const std::u16string& fileName)
{
    const std::string path = Utf16ToFileName(fileName);
    const taglibfile::TKTagLibFile file(path, path, false);
    TagLib::File* f = file.File();
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(f)) {
        if (TagLib::Ogg::XiphComment* comment = flac->xiphComment()) {
            const auto& fields = comment->fieldListMap();
            const auto it = fields.find("CUESHEET");
            // Only the first CUESHEET value of the comment is used.
            if (it != fields.end() && !it->second.isEmpty())
                return sheetText(it->second.front());
        }
    } else if (auto* wv = dynamic_cast<TagLib::WavPack::File*>(f)) {
        return apeCueSheet(wv->APETag());
    } else if (auto* ape = dynamic_cast<TagLib::APE::File*>(f)) {
        return apeCueSheet(ape->APETag());
    }
    return {};
}

} // namespace

std::optional<TKCueSheet> ReadEmbeddedCueSheet(const std::u16string& fileName)
{
    const std::u16string ext = WideLowerCase(ExtractFileExtW(fileName));
    const bool flac = ext == u".flac" || ext == u".fla";
    // Other formats are refused by extension alone, before any file is opened.
    if (!flac && ext != u".wv" && ext != u".ape" && ext != u".mac")
        return std::nullopt;
    std::u16string text = taggedCueSheet(fileName);
    if (text.empty() && flac)
        text = flacCueSheetBlock(fileName);
    if (text.empty())
        return std::nullopt;
    TKCueSheet sheet = ParseCueSheet(text);
    // Whatever FILE the sheet names, its tracks are the file's own: each
    // ends where the next starts.
    for (size_t i = 0; i < sheet.Tracks.size(); ++i) {
        TKCueTrack& track = sheet.Tracks[i];
        track.File = fileName;
        // A track ends where the next one starts only when that start is later; otherwise, and for
        // the last track, End is -1. For example, starts 0, 900 and 600 give ends 900, -1 and -1.
        const bool later = i + 1 < sheet.Tracks.size() && sheet.Tracks[i + 1].Start > track.Start;
        track.End = later ? sheet.Tracks[i + 1].Start : -1;
    }
    return sheet;
}

} // namespace kolvarin
