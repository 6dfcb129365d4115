/*
 * Helper routines for the script engine: a table-driven checksum, a process-wide pseudo-random
 * generator, number-to-text conversion in bases 2 to 36, and path, trimming, case and whole-word
 * text operations on single-byte strings. A few are thin wrappers that pass fixed arguments to
 * their general form, such as the hex converters. The random routines share one lazily created
 * state, so each call advances the sequence seen by every other caller. ExecAndWait starts a shell
 * through posix_spawn and blocks until it exits.
 */
#include "script/lumosupport.h"

#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstring>
#include <fstream>

#include "base/bytereader.h"

extern char** environ;

namespace kolvarin::script {

namespace {

// Table 0 is the classic byte table; tables 1 to 3 advance it by one more
// byte each, so four bytes go through in one step.
std::array<std::array<uint32_t, 256>, 4> MakeCrcTables()
{
    // Each of the 256 entries of table 0 is the byte's remainder after eight shift-and-xor steps;
    // the three later tables are derived from it and must be filled after it.
    std::array<std::array<uint32_t, 256>, 4> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < 4; ++k)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}

// Generator state: the seed comes from the steady clock in milliseconds, cut to 32 bits, so
// sequences differ between runs; multiplier and increment stay fixed.
struct RandomState {
    uint32_t seed = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    uint32_t multiplier = 134775813;
    uint32_t increment = 1;
};

RandomState& Random()
{
    // Created on the first call and shared by every later caller.
    static RandomState state;
    return state;
}

bool IsIdentChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Builds the digits most significant first by prepending remainders, e.g. 255 in base 16 gives "F"
// then "FF". A value of 0 yields an empty string, not "0".
std::string Digits(uint32_t value, uint32_t base)
{
    std::string text;
    while (value) {
        text.insert(text.begin(), kDigits[value % base]);
        value /= base;
    }
    return text;
}

} // namespace

uint32_t Crc32(std::string_view bytes)
{
    static const auto t = MakeCrcTables();
    // An empty input gives 0, which is also what the loops below would return for it.
    if (bytes.empty())
        return 0;
    uint32_t crc = 0xFFFFFFFFu;
    size_t i = 0;
    // Whole four-byte words first, folded in with the four tables at once; the remaining 0 to 3
    // bytes go through table 0 one at a time.
    for (; i + 4 <= bytes.size(); i += 4) {
        crc ^= Le32(reinterpret_cast<const uint8_t*>(bytes.data() + i));
        crc = t[3][crc & 0xFF] ^ t[2][(crc >> 8) & 0xFF] ^ t[1][(crc >> 16) & 0xFF] ^ t[0][crc >> 24];
    }
    for (; i < bytes.size(); ++i)
        crc = (crc >> 8) ^ t[0][(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFF];
    return ~crc;
}

uint32_t RandomInt()
{
    RandomState& r = Random();
    r.seed = r.seed * r.multiplier + r.increment;
    return r.seed * r.seed;
}

float RandomFloat()
{
    // Exponent bits fixed and 23 random mantissa bits give a float in [2, 4); after subtracting 3
    // it lies in [-1, 1), and the absolute value folds that into 0..1, e.g. mantissa 0 gives 2 - 3
    // = -1, returned as 1.
    uint32_t bits = 0x40000000u | (RandomInt() & 0x7FFFFF); // 2 + m / 2^22
    float value;
    std::memcpy(&value, &bits, 4);
    value -= 3.0f;
    return value < 0 ? -value : value;
}

std::string IntToBase(int32_t value, int32_t base)
{
    // Zero and bases outside 2..36 both return an empty string.
    if (value == 0 || base < 2 || base > 36)
        return {};
    // Negating in unsigned arithmetic keeps the most negative value in range: -2147483648 gives
    // magnitude 2147483648. So IntToBase(-255, 16) returns "-FF".
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    std::string text = value < 0 ? "-" : "";
    text += Digits(magnitude, static_cast<uint32_t>(base));
    return text;
}

std::string IntToHex(int32_t value) { return IntToBase(value, 16); }

std::string UIntToBase(uint32_t value, uint32_t base)
{
    if (value == 0 || base < 2 || base > 36)
        return {};
    return Digits(value, base);
}

std::string UIntToHex(uint32_t value) { return UIntToBase(value, 16); }

std::string IntToStr(int32_t value) { return std::to_string(value); }

std::string ExtractFileExt(std::string_view path)
{
    // Walks back from the end; the first dot found returns the extension with its dot ("a.b.txt"
    // gives ".txt"), while a separator met first gives none ("dir.x/file" gives "").
    for (size_t i = path.size(); i-- > 0;) {
        char c = path[i];
        if (c == '.')
            return std::string(path.substr(i));
        if (c == '\\' || c == '/' || c == ':')
            break;
    }
    return {};
}

std::string ExtractFileName(std::string_view path)
{
    // Drive colons count as separators too, so "c:name" gives "name"; a path with no separator is
    // returned whole.
    size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension)
{
    std::string ext = ExtractFileExt(path);
    // Cuts off the old extension, dot included, and appends the new one as given: "a.txt" with
    // ".bak" gives "a.bak", "a" with ".bak" gives "a.bak".
    return std::string(path.substr(0, path.size() - ext.size())) + std::string(extension);
}

std::string_view TrimView(std::string_view text)
{
    size_t begin = 0, end = text.size();
    // Bytes below 33 (space and control characters) are trimmed; the unsigned cast keeps bytes of
    // 128 and above as text.
    while (begin < end && static_cast<unsigned char>(text[begin]) < 33)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) < 33)
        --end;
    return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string UpperCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

