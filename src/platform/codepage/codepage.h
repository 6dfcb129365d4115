#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kolvarin::codepage {

// Text conversions shared by every unit. The "ANSI code page" of the design
// is Windows-1252, done by table so the result never depends on the locale.
// None of these throw on bad input: malformed sequences become U+FFFD (to
// UTF-16 / UTF-8) or '?' (to Windows-1252).

// True for well-formed UTF-8 (no overlong forms, surrogates or code points
// past U+10FFFF).
bool IsValidUtf8(std::string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
// Appends one code point (at most U+10FFFF), as a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t codePoint);
std::string Utf16ToUtf8(std::u16string_view text);

// File names are bytes on Linux, in any encoding. The program keeps them as
// UTF-16 and turns them into bytes only at the operating system's boundary
// (opening, listing, the command line, the hand-over), without loss: each
// byte that is not part of well-formed UTF-8 becomes the lone surrogate
// U+DC80..U+DCFF and turns back into that byte. Utf16ToFileName of any
// other lone surrogate gives U+FFFD's bytes. For every byte string b,
// Utf16ToFileName(FileNameToUtf16(b)) == b.
std::u16string FileNameToUtf16(std::string_view bytes);
std::string Utf16ToFileName(std::u16string_view name);
// Whether a name holds no escaped byte: its bytes are UTF-8, so UTF-8 texts
// (and Qt) carry it unchanged.
bool IsUtf8FileName(std::u16string_view name);
// A text as it is shown: every lone surrogate (an escaped byte of a file
// name) replaced by U+FFFD; Qt's drawing does the same, its UTF-8 does not.
std::u16string DisplayText(std::u16string_view text);

// A file name's bytes as a file: URL and a trash's info file write them:
// every byte but the letters, digits, "-._~" and "/" as %XX (upper-case
// hex), which for UTF-8 is what QUrl::toPercentEncoding(name, "/") gives.
std::string PercentEncoded(std::string_view bytes);
// The bytes back; nothing when a '%' is not followed by two hex digits.
std::optional<std::string> PercentDecoded(std::string_view text);

// Windows-1252 byte to UTF-16 code unit; the five unassigned bytes (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the code of the same number.
char16_t AnsiCharToWide(unsigned char c);
std::u16string AnsiToUtf16(std::string_view text);
// Characters the code page cannot hold become '?'.
std::string Utf16ToAnsi(std::u16string_view text);

// UTF-16 text as little-endian bytes (the form of the program's text files)
// and back; a trailing odd byte is dropped.
std::string Utf16ToLeBytes(std::u16string_view text);
std::u16string LeBytesToUtf16(std::string_view bytes);

// The DOS OEM code page 437, by table (names in zip archives made on DOS).
std::u16string OemToUtf16(std::string_view text);

// Lower-casing of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic
// capitals; other characters are kept.
char16_t WideLowerChar(char16_t c);
std::u16string WideLowerCase(std::u16string_view text);
// Lower-casing of Windows-1252 text (ASCII and the accented capitals).
std::string AnsiLowerCase(std::string_view text);

} // namespace kolvarin::codepage
