// An Ogg file whose comment is larger than the decoder should hold opens
// with the comment emptied: the same sound to the sample, the same length,
// the same seeks; the pages stay well-formed; a file that does not parse as
// expected, or needs nothing, is read as it is.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string_view>

#include "audio/decoder.h"
#include "audio/formats.h"
#include "audio/ogg_header_filter.h"
#include "audio_fixtures.h"

namespace {

using namespace kolvarin::audio;
using namespace ktest::audio;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHugeComment = std::size_t{3} << 20;

struct HugeCase {
    const char* name;
    const char* args;
    std::string_view emptyComment;
};

using namespace std::string_view_literals;
const HugeCase kHugeCases[] = {
    {"vorbis", "-c:a libvorbis", "\x03vorbis\0\0\0\0\0\0\0\0\x01"sv},
    {"opus", "-c:a libopus", "OpusTags\0\0\0\0\0\0\0\0"sv},
    // The comment block is FLAC's last metadata block there.
    {"flac", "-c:a flac -f ogg", "\x84\0\0\x08\0\0\0\0\0\0\0\0"sv},
};

void PrintTo(const HugeCase& c, std::ostream* out) { *out << c.name; }

// The reference in the codec with a small comment, and the same packets
// with a comment of kHugeComment bytes.
std::pair<std::filesystem::path, std::filesystem::path> plainAndHuge(const HugeCase& c)
{
    const std::filesystem::path plain = encodedReference(std::string("plain-") + c.name + ".ogg", c.args);
    const std::filesystem::path huge = mediaDir() / (std::string("huge-") + c.name + ".ogg");
    if (plain.empty())
        return {};
    if (!std::filesystem::exists(huge)) {
        const std::filesystem::path meta = mediaDir() / "huge-comment.txt";
        std::ofstream(meta) << ";FFMETADATA1\ntitle=Song\ncomment=" << std::string(kHugeComment, 'x') << "\n";
        if (!encode(plain, "-i '" + meta.string() + "' -map 0 -map_metadata 1 -c copy -f ogg", huge))
            return {};
    }
    return {plain, huge};
}

Bytes readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes readAll(ByteSource& source)
{
    Bytes out(static_cast<std::size_t>(source.size()));
    source.seek(0);
    std::size_t at = 0;
    // Odd-sized reads, so that they straddle every piece's edge somewhere.
    while (at < out.size()) {
        const int n = source.read(out.data() + at, static_cast<int>(std::min<std::size_t>(4093, out.size() - at)));
        if (n <= 0)
            break;
        at += static_cast<std::size_t>(n);
    }
    out.resize(at);
    return out;
}

std::uint32_t crcOf(const std::uint8_t* page, std::size_t size)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= std::uint32_t{i >= 22 && i < 26 ? std::uint8_t{0} : page[i]} << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

std::uint32_t le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

struct OggPage {
    std::size_t offset, size;
    std::uint32_t serial, sequence;
    std::uint8_t flags;
    std::int64_t granule;
    Bytes lacing, body;
};

// The pages of a whole file; fails the test at a page that is not one.
std::vector<OggPage> pagesOf(const Bytes& file)
{
    std::vector<OggPage> pages;
    for (std::size_t at = 0; at < file.size();) {
        const std::uint8_t* p = file.data() + at;
        if (file.size() - at < 27 || std::memcmp(p, "OggS", 4) != 0 || file.size() - at < 27u + p[26]) {
            ADD_FAILURE() << "no page at " << at;
            return pages;
        }
        OggPage page{at, 0, le32(p + 14), le32(p + 18), p[5], 0, Bytes(p + 27, p + 27 + p[26]), {}};
        std::memcpy(&page.granule, p + 6, 8);
        std::size_t body = 0;
        for (const std::uint8_t lace : page.lacing)
            body += lace;
        page.size = 27 + page.lacing.size() + body;
        if (file.size() - at < page.size) {
            ADD_FAILURE() << "the page at " << at << " runs past the end";
            return pages;
        }
        EXPECT_EQ(le32(p + 22), crcOf(p, page.size)) << "the page at " << at;
        page.body.assign(p + 27 + page.lacing.size(), p + page.size);
        pages.push_back(std::move(page));
        at += pages.back().size;
    }
    return pages;
}

// Each stream's packets, by serial, from its pages in order.
std::map<std::uint32_t, std::vector<Bytes>> packetsOf(const std::vector<OggPage>& pages)
{
    std::map<std::uint32_t, std::vector<Bytes>> packets;
    std::map<std::uint32_t, bool> open;
    for (const OggPage& page : pages) {
        auto& stream = packets[page.serial];
        EXPECT_EQ(bool(page.flags & 1), open[page.serial]) << "the continuation flag of the page at " << page.offset;
        std::size_t at = 0;
        for (const std::uint8_t lace : page.lacing) {
            if (!open[page.serial])
                stream.emplace_back();
            stream.back().insert(stream.back().end(), page.body.begin() + at, page.body.begin() + at + lace);
            at += lace;
            open[page.serial] = lace == 255;
        }
    }
    return packets;
}

void putLe(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Writes the page with its checksum.
void appendPage(Bytes& out, const OggPage& page)
{
    const std::size_t at = out.size();
    out.insert(out.end(), {'O', 'g', 'g', 'S', 0, page.flags});
    putLe(out, static_cast<std::uint64_t>(page.granule), 8);
    putLe(out, page.serial, 4);
    putLe(out, page.sequence, 4);
    putLe(out, 0, 4);
    out.push_back(static_cast<std::uint8_t>(page.lacing.size()));
    out.insert(out.end(), page.lacing.begin(), page.lacing.end());
    out.insert(out.end(), page.body.begin(), page.body.end());
    const std::uint32_t crc = crcOf(&out[at], out.size() - at);
    for (int i = 0; i < 4; ++i)
        out[at + 22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// A header packet on pages of its own, as a muxer flushes each.
void appendHeaderPacket(Bytes& out, std::uint32_t serial, std::uint32_t& sequence, const Bytes& packet, bool first)
{
    std::size_t at = 0;
    bool continued = false;
    do {
        OggPage page{0, 0, serial, sequence++, std::uint8_t((first ? 2 : 0) | (continued ? 1 : 0)), -1, {}, {}};
        while (page.lacing.size() < 255 && at <= packet.size()) {
            const std::size_t lace = std::min<std::size_t>(255, packet.size() - at);
            page.lacing.push_back(static_cast<std::uint8_t>(lace));
            page.body.insert(page.body.end(), packet.begin() + static_cast<std::ptrdiff_t>(at),
                             packet.begin() + static_cast<std::ptrdiff_t>(at + lace));
            at += lace;
            if (lace < 255) {
                page.granule = 0;
                at = packet.size() + 1;
            }
        }
        appendPage(out, page);
        first = false;
        continued = true;
    } while (at <= packet.size());
}

std::unique_ptr<Decoder> openDecoder(std::unique_ptr<ByteSource> bytes)
{
    int error = 0;
    return Decoder::open(std::move(bytes), formatRules(FormatFamily::Any), error);
}

std::vector<float> readFrames(Decoder& decoder, std::int64_t frames)
{
    std::vector<float> out(static_cast<std::size_t>(frames * decoder.channels()));
    out.resize(static_cast<std::size_t>(decoder.read(out.data(), frames) * decoder.channels()));
    return out;
}

class OggHeaderFilterTest : public ::testing::TestWithParam<HugeCase> {};

// What the decoder gives of the huge file is what it gives of the plain one:
// the length, every sample, and a seek to the middle.
TEST_P(OggHeaderFilterTest, TheSoundIsTheSameAsWithASmallComment)
{
    const auto [plain, huge] = plainAndHuge(GetParam());
    ASSERT_FALSE(huge.empty()) << "ffmpeg could not make the files";
    ASSERT_GT(std::filesystem::file_size(huge), kHugeComment);

    // The plain file is read as it is; the huge one through the filter, which leaves the comment out.
    auto plainBytes = openFileSource(plain.string(), 0, 0);
    const ByteSource* plainSource = plainBytes.get();
    EXPECT_EQ(withSmallOggHeaders(std::move(plainBytes)).get(), plainSource);
    EXPECT_LT(withSmallOggHeaders(openFileSource(huge.string(), 0, 0))->size(),
              static_cast<std::int64_t>(std::filesystem::file_size(huge) - kHugeComment));

    const auto a = openDecoder(openFileSource(plain.string(), 0, 0));
    const auto b = openDecoder(openFileSource(huge.string(), 0, 0));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->length(), b->length());
    EXPECT_GT(a->length(), 0);
    const std::vector<float> whole = readFrames(*a, a->length() + 1000);
    EXPECT_EQ(whole.size(), static_cast<std::size_t>(a->length() * a->channels()));
    EXPECT_TRUE(whole == readFrames(*b, b->length() + 1000));
    EXPECT_EQ(a->length(), b->length()) << "the length found by decoding to the end";
    const std::int64_t middle = a->length() / 2 + 17;
    ASSERT_TRUE(a->seek(middle));
    ASSERT_TRUE(b->seek(middle));
    const std::vector<float> fromMiddle = readFrames(*a, 8192);
    EXPECT_EQ(fromMiddle.size(), std::size_t{8192} * static_cast<std::size_t>(a->channels()));
    EXPECT_TRUE(fromMiddle == readFrames(*b, 8192));
}

// Every page is there with its number and a right checksum; the packets are
// the file's with the comment emptied; every read, wherever it starts, gives
// the bytes a read from the start gives.
TEST_P(OggHeaderFilterTest, PagesStayWholeAndInSequence)
{
    const auto [plain, huge] = plainAndHuge(GetParam());
    ASSERT_FALSE(huge.empty()) << "ffmpeg could not make the files";
    const Bytes file = readFile(huge);
    const auto filter = withSmallOggHeaders(openFileSource(huge.string(), 0, 0));
    const Bytes out = readAll(*filter);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(filter->size()));

    const std::vector<OggPage> before = pagesOf(file), after = pagesOf(out);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].serial, after[i].serial) << "page " << i;
        EXPECT_EQ(before[i].sequence, after[i].sequence) << "page " << i;
        EXPECT_EQ(before[i].flags & 6, after[i].flags & 6) << "page " << i;
    }
    auto packets = packetsOf(before);
    const auto emptied = packetsOf(after);
    ASSERT_EQ(packets.size(), 1u);
    auto& stream = packets.begin()->second;
    ASSERT_GT(stream.size(), 2u);
    EXPECT_GT(stream[1].size(), kHugeComment);
    const std::string_view empty = GetParam().emptyComment;
    stream[1].assign(empty.begin(), empty.end());
    EXPECT_TRUE(emptied.begin()->second == stream);
    // The sound's pages are the file's, moved.
    const std::size_t shift = file.size() - out.size();
    std::size_t sound = 0;
    while (sound < after.size() && after[sound].granule <= 0)
        ++sound;
    ASSERT_LT(sound, after.size());
    EXPECT_TRUE(std::equal(out.begin() + static_cast<std::ptrdiff_t>(after[sound].offset), out.end(),
                           file.begin() + static_cast<std::ptrdiff_t>(after[sound].offset + shift)));

    Bytes piece(300);
    for (const OggPage& page : after)
        for (const std::size_t at : {page.offset, page.offset + 1, page.offset + page.size - 1}) {
            const std::size_t n = std::min(piece.size(), out.size() - at);
            ASSERT_TRUE(filter->seek(static_cast<std::int64_t>(at)));
            std::size_t got = 0;
            while (got < n) {
                const int r = filter->read(piece.data() + got, static_cast<int>(n - got));
                ASSERT_GT(r, 0) << "at " << at + got;
                got += static_cast<std::size_t>(r);
            }
            ASSERT_TRUE(std::equal(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n),
                                   out.begin() + static_cast<std::ptrdiff_t>(at)))
                << "a read from " << at;
        }
    EXPECT_EQ(filter->read(piece.data(), 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Codecs, OggHeaderFilterTest, ::testing::ValuesIn(kHugeCases),
                         [](const auto& c) { return std::string(c.param.name); });

// A FLAC stream's other metadata blocks above the bound (a picture of
// megabytes) become empty padding, with the comment beside them: more than
// one packet of a stream is left out, and the sound is the same.
TEST(OggHeaderFilter, FlacsLargeBlocksBecomeEmptyPadding)
{
    const auto [plain, huge] = plainAndHuge(kHugeCases[2]);
    ASSERT_FALSE(huge.empty()) << "ffmpeg could not make the files";
    const std::vector<OggPage> pages = pagesOf(readFile(plain));
    auto packets = packetsOf(pages);
    ASSERT_EQ(packets.size(), 1u);
    const std::uint32_t serial = packets.begin()->first;
    std::vector<Bytes>& stream = packets.begin()->second;
    ASSERT_GE(stream.size(), 3u);
    ASSERT_EQ(stream[1][0], 0x84) << "the comment, last of the metadata";
    // The mapping's count of header packets grows by the picture's.
    Bytes head = stream[0];
    head[8] = static_cast<std::uint8_t>(head[8] + 1);
    Bytes picture = {0x06, 0x30, 0x00, 0x00};
    picture.resize(4 + (std::size_t{3} << 20), 0x55);
    // A comment block of 2 MiB: its length field and a vendor string that long.
    const std::uint32_t vendor = 2u << 20;
    Bytes comment = {0x84, 0x20, 0x00, 0x08};
    putLe(comment, vendor, 4);
    comment.resize(comment.size() + vendor, 'v');
    putLe(comment, 0, 4);

    Bytes file;
    std::uint32_t sequence = 0;
    appendHeaderPacket(file, serial, sequence, head, true);
    appendHeaderPacket(file, serial, sequence, picture, false);
    appendHeaderPacket(file, serial, sequence, comment, false);
    // The sound's pages as they are, numbered on.
    std::size_t sound = 0;
    while (sound < pages.size() && pages[sound].granule <= 0)
        ++sound;
    for (std::size_t i = sound; i < pages.size(); ++i) {
        OggPage page = pages[i];
        page.sequence = sequence++;
        appendPage(file, page);
    }
    const std::filesystem::path crafted = mediaDir() / "picture-flac.ogg";
    std::ofstream(crafted, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    const auto filter = withSmallOggHeaders(openFileSource(crafted.string(), 0, 0));
    ASSERT_LT(filter->size(), static_cast<std::int64_t>(file.size() - (std::size_t{5} << 20)));
    const auto emptied = packetsOf(pagesOf(readAll(*filter)));
    ASSERT_EQ(emptied.size(), 1u);
    const std::vector<Bytes>& out = emptied.begin()->second;
    ASSERT_EQ(out.size(), stream.size() + 1);
    EXPECT_TRUE(out[0] == head);
    EXPECT_TRUE(out[1] == (Bytes{0x01, 0, 0, 0})) << "an empty padding block, not the last";
    EXPECT_TRUE(out[2] == (Bytes{0x84, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0})) << "an empty comment, the last";
    EXPECT_TRUE(std::equal(out.begin() + 3, out.end(), stream.begin() + 2, stream.end()));

    const auto a = openDecoder(openFileSource(plain.string(), 0, 0));
    const auto b = openDecoder(openFileSource(crafted.string(), 0, 0));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->length(), b->length());
    EXPECT_TRUE(readFrames(*a, a->length() + 1000) == readFrames(*b, b->length() + 1000));
}

// A file that lies about its pages, or is not what the filter expects, is
// left to the demuxer as it is: the same source, read from its start.
TEST(OggHeaderFilter, FilesThatDoNotParseAreReadAsTheyAre)
{
    const auto [plain, huge] = plainAndHuge(kHugeCases[0]);
    ASSERT_FALSE(huge.empty()) << "ffmpeg could not make the files";
    const Bytes file = readFile(huge);
    const std::vector<OggPage> pages = pagesOf(file);
    ASSERT_GT(pages.size(), 40u);
    // The page the comment ends on, which the setup header shares.
    std::size_t last = 1;
    while (pages[last + 1].flags & 1)
        ++last;
    const struct {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"the file ends inside the comment", [&](Bytes& f) { f.resize(pages[20].offset + 100); }},
        {"the comment's last page is cut short",
         [&](Bytes& f) { f.resize(pages[last].offset + pages[last].size - 1); }},
        {"a page's lacing lies about its body", [&](Bytes& f) { f[pages[20].offset + 27] = 254; }},
        {"the comment's last page fails its checksum",
         [&](Bytes& f) { f[pages[last].offset + 27 + pages[last].lacing.size() + 5] ^= 1; }},
        {"a page inside the comment says it does not go on with it", [&](Bytes& f) { f[pages[10].offset + 5] &= ~1; }},
        {"a page in the comment is no page", [&](Bytes& f) { f[pages[10].offset] = 'X'; }},
        {"the second page claims to start a stream with the first's serial",
         [&](Bytes& f) { f[pages[1].offset + 5] = 2; }},
        {"an unknown version", [&](Bytes& f) { f[4] = 1; }},
        {"no Ogg file", [&](Bytes& f) { f[0] = 'R'; }},
    };
    for (const auto& c : cases) {
        Bytes spoilt = file;
        c.spoil(spoilt);
        auto source = openMemorySource(spoilt.data(), static_cast<std::int64_t>(spoilt.size()));
        const ByteSource* raw = source.get();
        const auto out = withSmallOggHeaders(std::move(source));
        EXPECT_EQ(out.get(), raw) << c.what;
        EXPECT_EQ(out->position(), 0) << c.what;
    }
    // The unspoilt file in memory is filtered, like the file.
    EXPECT_LT(withSmallOggHeaders(openMemorySource(file.data(), static_cast<std::int64_t>(file.size())))->size(),
              static_cast<std::int64_t>(file.size() - kHugeComment));
}

} // namespace
