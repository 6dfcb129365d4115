#include "playback/kcaptiontags_p.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/bytereader.h"
#include "core/text/kstrings.h"
#include "playback/kid3v2frames_p.h"
#include "playback/ktaglibfile_p.h"

namespace kolvarin::captiontags {

namespace {

// No block, packet or atom read here is larger than TagLib may read.
constexpr uint64_t kMaxBytes = taglibfile::kMaxBlock;
// The first read: the tags of most files lie within it.
constexpr uint64_t kFirstRead = 4096;

const uint8_t* Data(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

// The first bytes of a file, read in growing steps as a parser asks.
class TFileHead {
public:
    explicit TFileHead(const tagfile::TagFile& file) : file_(file) {}

    // Makes the bytes [0, end) present; false beyond the file or the bound.
    bool Ensure(uint64_t end)
    {
        if (end <= bytes_.size())
            return true;
        const auto size = static_cast<uint64_t>(file_.Size());
        if (end > size || end > kMaxBytes)
            return false;
        const uint64_t want =
            std::min({std::max<uint64_t>(end, std::max<uint64_t>(bytes_.size() * 2, kFirstRead)), size, kMaxBytes});
        bytes_ += file_.ReadAt(static_cast<int64_t>(bytes_.size()), static_cast<size_t>(want - bytes_.size()));
        return end <= bytes_.size();
    }
    // A view that stays valid until the next Ensure.
    std::string_view Bytes(uint64_t offset, uint64_t count) const
    {
        return std::string_view(bytes_).substr(static_cast<size_t>(offset), static_cast<size_t>(count));
    }

private:
    const tagfile::TagFile& file_;
    std::string bytes_;
};

bool StartsWithKey(std::string_view field, std::string_view key)
{
    if (field.size() <= key.size() || field[key.size()] != '=')
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char c = field[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != key[i])
            return false;
    }
    return true;
}

// Another value of a field TagLib joins with the separator.
void AddValue(std::u16string& text, std::string_view value, std::u16string_view separator)
{
    if (!text.empty())
        text += separator;
    text += Utf8ToUtf16(value.substr(0, TKTagLibTag::kMaxFieldLength));
    if (text.size() > TKTagLibTag::kMaxFieldLength)
        text.resize(TKTagLibTag::kMaxFieldLength);
}

// The leading decimal digits, as TagLib takes a track text.
unsigned LeadingNumber(std::string_view text)
{
    unsigned value = 0;
    for (size_t i = 0; i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    return value;
}

// A Vorbis comment: a vendor text and counted "KEY=value" fields, every
// length little-endian.
TFound ParseComment(std::string_view comment, TKTags& basics)
{
    ByteReader r(comment);
    uint32_t length = 0, count = 0;
    if (!r.U32(length) || !r.Skip(length) || !r.U32(count))
        return TFound::Unknown;
    TKTags found;
    bool trackSeen = false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view field;
        if (!r.U32(length) || !r.View(length, field))
            return TFound::Unknown;
        if (StartsWithKey(field, "ARTIST"))
            AddValue(found.Artist, field.substr(7), u" ");
        else if (StartsWithKey(field, "TITLE"))
            AddValue(found.Title, field.substr(6), u" ");
        else if (StartsWithKey(field, "ALBUM"))
            AddValue(found.Album, field.substr(6), u" ");
        else if (!trackSeen && StartsWithKey(field, "TRACKNUMBER")) {
            found.Track = LeadingNumber(field.substr(12));
            trackSeen = true;
        }
    }
    basics = found;
    return TFound::Tag;
}

TFound ReadFlac(TFileHead& head, uint64_t start, TKTags& basics)
{
    if (!head.Ensure(start + 4) || head.Bytes(start, 4) != "fLaC")
        return TFound::Unknown;
    uint64_t pos = start + 4;
    for (int block = 0; block < 1024; ++block) {
        if (!head.Ensure(pos + 4))
            return TFound::Unknown;
        const uint32_t header = Be32(Data(head.Bytes(pos, 4)));
        const uint32_t length = header & 0xFFFFFF;
        if ((header >> 24 & 0x7F) == 4) {
            if (!head.Ensure(pos + 4 + length))
                return TFound::Unknown;
            return ParseComment(head.Bytes(pos + 4, length), basics);
        }
        if (header >> 31)
            return TFound::NoTag;
        pos += 4 + uint64_t{length};
    }
    return TFound::Unknown;
}

// The second packet of the first logical stream of an Ogg file, which holds
// the comment for every codec Ogg carries; the first tells the codec.
TFound ReadOgg(TFileHead& head, TKTags& basics)
{
    std::string packets[2];
    size_t packet = 0;
    uint32_t serial = 0;
    uint64_t pos = 0;
    for (bool first = true; packet < 2; first = false) {
        if (!head.Ensure(pos + 27) || head.Bytes(pos, 4) != "OggS")
            return TFound::Unknown;
        const std::string_view page = head.Bytes(pos, 27);
        const uint32_t pageSerial = Le32(Data(page) + 14);
        const uint8_t segments = static_cast<uint8_t>(page[26]);
        if (!head.Ensure(pos + 27 + segments))
            return TFound::Unknown;
        // A copy: reading on may move the head's bytes.
        const std::string table(head.Bytes(pos + 27, segments));
        uint64_t body = pos + 27 + segments;
        if (first)
            serial = pageSerial;
        for (size_t s = 0; s < table.size() && packet < 2; ++s) {
            const uint8_t lacing = static_cast<uint8_t>(table[s]);
            if (!head.Ensure(body + lacing))
                return TFound::Unknown;
            if (pageSerial == serial) {
                if (packets[packet].size() + lacing > kMaxBytes)
                    return TFound::Unknown;
                packets[packet] += head.Bytes(body, lacing);
                if (lacing < 255)
                    ++packet;
            }
            body += lacing;
        }
        uint64_t pageEnd = pos + 27 + segments;
        for (char lacing : table)
            pageEnd += static_cast<uint8_t>(lacing);
        pos = pageEnd;
    }
    const std::string_view codec = packets[0], comment = packets[1];
    if (codec.starts_with("\x01vorbis") && comment.starts_with("\x03vorbis"))
        return ParseComment(comment.substr(7), basics);
    if (codec.starts_with("OpusHead") && comment.starts_with("OpusTags"))
        return ParseComment(comment.substr(8), basics);
    if (codec.starts_with("Speex   "))
        return ParseComment(comment, basics);
    // FLAC in Ogg: the comment is the metadata block after STREAMINFO.
    if (codec.starts_with("\x7F"
                          "FLAC") &&
        comment.size() >= 4)
        return (comment[0] & 0x7F) == 4 ? ParseComment(comment.substr(4), basics) : TFound::NoTag;
    return TFound::Unknown;
}

// An atom's header at `at` within `size` bytes: its type and its extent.
struct TAtom {
    std::string_view Type;
    uint64_t Body = 0, End = 0;
};

bool ReadAtomHeader(std::string_view header, uint64_t at, uint64_t size, TAtom& atom)
{
    ByteReader r(header);
    uint32_t small = 0;
    uint64_t length = 0;
    if (!r.U32Be(small) || !r.View(4, atom.Type))
        return false;
    length = small;
    if (small == 1 && !r.U64Be(length))
        return false;
    if (small == 0)
        length = size - at;
    if (length < r.Position() || length > size - at)
        return false;
    atom.Body = at + r.Position();
    atom.End = at + length;
    return true;
}

// The child of that type among the atoms of bytes[from, to).
bool FindChild(std::string_view bytes, uint64_t from, uint64_t to, std::string_view type, TAtom& found)
{
    for (uint64_t at = from; at < to;) {
        TAtom atom;
        if (!ReadAtomHeader(bytes.substr(static_cast<size_t>(at), 16), at, to, atom))
            return false;
        if (atom.Type == type) {
            found = atom;
            return true;
        }
        at = atom.End;
    }
    return false;
}

// The values of an item's "data" atoms: text (UTF-8) or the track pair.
void ReadItem(std::string_view bytes, const TAtom& item, TKTags& basics)
{
    const bool artist = item.Type == "\xA9"
                                     "ART";
    const bool title = item.Type == "\xA9"
                                    "nam";
    const bool album = item.Type == "\xA9"
                                    "alb";
    const bool track = item.Type == "trkn";
    for (uint64_t at = item.Body; at < item.End;) {
        TAtom data;
        if (!ReadAtomHeader(bytes.substr(static_cast<size_t>(at), 16), at, item.End, data))
            return;
        at = data.End;
        if (data.Type != "data" || data.End - data.Body < 8)
            continue;
        const std::string_view value =
            bytes.substr(static_cast<size_t>(data.Body + 8), static_cast<size_t>(data.End - data.Body - 8));
        const uint32_t kind = Be32(Data(bytes.substr(static_cast<size_t>(data.Body), 4))) & 0xFFFFFF;
        if ((artist || title || album) && kind == 1)
            AddValue(artist ? basics.Artist : title ? basics.Title : basics.Album, value, u", ");
        else if (track && value.size() >= 4 && basics.Track == 0)
            basics.Track = Be16(Data(value) + 2);
    }
}

TFound ParseMoov(std::string_view moov, TKTags& basics)
{
    TAtom udta, meta, ilst;
    if (!FindChild(moov, 0, moov.size(), "udta", udta) || !FindChild(moov, udta.Body, udta.End, "meta", meta) ||
        meta.End - meta.Body < 4 || !FindChild(moov, meta.Body + 4, meta.End, "ilst", ilst))
        return TFound::NoTag;
    TKTags found;
    for (uint64_t at = ilst.Body; at < ilst.End;) {
        TAtom item;
        if (!ReadAtomHeader(moov.substr(static_cast<size_t>(at), 16), at, ilst.End, item))
            break;
        ReadItem(moov, item, found);
        at = item.End;
    }
    basics = found;
    return TFound::Tag;
}

} // namespace

TFound ReadVorbisCaption(const tagfile::TagFile& file, TKTags& basics)
{
    if (!file.IsOpen())
        return TFound::Unknown;
    TFileHead head(file);
    if (!head.Ensure(4))
        return TFound::Unknown;
    if (head.Bytes(0, 4) == "OggS")
        return ReadOgg(head, basics);
    uint64_t start = 0;
    if (head.Ensure(id3v2::kHeaderSize)) {
        const id3v2::Header id3 = id3v2::ParseHeader(head.Bytes(0, id3v2::kHeaderSize), file.Size());
        if (id3.exists)
            start = static_cast<uint64_t>(id3.tagSize);
    }
    return ReadFlac(head, start, basics);
}

TFound ReadMp4Caption(const tagfile::TagFile& file, TKTags& basics)
{
    if (!file.IsOpen())
        return TFound::Unknown;
    const auto size = static_cast<uint64_t>(file.Size());
    for (uint64_t at = 0; at < size;) {
        TAtom atom;
        const std::string header = file.ReadAt(static_cast<int64_t>(at), 16); // atom.Type views it
        if (!ReadAtomHeader(header, at, size, atom))
            return TFound::Unknown;
        if (atom.Type == "moov") {
            if (atom.End - atom.Body > kMaxBytes)
                return TFound::Unknown;
            const std::string moov =
                file.ReadAt(static_cast<int64_t>(atom.Body), static_cast<size_t>(atom.End - atom.Body));
            return moov.size() == atom.End - atom.Body ? ParseMoov(moov, basics) : TFound::Unknown;
        }
        at = atom.End;
    }
    return TFound::Unknown;
}

} // namespace kolvarin::captiontags
