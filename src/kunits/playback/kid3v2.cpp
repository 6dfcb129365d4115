/*
 * Reads an ID3v2 tag from the start of a file into fixed fields, and writes those fields back
 * while keeping the tag's other frames. Each field has a slot whose index picks its frame ID for
 * version 2.2 or for 2.3/2.4. Read walks the frames, keeps one content per slot and decodes it,
 * with fallbacks for title, artist, album and year, and hands TXXX frames to the ReplayGain
 * reader. SaveToFile renders the edited fields and appends the old frames that no written slot
 * owns. It then either overwrites a small old tag in place or passes the new tag and the old tag's
 * size to ReplaceFile.
 */
#include "playback/kid3v2.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/text/kstrings.h"
#include "playback/kid3v2frames_p.h"
#include "playback/ktagfile_p.h"
#include "playback/ktagtext_p.h"

namespace kolvarin {

using namespace id3v2;

namespace {

// Slots index kFrameIds row for row, so a new slot needs a row at the same position. kTitle
// through kLink are written, kDate only as the 2.4 year, and the rest are only read.
enum Slot {
    kTitle,
    kArtist,
    kAlbum,
    kTrack,
    kYear,
    kGenre,
    kComment,
    kComposer,
    kEncoder,
    kCopyright,
    kLanguage,
    kLink,
    kDate,
    kOriginalArtist,
    kContentGroup,
    kOriginalAlbum,
    kAlbumArtist,
    kSlotCount
};
// The slots the writer fills; the others are only fallbacks of the reader.
constexpr int kWrittenSlots = kLink + 1;

// Frame IDs of versions 2.3/2.4 and of version 2.2.
constexpr std::array<std::array<const char*, 2>, kSlotCount> kFrameIds = {{
    {"TIT2", "TT2"},
    {"TPE1", "TP1"},
    {"TALB", "TAL"},
    {"TRCK", "TRK"},
    {"TYER", "TYE"},
    {"TCON", "TCO"},
    {"COMM", "COM"},
    {"TCOM", "TCM"},
    {"TENC", "TEN"},
    {"TCOP", "TCR"},
    {"TLAN", "TLA"},
    {"WXXX", "WXX"},
    {"TDRC", "TOR"},
    {"TOPE", "TOA"},
    {"TIT1", "TT1"},
    {"TOAL", "TOT"},
    {"TPE2", "TP2"},
}};

// Limit handed to FrameContent when a slot or TXXX frame is read; the comment check in
// AppendKeptFrames uses 1024 instead.
constexpr size_t kContentLimit = 500;
// Bytes read from offset 0 to parse the header; they are then moved into TagBody.
constexpr size_t kHeadBlock = 4096;
// An old tag larger than this is never overwritten in place, and a smaller rewritten tag is padded
// up to this size.
constexpr int64_t kInPlaceLimit = 4096;

// Column 1 holds the three-letter 2.2 IDs; every other version, including 3 for a new tag, uses
// column 0.
const char* FrameId(int slot, uint8_t version) { return kFrameIds[slot][version == 2 ? 1 : 0]; }

// Linear search over all slots; -1 for any ID outside them, such as TXXX.
int SlotOf(const std::string& id, uint8_t version)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (id == FrameId(slot, version))
            return slot;
    return -1;
}

// Where the description starts in a comment or link frame.
size_t DescriptionStart(int slot) { return slot == kComment ? 4 : 1; }

// A frame too short to hold its encoding (and, for a comment, its language) counts as plain, like
// a comment or link without a description.
bool HasEmptyDescription(int slot, std::string_view content)
{
    if (content.size() < DescriptionStart(slot))
        return true;
    std::string_view description, rest;
    uint8_t encoding = static_cast<uint8_t>(content[0]);
    SplitTerminated(encoding, content.substr(DescriptionStart(slot)), description, rest);
    return IsEmptyDescription(encoding, description);
}

// The first content byte is the encoding and the rest is decoded and trimmed. A missing or empty
// frame gives empty text, which lets textOr fall back.
std::u16string TextOf(const std::optional<std::string>& content)
{
    if (!content || content->empty())
        return {};
    return tagtext::TrimWide(DecodeText(static_cast<uint8_t>((*content)[0]), std::string_view(*content).substr(1)));
}

// The text after the description of a comment (language first) or link.
std::u16string DescribedText(int slot, const std::optional<std::string>& content)
{
    if (!content || content->size() < DescriptionStart(slot))
        return {};
    uint8_t encoding = static_cast<uint8_t>((*content)[0]);
    std::string_view description, rest;
    SplitTerminated(encoding, std::string_view(*content).substr(DescriptionStart(slot)), description, rest);
    // A link is always Latin-1, whatever encodes its description.
    std::u16string text = slot == kLink ? AnsiToUtf16(tagtext::UpToNul(rest)) : DecodeText(encoding, rest);
    return tagtext::TrimWide(text);
}

// The number before the first "/", or nothing when it is not one.
std::optional<uint16_t> TrackNumber(std::u16string_view text)
{
    // Example: "7/12" keeps "7" and yields 7. Values must lie in 0 to 65535.
    std::string ansi = Utf16ToAnsi(text.substr(0, text.find(u'/')));
    long long value = 0;
    if (!tagtext::ParseInteger(ansi, 0, 0xFFFF, value))
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

// Encoding byte and text: Latin-1 when that holds the text, else UTF-16
// with a byte-order mark.
std::string EncodedText(std::u16string_view text)
{
    // Encoding byte 0 followed by Latin-1 bytes; otherwise encoding byte 1, the FF FE mark, and
    // each UTF-16 unit written low byte first.
    if (tagtext::IsLatin1Safe(text))
        return std::string(1, '\0').append(Utf16ToAnsi(text));
    std::string bytes("\x01\xFF\xFE", 3);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Writes value big-endian into bytes bytes of bitsPerByte bits each; higher bits are dropped.
// Example: 300 with 7 bits gives 00 00 02 2C (2·128+44), and with 8 bits 00 00 01 2C.
void AppendSize(std::string& out, uint32_t value, int bytes, int bitsPerByte)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (i * bitsPerByte)) & ((1u << bitsPerByte) - 1)));
}

