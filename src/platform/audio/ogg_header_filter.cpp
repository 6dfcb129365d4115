#include "audio/ogg_header_filter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/sized_source.h"

namespace kolvarin::audio {
namespace {

constexpr int kHeaderSize = 27;
constexpr std::uint8_t kContinued = 0x01, kFirst = 0x02, kLast = 0x04;
// Pages looked through for the header packets' ends: a 4 GiB packet in full pages.
constexpr std::size_t kMostPages = std::size_t{1} << 17;
// Pages made anew are kept in memory.
constexpr std::size_t kMostMadeBytes = std::size_t{8} << 20;
constexpr std::size_t kMostStreams = 16;

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    return table;
}();

// Taken with the page's own checksum field as zeros.
std::uint32_t pageCrc(std::span<const std::uint8_t> page)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const std::uint8_t byte = i >= 22 && i < 26 ? 0 : page[i];
        crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::int64_t le64(const std::uint8_t* p)
{
    return static_cast<std::int64_t>(le32(p) | std::uint64_t{le32(p + 4)} << 32);
}

void putLe(std::uint8_t* p, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool readAt(ByteSource& source, std::int64_t at, std::uint8_t* buffer, int size)
{
    if (!source.seek(at))
        return false;
    while (size > 0) {
        const int n = source.read(buffer, size);
        if (n <= 0)
            return false;
        buffer += n;
        size -= n;
    }
    return true;
}

enum class Codec { Vorbis, Opus, Flac, Theora };

struct Page {
    std::int64_t offset;
    std::int32_t size; // header and body
    std::uint32_t serial;
    std::uint32_t sequence;
    std::uint8_t flags;
};

// A packet left out, from its first segment to its last (page index, segment).
struct Replaced {
    std::uint32_t serial;
    std::size_t firstPage;
    int firstSegment;
    std::size_t lastPage;
    int lastSegment;
    std::string_view packet; // what stands in its place

    bool onPage(const Page& page, std::size_t index) const
    {
        return page.serial == serial && index >= firstPage && index <= lastPage;
    }
    bool holds(std::size_t index, int segment) const
    {
        const auto at = std::pair(index, segment);
        return at >= std::pair(firstPage, firstSegment) && at <= std::pair(lastPage, lastSegment);
    }
};

struct Stream {
    std::uint32_t serial;
    Codec codec;
    int flacHeaders = 0; // header packets after the first, 0 when the file does not tell
    int packet = 0; // index of the packet in progress
    bool inPacket = false;
    std::int64_t packetSize = 0;
    std::size_t firstPage = 0;
    int firstSegment = 0;
    std::array<std::uint8_t, 8> head{}; // the packet's first bytes
    int headSize = 0;
    bool done = false;

    std::string_view headBytes() const { return {reinterpret_cast<const char*>(head.data()), std::size_t(headSize)}; }
};

using namespace std::string_view_literals;
// An empty vendor and no comments, and Vorbis's framing bit.
constexpr std::string_view kEmptyVorbisComment = "\x03vorbis\0\0\0\0\0\0\0\0\x01"sv;
constexpr std::string_view kEmptyOpusTags = "OpusTags\0\0\0\0\0\0\0\0"sv;
constexpr std::string_view kEmptyTheoraComment = "\x81theora\0\0\0\0\0\0\0\0"sv;
// FLAC metadata blocks: a VORBIS_COMMENT block as above and an empty
// PADDING block, each without and with the flag of the last block.
constexpr std::array kEmptyFlacComment = {"\x04\0\0\x08\0\0\0\0\0\0\0\0"sv, "\x84\0\0\x08\0\0\0\0\0\0\0\0"sv};
constexpr std::array kEmptyFlacPadding = {"\x01\0\0\0"sv, "\x81\0\0\0"sv};

// What stands in for the packet just ended; empty when the decoder needs it.
std::string_view emptyPacketFor(const Stream& stream)
{
    const std::string_view head = stream.headBytes();
    switch (stream.codec) {
    case Codec::Vorbis:
        return stream.packet == 1 && head.starts_with("\x03vorbis") ? kEmptyVorbisComment : std::string_view();
    case Codec::Opus: return stream.packet == 1 && head.starts_with("OpusTags") ? kEmptyOpusTags : std::string_view();
    case Codec::Theora:
        return stream.packet == 1 && head.starts_with("\x81theora") ? kEmptyTheoraComment : std::string_view();
    case Codec::Flac: {
        if (stream.packet == 0 || head.size() < 4)
            return {};
        const int type = stream.head[0] & 0x7F, last = stream.head[0] >> 7;
        if (type == 4)
            return kEmptyFlacComment[last];
        // PADDING to PICTURE; the stream's information is the first packet's.
        return type >= 1 && type <= 6 ? kEmptyFlacPadding[last] : std::string_view();
    }
    }
    return {};
}

// Whether the packet just ended is the last that may be left out.
bool endsHeaders(const Stream& stream)
{
    if (stream.codec != Codec::Flac)
        return stream.packet >= 1;
    // A metadata block flagged last, or an audio frame (0xFF...).
    return stream.packet >= 1 && ((stream.headSize > 0 && (stream.head[0] & 0x80)) ||
                                  (stream.flacHeaders > 0 && stream.packet >= stream.flacHeaders));
}

// The stream a first page begins, when its codec is one whose headers are looked at.
bool identify(std::string_view packet, std::uint32_t serial, Stream& stream)
{
    stream.serial = serial;
    if (packet.starts_with("\x01vorbis"))
        stream.codec = Codec::Vorbis;
    else if (packet.starts_with("OpusHead"))
        stream.codec = Codec::Opus;
    else if (packet.starts_with("\x80theora"))
        stream.codec = Codec::Theora;
    else if (packet.starts_with("\177FLAC") && packet.size() >= 9) {
        stream.codec = Codec::Flac;
        stream.flacHeaders = static_cast<std::uint8_t>(packet[7]) << 8 | static_cast<std::uint8_t>(packet[8]);
    } else
        return false;
    return true;
}

// What the file is made of up to the ends of the header packets, and which of them are left out.
class Scan {
public:
    Scan(ByteSource& source, std::int64_t bound) : source_(source), bound_(bound) {}
    bool run();
    std::vector<Page> pages;
    std::vector<Replaced> replaced;

private:
    bool walk(Stream& stream, const Page& page, const std::uint8_t* lacing, int segments);

    ByteSource& source_;
    std::int64_t bound_;
    std::vector<Stream> streams_;
};

bool Scan::run()
{
    const std::int64_t size = source_.size();
    std::array<std::uint8_t, kHeaderSize + 255> header{};
    bool pastFirstPages = false;
    for (std::int64_t at = 0; at < size;) {
        if (pages.size() >= kMostPages || !readAt(source_, at, header.data(), kHeaderSize) ||
            std::memcmp(header.data(), "OggS", 4) != 0 || header[4] != 0)
            return false;
        const int segments = header[26];
        std::uint8_t* lacing = header.data() + kHeaderSize;
        if (!readAt(source_, at + kHeaderSize, lacing, segments))
            return false;
        int body = 0;
        for (int i = 0; i < segments; ++i)
            body += lacing[i];
        const Page page{at, kHeaderSize + segments + body, le32(&header[14]), le32(&header[18]), header[5]};
        if (at + page.size > size)
            return false;
        pages.push_back(page);
        const auto stream = std::ranges::find(streams_, page.serial, &Stream::serial);
        if (page.flags & kFirst) {
            // The first page of a chained file's next part: its own headers are not looked at.
            if (pastFirstPages)
                break;
            if (stream != streams_.end())
                return false;
            std::array<std::uint8_t, 9> packet{};
            const int known = std::min<int>(body, static_cast<int>(packet.size()));
            Stream added{};
            if (!readAt(source_, at + kHeaderSize + segments, packet.data(), known))
                return false;
            if (streams_.size() < kMostStreams &&
                identify({reinterpret_cast<const char*>(packet.data()), std::size_t(known)}, page.serial, added)) {
                streams_.push_back(added);
                if (!walk(streams_.back(), page, lacing, segments))
                    return false;
            }
        } else {
            pastFirstPages = true;
            if (stream != streams_.end() && !stream->done && !walk(*stream, page, lacing, segments))
                return false;
        }
        at += page.size;
        if (pastFirstPages && std::ranges::all_of(streams_, &Stream::done))
            break;
    }
    return true;
}

bool Scan::walk(Stream& stream, const Page& page, const std::uint8_t* lacing, int segments)
{
    std::int64_t data = page.offset + kHeaderSize + segments;
    for (int i = 0; i < segments && !stream.done; ++i) {
        // A page that does not go on with the packet the last one left open, or
        // that goes on with none: a page is missing or its flag lies.
        if (i == 0 && stream.inPacket != bool(page.flags & kContinued))
            return false;
        if (!stream.inPacket) {
            stream.inPacket = true;
            stream.packetSize = 0;
            stream.firstPage = pages.size() - 1;
            stream.firstSegment = i;
            stream.headSize = std::min<int>(lacing[i], static_cast<int>(stream.head.size()));
            if (!readAt(source_, data, stream.head.data(), stream.headSize))
                return false;
        }
        stream.packetSize += lacing[i];
        data += lacing[i];
        if (lacing[i] == 255)
            continue;
        stream.inPacket = false;
        const std::string_view empty = stream.packetSize > bound_ ? emptyPacketFor(stream) : std::string_view();
        if (!empty.empty())
            replaced.push_back({stream.serial, stream.firstPage, stream.firstSegment, pages.size() - 1, i, empty});
        stream.done = endsHeaders(stream);
        ++stream.packet;
    }
    return true;
}

// The rewritten pages: where each comes from, in the order they are read.
struct Piece {
    std::int64_t out; // offset in the rewritten pages
    std::int64_t from; // in the file, or in the pages made anew
    std::int64_t size;
    bool made;
};

struct Layout {
    std::int64_t begin = 0, end = 0; // the file's bytes the rewritten pages stand for
    std::int64_t size = 0; // the rewritten pages' size
    std::vector<Piece> pieces;
    std::vector<std::uint8_t> made;

    void add(std::int64_t from, std::int64_t bytes, bool fromMade)
    {
        if (!pieces.empty() && pieces.back().made == fromMade && pieces.back().from + pieces.back().size == from)
            pieces.back().size += bytes;
        else
            pieces.push_back({size, from, bytes, fromMade});
        size += bytes;
    }
};

void writeHeader(std::uint8_t* out, const Page& page, std::uint8_t flags, std::int64_t granule, int segments)
{
    std::memcpy(out, "OggS", 4);
    out[4] = 0; // version
    out[5] = flags;
    putLe(out + 6, static_cast<std::uint64_t>(granule), 8);
    putLe(out + 14, page.serial, 4);
    putLe(out + 18, page.sequence, 4);
    putLe(out + 22, 0, 4);
    out[26] = static_cast<std::uint8_t>(segments);
}

// The page with the left-out packets' segments taken away and each packet's
// stand-in where it began; false when the page is not what the scan read.
bool rewritePage(ByteSource& source, const Page& page, std::size_t index, std::span<const Replaced> replaced,
                 std::vector<std::uint8_t>& made)
{
    std::vector<std::uint8_t> in(static_cast<std::size_t>(page.size));
    if (!readAt(source, page.offset, in.data(), page.size) || le32(&in[22]) != pageCrc(in))
        return false;
    const int segments = in[26];
    const std::uint8_t* lacing = in.data() + kHeaderSize;
    const std::uint8_t* data = lacing + segments;
    std::vector<std::uint8_t> outLacing, outData;
    bool firstKept = true, completes = false;
    for (int i = 0; i < segments; ++i) {
        const auto holder = std::ranges::find_if(
            replaced, [&](const Replaced& r) { return r.onPage(page, index) && r.holds(index, i); });
        if (holder == replaced.end()) {
            outLacing.push_back(lacing[i]);
            outData.insert(outData.end(), data, data + lacing[i]);
            completes |= lacing[i] < 255;
        } else if (holder->firstPage == index && holder->firstSegment == i) {
            outLacing.push_back(static_cast<std::uint8_t>(holder->packet.size()));
            outData.insert(outData.end(), holder->packet.begin(), holder->packet.end());
            completes = true;
        }
        if (i == 0)
            firstKept = holder == replaced.end();
        data += lacing[i];
    }
    // A page on which no packet ends has none; the header packets' is 0.
    std::int64_t granule = -1;
    if (completes)
        granule = std::max<std::int64_t>(le64(&in[6]), 0);
    const std::uint8_t flags = (page.flags & (kFirst | kLast)) | (firstKept ? page.flags & kContinued : 0);
    const std::size_t start = made.size();
    made.resize(start + kHeaderSize);
    writeHeader(&made[start], page, flags, granule, static_cast<int>(outLacing.size()));
    made.insert(made.end(), outLacing.begin(), outLacing.end());
    made.insert(made.end(), outData.begin(), outData.end());
    return true;
}

bool layOut(ByteSource& source, const Scan& scan, Layout& layout)
{
    const auto& replaced = scan.replaced;
    const std::size_t first = std::ranges::min(replaced, {}, &Replaced::firstPage).firstPage;
    const std::size_t last = std::ranges::max(replaced, {}, &Replaced::lastPage).lastPage;
    layout.begin = scan.pages[first].offset;
    layout.end = scan.pages[last].offset + scan.pages[last].size;
    for (std::size_t index = first; index <= last; ++index) {
        const Page& page = scan.pages[index];
        const auto within = [&](const Replaced& r) { return r.onPage(page, index); };
        if (std::ranges::none_of(replaced, within)) {
            layout.add(page.offset, page.size, false);
            continue;
        }
        const std::size_t start = layout.made.size();
        // Inside a left-out packet: an empty page keeps the sequence numbers.
        if (std::ranges::any_of(
                replaced, [&](const Replaced& r) { return within(r) && r.firstPage < index && index < r.lastPage; })) {
            layout.made.resize(start + kHeaderSize);
            writeHeader(&layout.made[start], page, page.flags & (kFirst | kLast), -1, 0);
        } else if (!rewritePage(source, page, index, replaced, layout.made))
            return false;
        const std::span madePage(layout.made.begin() + static_cast<std::ptrdiff_t>(start), layout.made.end());
        putLe(&madePage[22], pageCrc(madePage), 4);
        layout.add(static_cast<std::int64_t>(start), static_cast<std::int64_t>(madePage.size()), true);
        if (layout.made.size() > kMostMadeBytes)
            return false;
    }
    return true;
}

class OggHeaderFilter final : public SizedSource {
public:
    OggHeaderFilter(std::unique_ptr<ByteSource> source, Layout layout)
        : SizedSource(source->size() - (layout.end - layout.begin) + layout.size),
          source_(std::move(source)),
          layout_(std::move(layout))
    {}

    int read(std::uint8_t* buffer, int size) override
    {
        if (size <= 0 || pos_ >= size_)
            return 0;
        int n = 0;
        if (pos_ < layout_.begin)
            n = readSource(pos_, std::min<std::int64_t>(size, layout_.begin - pos_), buffer);
        else if (const std::int64_t at = pos_ - layout_.begin; at < layout_.size) {
            const Piece& piece = *std::prev(std::ranges::upper_bound(layout_.pieces, at, std::less{}, &Piece::out));
            const std::int64_t within = at - piece.out;
            const std::int64_t count = std::min<std::int64_t>(size, piece.size - within);
            if (piece.made) {
                std::memcpy(buffer, &layout_.made[static_cast<std::size_t>(piece.from + within)],
                            static_cast<std::size_t>(count));
                n = static_cast<int>(count);
            } else
                n = readSource(piece.from + within, count, buffer);
        } else
            n = readSource(layout_.end + at - layout_.size, std::min<std::int64_t>(size, size_ - pos_), buffer);
        if (n > 0)
            pos_ += n;
        return n;
    }

private:
    int readSource(std::int64_t at, std::int64_t count, std::uint8_t* buffer)
    {
        if (source_->position() != at && !source_->seek(at))
            return -1;
        return source_->read(buffer, static_cast<int>(count));
    }

    std::unique_ptr<ByteSource> source_;
    Layout layout_;
};

} // namespace

std::unique_ptr<ByteSource> withSmallOggHeaders(std::unique_ptr<ByteSource> source, std::int64_t bound)
{
    if (!source || source->size() < kHeaderSize)
        return source;
    Scan scan(*source, bound);
    Layout layout;
    const bool rewrite = scan.run() && !scan.replaced.empty() && layOut(*source, scan, layout);
    if (!rewrite) {
        source->seek(0);
        return source;
    }
    return std::make_unique<OggHeaderFilter>(std::move(source), std::move(layout));
}

} // namespace kolvarin::audio
