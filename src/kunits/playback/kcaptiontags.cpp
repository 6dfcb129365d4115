#include "playback/kcaptiontags_p.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/bytereader.h"
#include "core/text/kstrings.h"
#include "playback/kid3v2frames_p.h"
#include "playback/ktaglibfile_p.h"
#include "playback/ktaglibtag.h"

namespace kolvarin::captiontags {

namespace {

// No block or atom read here is larger than TagLib may read.
constexpr uint64_t kMaxBytes = taglibfile::kMaxBlock;
// What a wanted field's value may take: every text the tags keep is cut to
// kMaxFieldLength UTF-16 units, which UTF-8 says in at most three bytes each.
constexpr size_t kMaxValueBytes = 3 * TKTagLibTag::kMaxFieldLength;
// Enough of a field to see whether its key is wanted.
constexpr size_t kKeyPeek = 32;

const uint8_t* Data(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

bool StartsWithKey(std::string_view field, std::string_view key)
{
    if (field.size() < key.size())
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

bool SameKey(std::string_view field, std::string_view key)
{
    return field.size() == key.size() && StartsWithKey(field, key);
}

// Another value of a field TagLib joins with the separator.
void AddValue(std::u16string& text, std::string_view value, std::u16string_view separator)
{
    if (!text.empty())
        text += separator;
    text += Utf8ToUtf16(value.substr(0, kMaxValueBytes));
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

// A run of bytes of the file: a FLAC metadata block.
class TFileRange {
public:
    TFileRange(tagfile::ReadWindow& file, uint64_t start, uint64_t end) : file_(file), pos_(start), end_(end) {}
    bool Read(size_t count, std::string& out)
    {
        if (count > end_ - pos_)
            return false;
        const std::string_view bytes = file_.At(pos_, count);
        if (bytes.size() != count)
            return false;
        out.append(bytes);
        pos_ += count;
        return true;
    }
    bool Skip(uint64_t count)
    {
        if (count > end_ - pos_)
            return false;
        pos_ += count;
        return true;
    }

private:
    tagfile::ReadWindow& file_;
    uint64_t pos_, end_;
};

// The packets of the first logical stream of an Ogg file, read or passed
// over page by page without putting a packet together.
class TOggPackets {
public:
    explicit TOggPackets(tagfile::ReadWindow& file) : file_(file) {}

    // Reads count bytes of the current packet; false when the packet ends
    // first, the pages break off or the bound of pages is reached.
    bool Read(size_t count, std::string& out)
    {
        while (count > 0) {
            if (left_ == 0 && !MoreOfPacket())
                return false;
            const size_t take = static_cast<size_t>(std::min<uint64_t>(count, left_));
            const std::string_view bytes = file_.At(at_, take);
            if (bytes.size() != take)
                return false;
            out.append(bytes);
            at_ += take;
            left_ -= take;
            count -= take;
        }
        return true;
    }
    bool Skip(uint64_t count)
    {
        while (count > 0) {
            if (left_ == 0 && !MoreOfPacket())
                return false;
            const uint64_t take = std::min<uint64_t>(count, left_);
            at_ += take;
            left_ -= take;
            count -= take;
        }
        return true;
    }
    // Passes over the rest of the current packet to the next one (the first
    // call starts the first); false when there is none.
    bool NextPacket()
    {
        if (started_)
            while (!last_)
                if (!NextSegment())
                    return false;
        started_ = true;
        return NextSegment();
    }

private:
    bool MoreOfPacket() { return !last_ && NextSegment(); }
    // Moves to the stream's next segment; false at a page that is not one,
    // or at the bound.
    bool NextSegment()
    {
        while (segment_ >= lacing_.size())
            if (!NextPage())
                return false;
        const auto size = static_cast<uint8_t>(lacing_[segment_++]);
        at_ = body_;
        body_ += size;
        left_ = size;
        last_ = size < 255;
        return true;
    }
    bool NextPage()
    {
        for (;;) {
            if (++pages_ > kMaxPages)
                return false;
            const std::string_view header = file_.At(next_, 27);
            if (header.size() != 27 || header.substr(0, 4) != "OggS")
                return false;
            const uint32_t serial = Le32(Data(header) + 14);
            const auto segments = static_cast<uint8_t>(header[26]);
            if (pages_ == 1)
                serial_ = serial;
            lacing_ = file_.At(next_ + 27, segments);
            if (lacing_.size() != segments)
                return false;
            body_ = next_ + 27 + segments;
            next_ = body_;
            for (char lacing : lacing_)
                next_ += static_cast<uint8_t>(lacing);
            segment_ = 0;
            if (serial == serial_)
                return true;
        }
    }

    tagfile::ReadWindow& file_;
    uint64_t next_ = 0; // the next page's offset
    uint64_t body_ = 0; // the next segment's offset
    uint64_t at_ = 0; // the next byte of the current segment
    uint64_t left_ = 0; // its bytes still to come
    std::string lacing_;
    size_t segment_ = 0;
    size_t pages_ = 0;
    uint32_t serial_ = 0;
    bool last_ = false; // the current segment ends its packet
    bool started_ = false;
};

template <class Source>
bool ReadU32(Source& in, uint32_t& value)
{
    std::string bytes;
    if (!in.Read(4, bytes))
        return false;
    value = Le32(Data(bytes));
    return true;
}

bool WantedKey(std::string_view key)
{
    return SameKey(key, "ARTIST") || SameKey(key, "TITLE") || SameKey(key, "ALBUM") || SameKey(key, "ALBUMARTIST") ||
           SameKey(key, "TRACKNUMBER") || StartsWithKey(key, "REPLAYGAIN_") || StartsWithKey(key, "R128_");
}

// A Vorbis comment: a vendor text and counted "KEY=value" fields, every
// length little-endian. Damage or a bound after the field count ends the
// walk with what was read.
template <class Source>
TFound ParseComment(Source& in, const std::u16string& fileName, TGainKeys gainKeys, TKTags& basics)
{
    uint32_t length = 0, count = 0;
    if (!ReadU32(in, length) || !in.Skip(length) || !ReadU32(in, count))
        return TFound::Unknown;
    TKTags found;
    bool trackSeen = false;
    for (uint32_t i = 0; i < count && i < kMaxFields; ++i) {
        std::string field;
        if (!ReadU32(in, length))
            break;
        const size_t peek = std::min<size_t>(kKeyPeek, length);
        if (!in.Read(peek, field))
            break;
        const size_t equals = field.find('=');
        // A copy: reading the value on may move the field's bytes.
        const std::string key = field.substr(0, equals);
        if (equals == std::string::npos || !WantedKey(key)) {
            if (!in.Skip(length - peek))
                break;
            continue;
        }
        const size_t rest = length - peek, kept = std::min(rest, kMaxValueBytes);
        if (!in.Read(kept, field) || !in.Skip(rest - kept))
            break;
        const std::string_view value = std::string_view(field).substr(equals + 1);
        if (SameKey(key, "ARTIST"))
            AddValue(found.Artist, value, u" ");
        else if (SameKey(key, "TITLE"))
            AddValue(found.Title, value, u" ");
        else if (SameKey(key, "ALBUM"))
            AddValue(found.Album, value, u" ");
        else if (SameKey(key, "ALBUMARTIST"))
            AddValue(found.AlbumArtist, value, u" ");
        else if (SameKey(key, "TRACKNUMBER")) {
            if (!trackSeen)
                found.Track = static_cast<int>(LeadingNumber(value));
            trackSeen = true;
        } else {
            TakeGainItem(found.Gain, key, value, gainKeys, fileName);
        }
    }
    basics = found;
    return TFound::Tag;
}

TFound ReadFlac(tagfile::ReadWindow& file, uint64_t start, const std::u16string& fileName, TKTags& basics)
{
    if (file.At(start, 4) != "fLaC")
        return TFound::Unknown;
    uint64_t pos = start + 4;
    for (int block = 0; block < 1024; ++block) {
        const std::string_view bytes = file.At(pos, 4);
        if (bytes.size() != 4)
            return TFound::Unknown;
        const uint32_t header = Be32(Data(bytes));
        const uint32_t length = header & 0xFFFFFF;
        if ((header >> 24 & 0x7F) == 4) {
            if (pos + 4 + length > file.Size())
                return TFound::Unknown;
            TFileRange comment(file, pos + 4, pos + 4 + length);
            return ParseComment(comment, fileName, TGainKeys::ReplayGain, basics);
        }
        if (header >> 31)
            return TFound::NoTag;
        pos += 4 + uint64_t{length};
    }
    return TFound::Unknown;
}

// The second packet of the first logical stream of an Ogg file holds the
// comment for every codec Ogg carries; the first tells the codec.
TFound ReadOgg(tagfile::ReadWindow& file, const std::u16string& fileName, TKTags& basics)
{
    TOggPackets packets(file);
    std::string codec, magic;
    if (!packets.NextPacket() || !packets.Read(8, codec) || !packets.NextPacket())
        return TFound::Unknown;
    if (codec.starts_with("\x01vorbis"))
        return packets.Read(7, magic) && magic == "\x03vorbis"
                   ? ParseComment(packets, fileName, TGainKeys::ReplayGain, basics)
                   : TFound::Unknown;
    if (codec.starts_with("OpusHead"))
        return packets.Read(8, magic) && magic == "OpusTags"
                   ? ParseComment(packets, fileName, TGainKeys::OpusR128, basics)
                   : TFound::Unknown;
    if (codec.starts_with("Speex   "))
        return ParseComment(packets, fileName, TGainKeys::ReplayGain, basics);
    // FLAC in Ogg: the comment is the metadata block after STREAMINFO.
    if (codec.starts_with("\x7F"
                          "FLAC")) {
        if (!packets.Read(4, magic))
            return TFound::Unknown;
        return (magic[0] & 0x7F) == 4 ? ParseComment(packets, fileName, TGainKeys::ReplayGain, basics) : TFound::NoTag;
    }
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

// The body of an atom that starts with version and flags: a freeform
// item's "mean" and "name".
std::string_view FullAtomText(std::string_view bytes, const TAtom& atom)
{
    if (atom.End - atom.Body < 4)
        return {};
    return bytes.substr(static_cast<size_t>(atom.Body + 4), static_cast<size_t>(atom.End - atom.Body - 4));
}

// A freeform item ("----"): ReplayGain is kept as iTunes' own text items.
void ReadFreeform(std::string_view bytes, const TAtom& item, const std::u16string& fileName, TKTags& basics)
{
    std::string_view mean, name, value;
    for (uint64_t at = item.Body; at < item.End;) {
        TAtom child;
        if (!ReadAtomHeader(bytes.substr(static_cast<size_t>(at), 16), at, item.End, child))
            return;
        at = child.End;
        if (child.Type == "mean")
            mean = FullAtomText(bytes, child);
        else if (child.Type == "name")
            name = FullAtomText(bytes, child);
        else if (child.Type == "data" && value.empty() && child.End - child.Body >= 8 &&
                 (Be32(Data(bytes.substr(static_cast<size_t>(child.Body), 4))) & 0xFFFFFF) == 1)
            value = bytes.substr(static_cast<size_t>(child.Body + 8), static_cast<size_t>(child.End - child.Body - 8));
    }
    if (mean == "com.apple.iTunes")
        TakeGainItem(basics.Gain, name, value, TGainKeys::ReplayGain, fileName);
}

// The values of an item's "data" atoms: text (UTF-8) or the track pair.
void ReadItem(std::string_view bytes, const TAtom& item, const std::u16string& fileName, TKTags& basics)
{
    if (item.Type == "----") {
        ReadFreeform(bytes, item, fileName, basics);
        return;
    }
    const bool artist = item.Type == "\xA9"
                                     "ART";
    const bool title = item.Type == "\xA9"
                                    "nam";
    const bool album = item.Type == "\xA9"
                                    "alb";
    const bool albumArtist = item.Type == "aART";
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
        if ((artist || title || album || albumArtist) && kind == 1)
            AddValue(artist  ? basics.Artist
                     : title ? basics.Title
                     : album ? basics.Album
                             : basics.AlbumArtist,
                     value, u", ");
        else if (track && value.size() >= 4 && basics.Track == 0)
            basics.Track = Be16(Data(value) + 2);
    }
}

TFound ParseMoov(std::string_view moov, const std::u16string& fileName, TKTags& basics)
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
        ReadItem(moov, item, fileName, found);
        at = item.End;
    }
    basics = found;
    return TFound::Tag;
}

} // namespace

TFound ReadVorbisCaption(const tagfile::TagFile& file, const std::u16string& fileName, TKTags& basics)
{
    if (!file.IsOpen())
        return TFound::Unknown;
    tagfile::ReadWindow window(file);
    if (window.At(0, 4) == "OggS")
        return ReadOgg(window, fileName, basics);
    uint64_t start = 0;
    const std::string_view head = window.At(0, id3v2::kHeaderSize);
    if (head.size() == id3v2::kHeaderSize) {
        const id3v2::Header id3 = id3v2::ParseHeader(head, file.Size());
        if (id3.exists)
            start = static_cast<uint64_t>(id3.tagSize);
    }
    return ReadFlac(window, start, fileName, basics);
}

TFound ReadMp4Caption(const tagfile::TagFile& file, const std::u16string& fileName, TKTags& basics)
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
            return moov.size() == atom.End - atom.Body ? ParseMoov(moov, fileName, basics) : TFound::Unknown;
        }
        at = atom.End;
    }
    return TFound::Unknown;
}

} // namespace kolvarin::captiontags
