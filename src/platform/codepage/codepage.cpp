/*
 * Converts text between UTF-8, UTF-16, Windows-1252, code page 437 and little-endian byte pairs,
 * using fixed tables so results never depend on the locale. wellFormedAt is the strict UTF-8
 * decoder behind IsValidUtf8 and FileNameToUtf16. Utf8ToUtf16 has its own loop that writes U+FFFD
 * for each bad run. FileNameToUtf16 and Utf16ToFileName escape bytes that are not UTF-8 as
 * U+DC80..U+DCFF and restore them, while Utf16ToUtf8 and DisplayText turn every lone surrogate
 * into U+FFFD. appendUtf8 and AppendUtf16 encode a single code point for all of these.
 */
#include "codepage/codepage.h"

#include <array>
#include <cstdint>

#include "base/bytereader.h"
#include "base/hexdigit.h"

namespace kolvarin::codepage {

namespace {

// The DOS OEM code page 437, bytes 0x80..0xFF.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// U+FFFD, the Unicode replacement character, stands for each malformed sequence and lone
// surrogate.
constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 0x80-0x9F; unassigned bytes keep their own code.
constexpr std::array<char16_t, 32> kAnsi80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Picks the shortest of the one- to four-byte UTF-8 forms from the code point's size. For example,
// U+00E9 gives 0xC3 0xA9. Nothing checks the range, so callers pass at most U+10FFFF.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Above U+FFFF the value less 0x10000 is split into ten-bit halves. For example, U+1F600 becomes
// 0xD83D 0xDE00. Smaller values, lone surrogates included, go in as one unit unchanged.
void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

namespace {

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The length of the well-formed UTF-8 sequence at `at` (its code point in
// cp); 0 when the bytes there are none: a stray or cut continuation, an
// overlong form, a surrogate or a code point past U+10FFFF.
size_t wellFormedAt(std::string_view bytes, size_t at, char32_t& cp)
{
    // 0xC0 and 0xC1 are refused as lead bytes because they only start overlong two-byte forms, and
    // 0xF5 and above because they start values past U+10FFFF.
    const auto c = static_cast<unsigned char>(bytes[at]);
    size_t extra = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        extra = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3, cp = c & 0x07;
    } else {
        return 0;
    }
    // The sequence needs the bytes at through at + extra, so at + extra must lie inside the view.
    // A sequence cut off by the end gives 0.
    if (at + extra >= bytes.size())
        return 0;
    for (size_t k = 1; k <= extra; ++k) {
        const auto d = static_cast<unsigned char>(bytes[at + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (d & 0x3F);
    }
    // Overlong three- and four-byte forms are caught here by their decoded value. For example, E0
    // 80 80 decodes to 0, which is below 0x800.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || isSurrogate(cp))
        return 0;
    return extra + 1;
}

// A byte of a file name that is not part of well-formed UTF-8 (always 0x80
// or above) stands as the lone surrogate U+DC00 + byte.
constexpr char16_t kEscapedByteBase = 0xDC00;

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    char32_t cp = 0;
    // An empty view is valid, and the loop stops at the first position where wellFormedAt finds
    // nothing.
    for (size_t i = 0, length = 0; i < bytes.size(); i += length)
        if ((length = wellFormedAt(bytes, i, cp)) == 0)
            return false;
    return true;
}

// Each output unit comes from at least one input byte, so the reserve is enough. For example, the
// bytes 'a' 0xFF give u"a" followed by U+DCFF.
std::u16string FileNameToUtf16(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        if (const size_t length = wellFormedAt(bytes, i, cp)) {
            AppendUtf16(out, cp);
            i += length;
        } else {
            out += static_cast<char16_t>(kEscapedByteBase + static_cast<unsigned char>(bytes[i++]));
        }
    }
    return out;
}

// The round trip holds because a well-formed sequence never decodes to a surrogate. The units
// U+DC80..U+DCFF can therefore come only from escaped bytes, and they turn back into exactly those
// bytes. A pair is tested first, so a low surrogate that completes one is never taken for an
// escape.
std::string Utf16ToFileName(std::u16string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (isHighSurrogate(c) && i + 1 < name.size() && isLowSurrogate(name[i + 1])) {
            appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else if (c >= kEscapedByteBase + 0x80 && c <= kEscapedByteBase + 0xFF) {
            out += static_cast<char>(c - kEscapedByteBase);
        } else {
            appendUtf8(out, isSurrogate(c) ? kReplacement : c);
        }
    }
    return out;
}

bool IsUtf8FileName(std::u16string_view name)
{
    for (size_t i = 0; i < name.size(); ++i) {
        // Pairs are skipped whole, so their low halves are not counted as escaped bytes.
        if (isHighSurrogate(name[i]) && i + 1 < name.size() && isLowSurrogate(name[i + 1]))
            ++i;
        else if (name[i] >= 0xDC80 && name[i] <= 0xDCFF)
            return false;
    }
    return true;
}

std::u16string DisplayText(std::u16string_view text)
{
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        // Only unpaired surrogates are replaced, and the output has the same length as the input.
        if (isHighSurrogate(out[i]) && i + 1 < out.size() && isLowSurrogate(out[i + 1]))
            ++i;
        else if (isSurrogate(out[i]))
            out[i] = kReplacement;
    }
    return out;
}

// Every byte not listed becomes three characters. For example, a space gives %20 and 0xC3 gives
// %C3.
std::string PercentEncoded(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_' || b == '~' || b == '/';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        }
    }
    return out;
}

std::optional<std::string> PercentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // The two digits are read only when two characters follow the '%', and the second only
        // when the first is hex. For example, "%41" gives 'A', while "%4" at the end gives
        // nullopt. A '%' escape can produce any byte, NUL included.
        const int high = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        out += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // The lead byte's top bits choose the length and the smallest value that length may
        // encode. Continuation bytes 0x80..0xBF and bytes 0xF8..0xFF leave len at 0.
        if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
            min = 0x10000;
        }
        size_t k = 1;
        // Continuation bytes are gathered until len is reached, the text ends, or a byte is not
        // 10xxxxxx. k ends as the count of bytes read, the lead byte included.
        for (; len && k < len && i + k < n; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (len == 0 || k < len || cp < min || cp > 0x10FFFF || isSurrogate(cp)) {
            // One replacement per maximal invalid prefix, then resync.
            out += kReplacement;
            // For example, E2 82 41 stops at 0x41 with k 2: one U+FFFD, then 'A' is decoded on its
            // own. C0 80 decodes to 0, which is below min 0x80, so it gives one U+FFFD and
            // advances by 2.
            i += (len == 0) ? 1 : k;
            continue;
        }
        AppendUtf16(out, cp);
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = text[i];
        // Only a high surrogate followed by a low one forms a pair. Any other surrogate becomes
        // U+FFFD's three bytes, so escaped file-name bytes are not restored here.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isSurrogate(cp)) {
            cp = kReplacement;
        }
        appendUtf8(out, cp);
    }
    return out;
}

