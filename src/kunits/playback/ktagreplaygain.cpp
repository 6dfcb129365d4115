/*
 * Parses ReplayGain and Opus R128 tag values into a TKReplayGain. TakeGainItem picks a key table
 * by TGainKeys and matches the key without regard to letter case. It then stores the value through
 * that row's member pointer, using the row's parser, and keeps the first value seen for each
 * field. Gains and peaks go through Number, which accepts only fixed-format decimals, and must lie
 * within kMinReplayGainDb..kMaxReplayGainDb; R128 values are Q7.8 integers shifted by 5 dB.
 * Rejected values go to LogOnce, whose process-wide record is guarded by a mutex.
 */
#include "playback/ktagreplaygain.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "core/system/kdebug.h"
#include "core/text/kstrings.h"
#include "playback/ktagtext_p.h"

namespace kolvarin {

namespace {

// Files whose bad values were logged; cleared when full, so a long session
// with many bad files logs a value again now and then rather than growing.
constexpr size_t kMaxLogged = 1024;

// ASCII only: bytes outside a..z, including every byte of a UTF-8 sequence, pass unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only key is folded, so upper must already be upper case: "replaygain_track_gain" matches
// "REPLAYGAIN_TRACK_GAIN".
bool SameKey(std::string_view key, std::string_view upper)
{
    if (key.size() != upper.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (Upper(key[i]) != upper[i])
            return false;
    return true;
}

std::string_view Trimmed(std::string_view text)
{
    // Strips every byte up to and including space, so tabs, CR, LF and NUL go as well.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// A decimal number with an optional sign, and "dB" after it when unit is
// set: "-6.02 dB", "+1.5dB", "0.988". Nothing for anything else.
std::optional<double> Number(std::string_view text, bool unit)
{
    text = Trimmed(text);
    // The unit matches in any case, and the space before it is trimmed: "-6.02 dB" becomes
    // "-6.02".
    if (unit && text.size() >= 2 && SameKey(text.substr(text.size() - 2), "DB"))
        text = Trimmed(text.substr(0, text.size() - 2));
    // std::from_chars takes no leading '+', so one is dropped here: "+1.5dB" parses as 1.5, while
    // "++1" still fails.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The empty check rejects a bare "dB" or "+", the end check rejects trailing text such as "1.5
    // x", and isfinite rejects any infinite or NaN result.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool InRange(double db) { return db >= kMinReplayGainDb && db <= kMaxReplayGainDb; }

std::optional<double> Gain(std::string_view text)
{
    const auto db = Number(text, true);
    // "-52 dB" parses but lies outside -51..+51, so it gives no value.
    return db && InRange(*db) ? db : std::nullopt;
}

std::optional<double> Peak(std::string_view text)
{
    const auto peak = Number(text, false);
    // The peak is bounded in dB: 0.988 gives about -0.1 dB and is kept. Zero or a negative peak is
    // refused before the log, and a peak above about 354.8 (+51 dB) is refused.
    return peak && *peak > 0 && InRange(20 * std::log10(*peak)) ? peak : std::nullopt;
}

// Q7.8 dB towards -23 LUFS, as ReplayGain's -18 LUFS sees it: 5 dB more.
std::optional<double> R128Gain(std::string_view text)
{
    long long q78 = 0;
    if (!tagtext::ParseInteger(Trimmed(text), -32768, 32767, q78))
        return std::nullopt;
    // Example: -1280 / 256 = -5.0, plus 5 gives 0.0 dB; 256 gives 6.0 dB. The full 16-bit range
    // reaches about -123..+133 dB, so InRange cuts off both ends.
    const double db = static_cast<double>(q78) / 256.0 + 5.0;
    return InRange(db) ? std::optional(db) : std::nullopt;
}

void LogOnce(const std::u16string& fileName, std::string_view key, std::string_view value)
{
    static std::mutex mutex;
    static std::unordered_set<std::string> logged;
    // Folding the key makes different spellings of one key count as one record.
    std::string upperKey(key);
    for (char& c : upperKey)
        c = Upper(c);
    {
        const std::lock_guard lock(mutex);
        // Dropping the whole set at kMaxLogged keeps its memory bounded.
        if (logged.size() >= kMaxLogged)
            logged.clear();
        // A failed insert means this file and key were already logged. The newline only separates
        // the two parts of the record.
        if (!logged.insert(Utf16ToUtf8(fileName) + '\n' + upperKey).second)
            return;
    }
    // The message is built outside the lock, and the value is cut to 64 bytes.
    Log("ReplayGain", "Ignored " + upperKey + "=\"" + std::string(value.substr(0, 64)) + "\" of " +
                          Quoted(Utf16ToUtf8(fileName)) + ": not a number within -51..+51 dB");
}

// One row per accepted key: its upper-case text, the TKReplayGain field it fills, and the parser
// for its value.
struct TGainKey {
    std::string_view Key;
    std::optional<double> TKReplayGain::*Field;
    std::optional<double> (*Parse)(std::string_view);
};

constexpr TGainKey kReplayGainKeys[] = {
    {"REPLAYGAIN_TRACK_GAIN", &TKReplayGain::TrackGain, Gain},
    {"REPLAYGAIN_TRACK_PEAK", &TKReplayGain::TrackPeak, Peak},
    {"REPLAYGAIN_ALBUM_GAIN", &TKReplayGain::AlbumGain, Gain},
    {"REPLAYGAIN_ALBUM_PEAK", &TKReplayGain::AlbumPeak, Peak},
};

// Only gains are read for Opus, so TrackPeak and AlbumPeak stay empty in this mode.
constexpr TGainKey kOpusKeys[] = {
    {"R128_TRACK_GAIN", &TKReplayGain::TrackGain, R128Gain},
    {"R128_ALBUM_GAIN", &TKReplayGain::AlbumGain, R128Gain},
};

} // namespace

bool TakeGainItem(TKReplayGain& gain, std::string_view key, std::string_view value, TGainKeys keys,
                  const std::u16string& fileName)
{
    // A generic lambda, so both arrays, of different lengths, share one loop.
    const auto take = [&](const auto& table) {
        for (const TGainKey& k : table) {
            if (!SameKey(key, k.Key))
                continue;
            std::optional<double>& field = gain.*k.Field;
            // A repeated key is still consumed (true) but is neither parsed nor logged.
            if (field)
                return true;
            field = k.Parse(value);
            // A rejected value leaves the field empty, so a later item with the same key can still
            // fill it.
            if (!field)
                LogOnce(fileName, key, value);
            return true;
        }
        return false;
    };
    // Any value other than OpusR128 selects the ReplayGain keys.
    return keys == TGainKeys::OpusR128 ? take(kOpusKeys) : take(kReplayGainKeys);
}

} // namespace kolvarin