// 2.2 has a 3-byte ID and a 3-byte size. 2.3 and 2.4 have a 4-byte ID, a 4-byte size (synchsafe in
// 2.4) and two zero flag bytes.
std::string FrameBytes(uint8_t version, std::string_view id, std::string_view content)
{
    std::string out(id);
    uint32_t size = static_cast<uint32_t>(content.size());
    if (version == 2) {
        AppendSize(out, size, 3, 8);
    } else {
        AppendSize(out, size, 4, version == 4 ? 7 : 8);
        out.append(2, '\0');
    }
    out.append(content);
    return out;
}

// A TXXX frame: a described text, which keeps the ReplayGain of the file.
void ReadUserText(TagBody& body, const Header& header, const Frame& frame, const std::u16string& fileName,
                  TKReplayGain& gain)
{
    const std::optional<std::string> content = FrameContent(body, header, frame, kContentLimit);
    // Encodings above 3 are not defined by ID3v2, so such frames are skipped.
    if (!content || content->empty() || static_cast<uint8_t>((*content)[0]) > 3)
        return;
    const auto encoding = static_cast<uint8_t>((*content)[0]);
    std::string_view description, value;
    // The description, ended by the encoding's terminator, is the ReplayGain key and the rest is
    // its value; both go to TakeGainItem as UTF-8.
    SplitTerminated(encoding, std::string_view(*content).substr(1), description, value);
    TakeGainItem(gain, Utf16ToUtf8(DecodeText(encoding, description)), Utf16ToUtf8(DecodeText(encoding, value)),
                 TGainKeys::ReplayGain, fileName);
}

// The parsed header together with the bytes read to parse it.
struct OldTag {
    Header header;
    std::string head;
};

// Gives nothing only when the file did not open; a short or tagless file still gives an OldTag,
// which callers check.
std::optional<OldTag> ReadOldTag(const tagfile::TagFile& file)
{
    if (!file.IsOpen())
        return std::nullopt;
    OldTag old;
    old.head = file.ReadAt(0, kHeadBlock);
    old.header = ParseHeader(old.head, file.Size());
    return old;
}

// A tag whose size is known. The size is 0 when the tag overruns the file, and such a tag is
// neither removed nor overwritten.
bool HasWholeTag(const Header& header) { return header.exists && header.tagSize > 0; }

