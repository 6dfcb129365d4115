#pragma once

// The loudness of an audio file by EBU R128 (libebur128), as ReplayGain 2.0
// measures it: the integrated loudness of the decoded sound and its highest
// sample. One file is decoded once, by FFmpeg as the player's decoders do;
// any thread, one file per call.

#include <atomic>
#include <memory>
#include <span>
#include <string>

namespace kolvarin {

// ReplayGain 2.0 plays every track at this loudness.
inline constexpr double kReplayGainReferenceLufs = -18;

// Why a file was not measured.
enum class TMeasureFault : uint8_t { None, Missing, NotDecoded, Silent, Cancelled };

// One measured file. Kept whole until its album is measured too: the album's
// loudness comes from the blocks of all its files, not from their figures.
class TKLoudness {
public:
    TKLoudness();
    ~TKLoudness();
    TKLoudness(TKLoudness&&) noexcept;
    TKLoudness& operator=(TKLoudness&&) noexcept;

    // Decodes the file's first audio stream from start to end. A file that
    // cannot be decoded, holds nothing louder than the gate, or whose
    // measure was cancelled (cancel set, looked at between packets) gives
    // its fault and no figures. Streams of more than 8 channels, or of a
    // rate outside 1 kHz .. 768 kHz, are not decoded.
    TMeasureFault Measure(const std::u16string& fileName, const std::atomic<bool>& cancel);

    // LUFS; valid after a Measure without fault.
    double Lufs() const { return lufs_; }
    // The highest sample value of any channel, 1.0 full scale.
    double Peak() const { return peak_; }
    // ReplayGain's gain in dB: the way to the reference.
    double Gain() const { return kReplayGainReferenceLufs - lufs_; }

    // The integrated loudness of the files together; -infinity for silence
    // or none.
    static double AlbumLufs(std::span<const TKLoudness* const> files);

private:
    // libebur128's measure, which the album's takes whole.
    struct TState;
    std::unique_ptr<TState> state_;
    double lufs_ = 0;
    double peak_ = 0;
};

} // namespace kolvarin