char16_t AnsiCharToWide(unsigned char c)
{
    // Only 0x80..0x9F differ from Latin-1, so every other byte is its own code point.
    return (c >= 0x80 && c < 0xA0) ? kAnsi80[c - 0x80] : static_cast<char16_t>(c);
}

std::u16string AnsiToUtf16(std::string_view text)
{
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = AnsiCharToWide(static_cast<unsigned char>(text[i]));
    return out;
}

std::string Utf16ToAnsi(std::u16string_view text)
{
    // Output is one byte per UTF-16 unit, so a surrogate pair gives two '?'. Codes 0x80..0x9F and
    // all others are looked up in kAnsi80. For example, U+20AC at index 0 gives 0x80, and U+0081,
    // kept at its own place, gives 0x81.
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            b = static_cast<char>(c);
        } else {
            for (size_t k = 0; k < kAnsi80.size(); ++k) {
                if (kAnsi80[k] == c) {
                    b = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        out[i] = b;
    }
    return out;
}

char16_t WideLowerChar(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? c + 32 : c;
    // Latin-1 capitals sit 32 below their small letters. 0xD7, the multiplication sign, lies
    // inside the range and is skipped.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs capitals with the next code, except in the
        // two runs that start on an odd code.
        const bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // 0x130 maps to plain 'i' and 0x178 to 0xFF, outside this block. 0x138, 0x149 and 0x17F
        // are kept as they are.
        if (c == 0x130)
            return u'i';
        if (c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        if (c == 0x178)
            return 0xFF;
        // For example, 0x100 becomes 0x101 by the even rule, 0x139 in an odd run becomes 0x13A,
        // and 0x13A itself is kept.
        if (oddRun ? (c & 1) : !(c & 1))
            return c + 1;
        return c;
    }
    // Greek capitals are 32 below their small letters. 0x3A2 lies inside the range and is skipped.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 32;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    // Cyrillic 0x400..0x40F lower to 0x450..0x45F, 80 higher. For example, 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

std::u16string WideLowerCase(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out)
        c = WideLowerChar(c);
    return out;
}

std::string AnsiLowerCase(std::string_view text)
{
    std::string out(text);
    for (auto& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        // Besides ASCII and the Latin-1 range, the three capitals at 0x8A, 0x8C and 0x8E go 16 up,
        // to 0x9A, 0x9C and 0x9E, matching the pairs in kAnsi80. 0x9F goes to 0xFF.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            ch = static_cast<char>(c + 32);
        else if (c == 0x8A || c == 0x8C || c == 0x8E)
            ch = static_cast<char>(c + 16);
        else if (c == 0x9F)
            ch = static_cast<char>(0xFF);
    }
    return out;
}

std::u16string OemToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes below 0x80 are ASCII, and the rest index the table by b - 0x80, one unit per byte.
        out += b < 0x80 ? static_cast<char16_t>(b) : kCp437High[b - 0x80];
    }
    return out;
}

std::string Utf16ToLeBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // ByteWriter adds two bytes for each code unit, so the output is exactly twice the unit count.
    ByteWriter out(bytes);
    for (char16_t c : text)
        out.U16(c);
    return bytes;
}

std::u16string LeBytesToUtf16(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    ByteReader in(bytes);
    // The loop ends as soon as U16 cannot read a whole unit, so an odd last byte gives no
    // character.
    for (uint16_t unit; in.U16(unit);)
        text += static_cast<char16_t>(unit);
    return text;
}

} // namespace kolvarin::codepage