struct KeptFrames {
    // Starts true and turns false on the first frame whose bytes fall short.
    bool complete = true;
    // Comments and links with a description were kept.
    bool describedComment = false;
    bool describedLink = false;
};

// Appends every frame of the old tag that the writer does not own, byte for
// byte; complete is false when the old tag cannot be read whole.
KeptFrames AppendKeptFrames(const tagfile::TagFile& file, OldTag& old, uint8_t version, std::string& frames)
{
    KeptFrames kept;
    TagBody body(file, old.header, std::move(old.head));
    WalkFrames(body, old.header, [&](const Frame& frame) {
        int slot = SlotOf(frame.id, version);
        // Owned frames are dropped because RenderFrames writes them. In 2.4 TDRC is owned as well,
        // since the year goes there; in 2.3 TDRC is kept and TYER is owned.
        bool owned = (slot >= 0 && slot < kWrittenSlots) || (version == 4 && slot == kDate);
        if (owned && (slot == kComment || slot == kLink)) {
            // Only the plain comment and link are ours; described ones stay.
            std::optional<std::string> content = FrameContent(body, old.header, frame, 1024);
            owned = content && HasEmptyDescription(slot, *content);
            (slot == kComment ? kept.describedComment : kept.describedLink) |= content && !owned;
        }
        if (owned)
            return;
        size_t size = static_cast<size_t>(frame.headerSize + frame.dataSize);
        std::string_view bytes = body.Get(frame.offset, size);
        // A frame whose bytes could not all be read marks the copy incomplete, and SaveToFile then
        // gives up rather than write a cut frame.
        kept.complete = kept.complete && bytes.size() == size;
        // start marks where this frame begins so its flags can be patched. Byte 9 is the second
        // flag byte of a 2.4 frame header, where 0x02 marks unsynchronisation.
        size_t start = frames.size();
        frames.append(bytes);
        // A 2.4 header flag that unsynchronised every frame is not written
        // again, so each kept frame carries it itself.
        if (kept.complete && version == 4 && (old.header.flags & 0x80))
            frames[start + 9] = static_cast<char>(frames[start + 9] | 0x02);
    });
    return kept;
}

} // namespace

// Assigns a default-constructed tag, so every field, gain_ included, returns to its initial value.
void TID3v2::ResetData() { *this = TID3v2(); }

bool TID3v2::ReadFromFile(const std::u16string& fileName) { return Read(tagfile::TagFile(fileName, false), fileName); }

bool TID3v2::ReadFromFile(const std::u16string& fileName, int64_t start, int64_t length)
{
    return Read(tagfile::TagFile(fileName, start, length), fileName);
}

