// The ICY body parser: metadata taken out wherever the blocks split it.

#include <algorithm>

#include <gtest/gtest.h>

#include "audio/icy_parser.h"

namespace {

using kolvarin::audio::IcyParser;
using kolvarin::audio::parseIcyBitrate;
using kolvarin::audio::parseMetaInterval;

TEST(IcyParserTest, SameResultForEveryBlockSize)
{
    // Interval 5: "abcde" [1] "StreamTitle='x';" [0] "fghij" [0] "kl"
    std::string meta = "StreamTitle='x';";
    // Length byte 1 announces one 16-byte unit, so the title is padded with NULs to 16 bytes, and
    // the expectation below shows the parser drops that padding.
    meta.resize(16, '\0');
    const std::string body = "abcde" + std::string(1, '\1') + meta + "fghij" + std::string(1, '\0') + "kl";
    // The body is 30 bytes, so sizes 1 to 7 split the length byte, the metadata and the audio at
    // different places, while 100 delivers everything in one feed.
    for (const std::size_t block : {1u, 2u, 5u, 6u, 7u, 100u}) {
        // The parser keeps its place in the interval across feed calls, so each block size needs a
        // fresh one.
        IcyParser parser(5);
        std::string audio;
        std::vector<std::string> metadata;
        // The min trims the last chunk, e.g. block 7 at offset 28 feeds only 2 bytes.
        for (std::size_t at = 0; at < body.size(); at += block)
            parser.feed(reinterpret_cast<const std::uint8_t*>(body.data()) + at, std::min(block, body.size() - at),
                        audio, metadata);
        EXPECT_EQ(audio, "abcdefghijkl") << block;
        ASSERT_EQ(metadata.size(), 1u) << block;
        EXPECT_EQ(metadata[0], "StreamTitle='x';");
    }
}

TEST(IcyParserTest, WithoutIntervalEverythingIsAudio)
{
    // Interval 0 disables metadata, so the \1 and \0 bytes pass through as audio.
    IcyParser parser(0);
    std::string audio;
    std::vector<std::string> metadata;
    const std::string body("\1\2\0\3", 4);
    parser.feed(reinterpret_cast<const std::uint8_t*>(body.data()), body.size(), audio, metadata);
    EXPECT_EQ(audio, body);
    EXPECT_TRUE(metadata.empty());
}

TEST(IcyParserTest, MetaIntervalHeaderValues)
{
    // Accepted values are 1 to 16777216 with surrounding whitespace trimmed; zero, sign, letters
    // and overflow all give -1.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"16000", 16000}, {" 8192\r", 8192},      {"0", -1},        {"-5", -1},          {"lots", -1}, {"", -1},
        {"12ab", -1},     {"16777216", 16777216}, {"16777217", -1}, {"99999999999", -1},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseMetaInterval(text), expected) << text;
}

TEST(IcyParserTest, BitrateHeaderValues)
{
    // Only the first comma-separated value counts; anything unparsable or above 100000 yields 0.
    const std::pair<const char*, int> cases[] = {
        {"128", 128}, {" 64\r", 64}, {"128,128", 128}, {"320, 320", 320},  {"0", 0},      {"-1", 0},
        {"", 0},      {"fast", 0},   {"12k", 0},       {"100000", 100000}, {"100001", 0}, {"99999999999", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseIcyBitrate(text), expected) << text;
}

} // namespace
