/*
 * Builds the raw bytes of tag formats field by field, so tests hand exact inputs to the readers.
 * BE32, LE32 and Syncsafe supply the size fields of ID3v2 frames and headers, Vorbis comments, Ogg
 * pages, RIFF/IFF chunks and APE items and footers. Each function returns a std::string used as a
 * byte buffer, and the builders nest: TextFrame wraps Frame, and Tag wraps the joined frames.
 */
#include "tagbytes.h"

#include <algorithm>

#include "base/bytereader.h"

namespace tagbytes {

// Most significant byte first; each char cast keeps the low 8 bits of its shift, so 0x01020304
// gives 01 02 03 04.
std::string BE32(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string LE32(uint32_t value)
{
    std::string out;
    kolvarin::ByteWriter(out).U32(value);
    return out;
}

// Seven bits per byte with the high bit always 0, so only the low 28 bits survive: 1000 (0x3E8)
// gives 00 00 07 68.
std::string Syncsafe(uint32_t value)
{
    return {static_cast<char>((value >> 21) & 0x7F), static_cast<char>((value >> 14) & 0x7F),
            static_cast<char>((value >> 7) & 0x7F), static_cast<char>(value & 0x7F)};
}

// Each UTF-16 unit becomes two bytes in the chosen order; the mark is FE FF for big-endian and FF
// FE for little-endian. Surrogate pairs pass through as two separate units.
std::string Utf16(std::u16string_view text, bool bigEndian, bool mark)
{
    std::string out;
    if (mark)
        out = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// Version 2 frames take a 3-byte size (the low three bytes of BE32) and no flag bytes. Version 4
// takes a syncsafe size, and any other version a plain big-endian one, both followed by the two
// flag bytes. The id is copied as given.
std::string Frame(int version, const std::string& id, const std::string& content, uint8_t flags0, uint8_t flags1)
{
    uint32_t size = static_cast<uint32_t>(content.size());
    if (version == 2)
        return id + BE32(size).substr(1) + content;
    return id + (version == 4 ? Syncsafe(size) : BE32(size)) +
           std::string{static_cast<char>(flags0), static_cast<char>(flags1)} + content;
}

std::string TextFrame(int version, const std::string& id, const std::string& text)
{
    // The leading zero is the encoding byte and counts in the frame size, so the text "abc" gives
    // 4 content bytes.
    return Frame(version, id, std::string(1, '\0') + text);
}

std::string Tag(int version, const std::string& frames, size_t padding, uint8_t flags)
{
    // "ID3", the major version, revision 0, the flags, then a syncsafe size of frames plus padding
    // that leaves out these 10 header bytes.
    return std::string("ID3") + static_cast<char>(version) + '\0' + static_cast<char>(flags) +
           Syncsafe(static_cast<uint32_t>(frames.size() + padding)) + frames + std::string(padding, '\0');
}

std::string VorbisComment(const std::vector<std::string>& fields, const std::string& vendor)
{
    // Vendor length and vendor, the field count, then each field with its own length; no framing
    // byte follows.
    std::string out = LE32(static_cast<uint32_t>(vendor.size())) + vendor + LE32(static_cast<uint32_t>(fields.size()));
    for (const std::string& field : fields)
        out += LE32(static_cast<uint32_t>(field.size())) + field;
    return out;
}

// Each packet starts its own page, and a page holds at most 255 lacing values, so a packet of
// 65025 bytes or more continues on pages flagged 1. A run of exactly 255 always asks for one more
// value: a 510-byte packet laces as 255, 255, 0, and an empty packet gives one page with a single
// 0.
std::string OggPages(const std::vector<std::string>& packets, uint32_t serial)
{
    std::string out;
    uint32_t sequence = 0;
    for (const std::string& packet : packets) {
        // Lacing values: 255 for each full run, then the rest (0 when none).
        size_t left = packet.size(), at = 0;
        bool first = true;
        for (bool more = true; more;) {
            std::string lacing;
            size_t body = 0;
            while (lacing.size() < 255 && more) {
                const size_t run = std::min<size_t>(left, 255);
                lacing += static_cast<char>(run);
                body += run;
                left -= run;
                more = run == 255;
            }
            out += "OggS";
            out += '\0';
            out += static_cast<char>(first ? 0 : 1); // continued packet
            out += std::string(8, '\0'); // granule position
            // The page sequence counts from 0 across all packets; the last word is the checksum,
            // left 0.
            out += LE32(serial) + LE32(sequence++) + LE32(0);
            out += static_cast<char>(lacing.size());
            out += lacing + packet.substr(at, body);
            at += body;
            first = false;
        }
    }
    return out;
}

std::string Chunk(const std::string& id, const std::string& body, bool bigEndian)
{
    const auto size = static_cast<uint32_t>(body.size());
    // The size counts only the body; an odd body gets one pad byte, so a 4-byte id with a 5-byte
    // body gives 4 + 4 + 5 + 1 = 14 bytes.
    return id + (bigEndian ? BE32(size) : LE32(size)) + body + std::string(body.size() % 2, '\0');
}

std::string Audio(size_t size)
{
    // Four fixed bytes, then i × 7 mod 251 for each later position, so a size under 4 still gives
    // those 4 bytes.
    std::string out("\xFF\xFB\x90\x00", 4);
    for (size_t i = 4; i < size; ++i)
        out.push_back(static_cast<char>(i * 7 % 251));
    return out;
}

std::string ID3v1Record(const std::string& title, const std::string& artist, const std::string& comment,
                        uint8_t byte125, uint8_t byte126, uint8_t genre)
{
    // Fields start at offsets 3, 33 and 97 and the bytes between stay zero. Each replace
    // overwrites exactly as many bytes as its text holds, and bytes 125 to 127 are set last, after
    // the comment.
    std::string record(128, '\0');
    record.replace(0, 3, "TAG");
    record.replace(3, title.size(), title);
    record.replace(33, artist.size(), artist);
    record.replace(97, comment.size(), comment);
    record[125] = static_cast<char>(byte125);
    record[126] = static_cast<char>(byte126);
    record[127] = static_cast<char>(genre);
    return record;
}

std::string ApeItem(const std::string& key, const std::string& value)
{
    // Value size, a flags word of 0, the key with its terminating zero, then the value with none.
    return LE32(static_cast<uint32_t>(value.size())) + LE32(0) + key + '\0' + value;
}

std::string ApeTag(uint32_t version, const std::string& items, uint32_t count)
{
    // Only a footer: its size counts the items plus the 32 footer bytes, count is taken as given
    // rather than from the items, and flags and the 8 reserved bytes are 0.
    return items + "APETAGEX" + LE32(version) + LE32(static_cast<uint32_t>(items.size() + 32)) + LE32(count) + LE32(0) +
           std::string(8, '\0');
}

std::u16string Name(const std::filesystem::path& path) { return path.u16string(); }

} // namespace tagbytes
