#include <gtest/gtest.h>

#include "codepage/codepage.h"

namespace kolvarin {
namespace {

TEST(KStrings, Utf8RoundTripsAndRepairs)
{
    const std::u16string all = u"A\u00E9\u20AC\uFFFF\U0001F600\U0010FFFF";
    EXPECT_EQ(codepage::Utf16ToUtf8(all), "A\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
    EXPECT_EQ(codepage::Utf8ToUtf16(codepage::Utf16ToUtf8(all)), all);
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } bad[] = {
        {"a\x80z", u"a\uFFFDz"}, // stray continuation
        {"\xC3", u"\uFFFD"}, // cut short
        {"\xC0\xAFx", u"\uFFFDx"}, // overlong
        {"\xED\xA0\x80x", u"\uFFFDx"}, // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"}, // beyond U+10FFFF
        {"\xE2\x82z", u"\uFFFDz"},
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : bad)
        EXPECT_EQ(codepage::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(codepage::Utf16ToUtf8(u"\xD800x\xDC00"), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(KStrings, Windows1252)
{
    EXPECT_EQ(codepage::AnsiToUtf16("a\x80\x81\x9F\xA0\xFF"), u"a\u20AC\u0081\u0178\u00A0\u00FF");
    EXPECT_EQ(codepage::Utf16ToAnsi(u"a\u20AC\u0081\u0178\u00FF\u0100\u4E2D"), "a\x80\x81\x9F\xFF??");
    std::string every;
    for (int c = 0; c < 256; ++c)
        every += static_cast<char>(c);
    EXPECT_EQ(codepage::Utf16ToAnsi(codepage::AnsiToUtf16(every)), every);
}

TEST(KStrings, OemCodePage)
{
    EXPECT_EQ(codepage::OemToUtf16("\x81\x9C\xE1\xFF"), u"\u00fc\u00a3\u00df\u00a0");
    EXPECT_EQ(codepage::OemToUtf16("plain.txt"), u"plain.txt");
}

TEST(KStrings, LowerCase)
{
    EXPECT_EQ(
        codepage::WideLowerCase(u"ABC xyz \u00C9\u00D7\u00DE\u0100\u0139\u0178\u017D\u0130\u0138\u0391\u0410\u0401"),
        u"abc xyz \u00E9\u00D7\u00FE\u0101\u013A\u00FF\u017Ei\u0138\u03B1\u0430\u0451");
    EXPECT_EQ(codepage::AnsiLowerCase("ABC\xC9\xD7\x8A\x9F"), "abc\xE9\xD7\x9A\xFF");
}

// Any byte string is a Linux file name: it comes back byte for byte, its
// UTF-8 parts as their characters and every other byte as a lone surrogate
// that is shown as U+FFFD.
TEST(KStrings, FileNamesOfAnyBytesRoundTrip)
{
    const struct {
        std::string bytes;
        std::u16string name;
    } cases[] = {
        {"/music/caf\xC3\xA9.mp3", u"/music/caf\u00E9.mp3"}, // UTF-8 stays a character
        {"/music/Caf\xE9.mp3", u"/music/Caf\xDCE9.mp3"}, // Latin-1
        {"\xC3", u"\xDCC3"}, // a cut sequence
        {"\xE2\x82x", u"\xDCE2\xDC82x"}, // each byte of a broken sequence on its own
        {"\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"}, // the bytes of a surrogate
        {"\xC0\xAF", u"\xDCC0\xDCAF"}, // an overlong form
        {"\xF0\x9F\x98\x80\xFF", u"\U0001F600\xDCFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(codepage::FileNameToUtf16(c.bytes), c.name);
        EXPECT_EQ(codepage::Utf16ToFileName(c.name), c.bytes);
        EXPECT_EQ(codepage::IsUtf8FileName(c.name), codepage::IsValidUtf8(c.bytes));
    }
    // Every byte alone and every pair of bytes.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const std::string bytes{char(a), char(b)};
            const std::u16string name = codepage::FileNameToUtf16(bytes);
            ASSERT_EQ(codepage::Utf16ToFileName(name), bytes) << a << " " << b;
            ASSERT_EQ(codepage::IsUtf8FileName(name), codepage::IsValidUtf8(bytes)) << a << " " << b;
        }
    // Lone surrogates that no byte stands for have no bytes of their own.
    EXPECT_EQ(codepage::Utf16ToFileName(u"a\xD800"
                                        u"b\xDC7F"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(codepage::DisplayText(u"Caf\xDCE9 \U0001F600 \xD800"), u"Caf\uFFFD \U0001F600 \uFFFD");
}

TEST(KStrings, PercentEncodingKeepsEveryByte)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/music/a-b_c.d~e", "/music/a-b_c.d~e"},
        {"/my music/100%", "/my%20music/100%25"},
        {"/caf\xC3\xA9/Caf\xE9", "/caf%C3%A9/Caf%E9"},
        {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(codepage::PercentEncoded(bytes), text);
        EXPECT_EQ(codepage::PercentDecoded(text), bytes);
    }
    EXPECT_EQ(codepage::PercentDecoded("a%2fb%2F"), "a/b/") << "either letter case";
    for (const char* broken : {"%", "%4", "%G0", "a%%20", "%4x"})
        EXPECT_FALSE(codepage::PercentDecoded(broken)) << broken;
}

} // namespace
} // namespace kolvarin