std::string LowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

size_t FindWholeWord(std::string_view text, std::string_view word, size_t start)
{
    if (word.empty())
        return 0;
    // START is 1-based; 0 and 1 both begin at the first character.
    size_t from = start < 1 ? 0 : start - 1;
    while (from <= text.size()) {
        size_t at = text.find(word, from);
        if (at == std::string_view::npos)
            return 0;
        bool before = at > 0 && IsIdentChar(text[at - 1]);
        // A match counts only when neither neighbour is a letter, digit or underscore, so "a" is
        // found in "a+b" but skipped in "ab".
        bool after = at + word.size() < text.size() && IsIdentChar(text[at + word.size()]);
        if (!before && !after)
            return at + 1;
        // Resume one past a rejected hit so overlapping candidates are still tried.
        from = at + 1;
    }
    return 0;
}

std::string ReplaceWholeWords(std::string_view text, std::string_view word, std::string_view replacement)
{
    std::string out(text);
    // Empty WORD makes FindWholeWord return 0, so the text comes back unchanged.
    size_t pos = FindWholeWord(out, word, 1);
    while (pos) {
        out.replace(pos - 1, word.size(), replacement);
        // The next search starts just past the inserted text, so a replacement that contains WORD
        // is not matched again: "a b a" with "a" to "xy" resumes at 1-based position 3 and then
        // finds the second "a" at 6.
        pos = FindWholeWord(out, word, pos + replacement.size());
    }
    return out;
}

bool FileExists(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file.is_open();
}

bool ExecAndWait(const std::string& fileName, const std::string& parameters)
{
    // A non-empty file name is wrapped in double quotes and followed by the parameters; the whole
    // command goes to /bin/sh -c.
    std::string command = fileName.empty() ? parameters : "\"" + fileName + "\" " + parameters;
    std::string shell = "/bin/sh", flag = "-c";
    // argv points into these local strings, which stay alive until the spawn call has returned.
    char* argv[] = {shell.data(), flag.data(), command.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    // The exit status is collected but not examined; the result only reports whether the spawn
    // succeeded.
    waitpid(pid, &status, 0);
    return true;
}

} // namespace kolvarin::script
