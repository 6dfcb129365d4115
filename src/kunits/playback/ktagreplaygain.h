#pragma once

// The ReplayGain a file's tags give, read with its other tags: gains in dB
// towards the -18 LUFS reference of ReplayGain 2.0, peaks as linear sample
// values (1.0 full scale). Each is optional; a file without a usable value
// has none.

#include <optional>
#include <string>
#include <string_view>

namespace kolvarin {

struct TKReplayGain {
    std::optional<double> TrackGain;
    std::optional<double> TrackPeak;
    std::optional<double> AlbumGain;
    std::optional<double> AlbumPeak;

    bool operator==(const TKReplayGain&) const = default;
};

// The gains and peaks (in dB, 20·log10 of a peak) a tag may give.
inline constexpr double kMinReplayGainDb = -51;
inline constexpr double kMaxReplayGainDb = 51;

// Which keys carry gains. Vorbis comments, APEv2 items, ID3v2 TXXX
// descriptions, ASF attributes and MP4 freeform names use the ReplayGain
// keys (REPLAYGAIN_TRACK_GAIN, _TRACK_PEAK, _ALBUM_GAIN, _ALBUM_PEAK in any
// letter case). Opus keeps R128_TRACK_GAIN and R128_ALBUM_GAIN instead:
// Q7.8 integers relative to -23 LUFS, on top of the header's output gain
// that the decoder applies; its REPLAYGAIN_ keys, which the format rules
// out, are not read.
enum class TGainKeys { ReplayGain, OpusR128 };

// True when key is one of the gain keys of that kind; its value then goes
// into gain unless that field has one already (the first one counts). A
// value that does not parse, or lies outside kMinReplayGainDb ..
// kMaxReplayGainDb, is left out and logged, once per file and key while
// the process runs (a bounded record; any thread).
bool TakeGainItem(TKReplayGain& gain, std::string_view key, std::string_view value, TGainKeys keys,
                  const std::u16string& fileName);

} // namespace kolvarin
