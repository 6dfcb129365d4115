/*
 * Converts equalizer band values between the stored integers, the text the user sees and preset
 * files. A stored value is an offset from EqualizerNeutralValue: the gain text, the dB figure and
 * the saved lines all subtract it, and loading adds it back and clamps the result to
 * 0..EqualizerMaxValue. A preset is text: a header framed by kRule lines, then one "EQBand<n> [
 * <gain> ]" line per band in band order. Loading reads one line per band through
 * ReadLnSkipComments, and saving goes through an atomic file write.
 */
#include "playback/kequalizer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/stream/kreadln.h"
#include "core/text/kstrings.h"
#include "playback/ktagfile_p.h"
#include "playback/ktagtext_p.h"

namespace kolvarin {

namespace {

// Indexed by band number; GetEqualizerBandName returns an empty string for any band outside
// 0..EqualizerBandCount-1.
constexpr std::array<const char16_t*, EqualizerBandCount> kBandNames = {
    u"60 Hz", u"170 Hz", u"310 Hz", u"600 Hz", u"1 KHz", u"3 KHz", u"6 KHz", u"12 KHz", u"14 KHz", u"16 KHz"};

const char kRule[] = "///////////////////////////////////";

void SkipSpaces(std::string_view text, size_t& pos)
{
    // The cast to unsigned char keeps a byte above 127 from reaching isspace as a negative value,
    // which would be undefined.
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
}

// Matches "EQBand<band> [ %d ]" the way scanf does: blanks in the pattern
// match any run of white space, and what follows the number is not looked at.
bool ParseBandLine(std::string_view line, int band, long long& gain)
{
    // The band number follows "EQBand" in decimal with nothing between, e.g. band 3 needs the line
    // to start "EQBand3".
    std::string prefix = "EQBand" + std::to_string(band);
    if (line.substr(0, prefix.size()) != prefix)
        return false;
    size_t pos = prefix.size();
    SkipSpaces(line, pos);
    if (pos >= line.size() || line[pos] != '[')
        return false;
    ++pos;
    SkipSpaces(line, pos);
    size_t end = pos;
    if (end < line.size() && (line[end] == '+' || line[end] == '-'))
        ++end;
    // The run of sign and digits is at most 12 characters, so the largest value, 999999999999,
    // stays inside the ±2^40 bounds given below.
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) && end - pos < 12)
        ++end;
    return tagtext::ParseInteger(line.substr(pos, end - pos), -(1LL << 40), 1LL << 40, gain);
}

} // namespace

std::u16string GetEqualizerBandName(int band)
{
    if (band < 0 || band >= EqualizerBandCount)
        return {};
    return kBandNames[band];
}

std::u16string GetEqualizerBandGainText(int value)
{
    // E.g. a value one step above neutral gives "+1 db", and neutral itself gives "+0 db".
    int gain = value - EqualizerNeutralValue;
    std::string text = std::string(gain >= 0 ? "+" : "").append(std::to_string(gain)).append(" db");
    return AnsiToUtf16(text);
}

float EqualizerGainDb(int value) { return static_cast<float>(value - EqualizerNeutralValue); }

int VideoEqualizerGain(int value)
{
    // A linear map of 0..24 onto -100..100: 0 gives -100, 12 gives 0 and 24 gives 100, with halves
    // rounded away from zero.
    return static_cast<int>(std::lround(static_cast<float>(value) * 200.0f / 24.0f - 100.0f));
}

bool LoadEqualizerPreset(const std::u16string& fileName, TEqualizerValues& values)
{
    // A preset is some 400 bytes: anything much larger, or no file at all (a
    // pipe, a device), is not read, so that it cannot hold the window.
    constexpr std::uintmax_t kMostPresetBytes = 64 * 1024;
    const std::filesystem::path path(Utf16ToFileName(fileName));
    std::error_code error;
    // The error_code overloads make a missing or unreadable path return false instead of throwing,
    // and file_size is only asked of a regular file.
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > kMostPresetBytes)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string line;
    // Each band takes the next line. A line that does not match its band leaves that band's value
    // as the caller passed it, so a short file still loads.
    for (int band = 0; band < EqualizerBandCount; ++band) {
        ReadLnSkipComments(file, line);
        long long gain = 0;
        // A gain beyond the range is clamped to the nearest end rather than refused.
        if (ParseBandLine(line, band, gain))
            values.Band[band] =
                static_cast<int>(std::clamp<long long>(gain + EqualizerNeutralValue, 0, EqualizerMaxValue));
    }
    // True whenever the file opened, even if no band line matched.
    return true;
}

bool SaveEqualizerPreset(const std::u16string& fileName, const TEqualizerValues& values)
{
    // Lines end in CRLF.
    std::string text = std::string(kRule) + "\r\n// Kolvarin Equalizer Preset File\r\n" + kRule + "\r\n";
    for (int band = 0; band < EqualizerBandCount; ++band)
        text += "EQBand" + std::to_string(band) + " [ " + std::to_string(values.Band[band] - EqualizerNeutralValue) +
                " ]\r\n";
    return tagfile::WriteFileAtomically(fileName, text);
}

} // namespace kolvarin