// False only when the file cannot be opened or holds fewer than kHeaderSize bytes; a file without
// a tag still returns true with Exists false.
bool TID3v2::Read(const tagfile::TagFile& file, const std::u16string& fileName)
{
    ResetData();
    std::optional<OldTag> tag = ReadOldTag(file);
    if (!tag || tag->head.size() < kHeaderSize)
        return false;
    const Header& header = tag->header;
    if (!header.exists)
        return true;
    exists_ = true;
    versionId_ = header.version;
    size_ = header.tagSize;
    if (!HasFrames(header))
        return true;

    // One raw content per slot. A later frame of the same slot replaces an earlier one, except
    // under the comment and link rule below.
    std::array<std::optional<std::string>, kSlotCount> slots;
    TagBody body(file, header, std::move(tag->head));
    WalkFrames(body, header, [&](const Frame& frame) {
        // TXXX (TXX in 2.2) carries ReplayGain rather than a slot.
        if (frame.id == (header.version == 2 ? "TXX" : "TXXX")) {
            ReadUserText(body, header, frame, fileName, gain_);
            return;
        }
        int slot = SlotOf(frame.id, header.version);
        if (slot < 0)
            return;
        std::optional<std::string> content = FrameContent(body, header, frame, kContentLimit);
        if (!content || content->empty() || static_cast<uint8_t>((*content)[0]) > 3)
            return;
        // The plain comment (or link) wins over ones that carry a description.
        if ((slot == kComment || slot == kLink) && slots[slot] && HasEmptyDescription(slot, *slots[slot]) &&
            !HasEmptyDescription(slot, *content))
            return;
        slots[slot] = std::move(content);
    });

    // Example: an empty TIT2 with a TIT1 of "Live" gives the title "Live".
    auto textOr = [&](int main, int fallback) {
        std::u16string text = TextOf(slots[main]);
        return text.empty() ? TextOf(slots[fallback]) : text;
    };
    title_ = textOr(kTitle, kContentGroup);
    artist_ = textOr(kArtist, kOriginalArtist);
    album_ = textOr(kAlbum, kOriginalAlbum);
    albumArtist_ = TextOf(slots[kAlbumArtist]);
    trackString_ = TextOf(slots[kTrack]);
    track_ = TrackNumber(trackString_).value_or(0);
    year_ = TextOf(slots[kYear]);
    // Without TYER the first four characters of TDRC serve, so "2004-05-06" gives "2004".
    if (year_.empty())
        year_ = TextOf(slots[kDate]).substr(0, 4);
    genre_ = TextOf(slots[kGenre]);
    // Everything up to the first ")", wherever it stands, is dropped: "(17)Rock" becomes "Rock"
    // and "(17)" alone becomes empty.
    if (size_t close = genre_.find(u')'); close != std::u16string::npos)
        genre_ = tagtext::TrimWide(std::u16string_view(genre_).substr(close + 1));
    comment_ = DescribedText(kComment, slots[kComment]);
    link_ = DescribedText(kLink, slots[kLink]);
    composer_ = TextOf(slots[kComposer]);
    encoder_ = TextOf(slots[kEncoder]);
    copyright_ = TextOf(slots[kCopyright]);
    language_ = TextOf(slots[kLanguage]);
    return true;
}

// Writes only non-empty fields, in a fixed order, with the frame IDs of the given version;
// SaveToFile appends the kept frames after them.
std::string TID3v2::RenderFrames(uint8_t version) const
{
    std::string frames;
    auto add = [&](const char* id, std::string_view content) { frames += FrameBytes(version, id, content); };
    auto addText = [&](int slot, std::u16string_view text) {
        if (!text.empty())
            add(FrameId(slot, version), EncodedText(text));
    };
    addText(kTitle, title_);
    addText(kArtist, artist_);
    addText(kAlbum, album_);
    // Track 0 means no track frame.
    if (track_ != 0) {
        // "7/12" survives a save that keeps track 7.
        bool keepText = TrackNumber(trackString_) == track_;
        addText(kTrack, keepText ? trackString_ : AnsiToUtf16(std::to_string(track_)));
    }
    // Version 2.4 has no TYER: its year is the recording time.
    addText(version == 4 ? kDate : kYear, year_);
    addText(kGenre, genre_);
    // COMM content is the encoding byte, the language "eng", and an empty description ended by one
    // zero byte in Latin-1 or two in UTF-16. The text follows, with its byte-order mark when it is
    // UTF-16.
    if (!comment_.empty()) {
        std::string text = EncodedText(comment_);
        std::string terminator(text[0] == '\x01' ? 2 : 1, '\0');
        add(FrameId(kComment, version), text.substr(0, 1) + "eng" + terminator + text.substr(1));
    }
    addText(kComposer, composer_);
    addText(kEncoder, encoder_);
    addText(kCopyright, copyright_);
    addText(kLanguage, language_);
    // WXXX with encoding 0 and an empty description, followed by the link as Latin-1.
    if (!link_.empty())
        add(FrameId(kLink, version), std::string(2, '\0') + Utf16ToAnsi(link_));
    return frames;
}

