#pragma once

// Writing measured ReplayGain into a file's own tag, without touching its
// sound: Vorbis comments (FLAC, Ogg Vorbis, Ogg FLAC, Speex), Opus's
// R128_TRACK_GAIN and R128_ALBUM_GAIN (Q7.8 dB towards -23 LUFS, no peaks),
// ID3v2 TXXX frames (MPEG audio), APEv2 items (Monkey's Audio, WavPack,
// Musepack), MP4 freeform items and ASF attributes. Any thread, one file per
// call.

#include <cstdint>
#include <optional>
#include <string>

namespace kolvarin {

// The figures of one file: gains in dB towards -18 LUFS, peaks as linear
// sample values. No album figures: the file's album gain and peak are
// removed, as they would describe another measure.
struct TKGainFigures {
    double TrackGain = 0;
    double TrackPeak = 0;
    std::optional<double> AlbumGain;
    std::optional<double> AlbumPeak;
};

enum class TGainWriteResult : uint8_t { Written, Missing, ReadOnly, Unsupported, Failed };

// Replaces the file's ReplayGain fields (in any letter case) by the figures,
// keeping every other field. The new file is an edited copy put in the
// old one's place, with the old one's owner and mode; a file whose owner may
// not write it is ReadOnly and left alone. Anything but Written leaves the
// file as it was.
TGainWriteResult WriteGainTags(const std::u16string& fileName, const TKGainFigures& figures);

// "+1.23 dB" and "0.987654", whatever the locale.
std::string GainText(double db);
std::string PeakText(double peak);

} // namespace kolvarin