// The reading file lives only in the inner block, so it is closed before ReplaceFile runs.
bool TID3v2::SaveToFile(const std::u16string& fileName)
{
    std::string tag;
    Header old;
    {
        tagfile::TagFile file(fileName, false);
        std::optional<OldTag> oldTag = ReadOldTag(file);
        if (!oldTag)
            return false;
        old = oldTag->header;
        // A tag with frames keeps its version, so its kept frames stay valid; otherwise the new
        // tag is 2.3.
        const uint8_t version = HasFrames(old) ? old.version : 3;
        std::string frames = RenderFrames(version);
        if (HasFrames(old)) {
            KeptFrames kept = AppendKeptFrames(file, *oldTag, version, frames);
            // An old tag that cannot be read whole is not saved, since its unread frames would be
            // lost.
            if (!kept.complete)
                return false;
            // An empty plain frame keeps a cleared comment or link from
            // falling back to a described one.
            if (kept.describedComment && comment_.empty())
                frames += FrameBytes(version, FrameId(kComment, version), std::string("\0eng\0", 5));
            if (kept.describedLink && link_.empty())
                frames += FrameBytes(version, FrameId(kLink, version), std::string(2, '\0'));
        }

        // Example: 1500 bytes of frames need 1510. An old 2048-byte tag takes them in place at
        // 2048 bytes, while a file with no tag or with an 8192-byte tag gets a new 4096-byte tag
        // through ReplaceFile.
        const int64_t needed = static_cast<int64_t>(kHeaderSize + frames.size());
        const bool inPlace = HasWholeTag(old) && old.tagSize >= needed && old.tagSize <= kInPlaceLimit;
        const int64_t total = std::max(needed, inPlace ? old.tagSize : kInPlaceLimit);
        // The size field holds 28 bits in four synchsafe bytes, so a body of 2^28 bytes or more
        // cannot be written.
        if (total - static_cast<int64_t>(kHeaderSize) >= (int64_t{1} << 28))
            return false;
        tag = "ID3";
        // The version byte is followed by a zero revision and zero flags. No header flag is set,
        // which is why kept 2.4 frames carry unsynchronisation themselves.
        tag.push_back(static_cast<char>(version));
        tag.append(2, '\0');
        AppendSize(tag, static_cast<uint32_t>(total - kHeaderSize), 4, 7);
        tag += frames;
        // Zero bytes pad the tag up to total.
        tag.resize(static_cast<size_t>(total), '\0');
        // total equals the old tag's size here, so the write covers exactly the old tag and leaves
        // the audio after it untouched.
        if (inPlace) {
            if (!tagfile::MakeWritable(fileName))
                return false;
            tagfile::TagFile out(fileName, true);
            return out.IsOpen() && out.WriteAt(0, tag);
        }
    }
    // The old tag's size, or 0 when there is none or its size is unknown, is passed to ReplaceFile
    // as the count of leading bytes the new tag takes the place of.
    return tagfile::MakeWritable(fileName) && tagfile::ReplaceFile(fileName, tag, HasWholeTag(old) ? old.tagSize : 0);
}

// Passes an empty tag over the old tag's bytes. It also returns false when the tag's size is
// unknown.
bool TID3v2::RemoveFromFile(const std::u16string& fileName)
{
    std::optional<OldTag> old = ReadOldTag(tagfile::TagFile(fileName, false));
    if (!old || !HasWholeTag(old->header))
        return false;
    return tagfile::MakeWritable(fileName) && tagfile::ReplaceFile(fileName, {}, old->header.tagSize);
}

// Each setter trims before storing, so a text of only spaces clears the field and RenderFrames
// then writes no frame for it.
void TID3v2::SetTitle(std::u16string_view text) { title_ = tagtext::TrimWide(text); }
void TID3v2::SetArtist(std::u16string_view text) { artist_ = tagtext::TrimWide(text); }
void TID3v2::SetAlbum(std::u16string_view text) { album_ = tagtext::TrimWide(text); }
void TID3v2::SetYear(std::u16string_view text) { year_ = tagtext::TrimWide(text); }
void TID3v2::SetGenre(std::u16string_view text) { genre_ = tagtext::TrimWide(text); }
void TID3v2::SetComment(std::u16string_view text) { comment_ = tagtext::TrimWide(text); }
void TID3v2::SetComposer(std::u16string_view text) { composer_ = tagtext::TrimWide(text); }
void TID3v2::SetEncoder(std::u16string_view text) { encoder_ = tagtext::TrimWide(text); }
void TID3v2::SetCopyright(std::u16string_view text) { copyright_ = tagtext::TrimWide(text); }
void TID3v2::SetLanguage(std::u16string_view text) { language_ = tagtext::TrimWide(text); }
void TID3v2::SetURL(std::u16string_view text) { link_ = tagtext::TrimWide(text); }

} // namespace kolvarin
