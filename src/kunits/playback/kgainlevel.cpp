/*
 * Turns a file's ReplayGain tags and the settings into the linear factor it plays at, and compares
 * two tag sets to tell whether the next track goes on with the same album. The factor takes the
 * album or the track pair by mode, falls back to the other pair when the chosen gain is missing or
 * not finite, adds the clamped pre-amp and caps the result by the peak.
 */
#include "playback/kgainlevel.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/settings/kconfig.h"

namespace kolvarin {

namespace {

// A value a tag gave that is fit to compute with; tag readers bound them
// already, this keeps a NaN or infinity from any other source out.
std::optional<double> Finite(const std::optional<double>& value)
{
    // A present but non-finite value becomes nullopt, so a NaN counts as an untagged gain.
    return value && std::isfinite(*value) ? value : std::nullopt;
}

} // namespace

float ReplayGainFactor(const TKReplayGain& gain, const TKConfig& config)
{
    const auto mode = static_cast<TGainMode>(config.ReplayGain.Mode);
    // A mode number above Automatic counts as Off.
    if (mode == TGainMode::Off || mode > TGainMode::Automatic)
        return 1.0f;
    // Automatic takes the track pair when the play mode is on with Mode 2.
    const bool random = config.PlayMode.Enabled && config.PlayMode.Mode == 2;
    const bool album = mode == TGainMode::Album || (mode == TGainMode::Automatic && !random);
    std::optional<double> db = Finite(album ? gain.AlbumGain : gain.TrackGain);
    std::optional<double> peak = Finite(album ? gain.AlbumPeak : gain.TrackPeak);
    if (!db) {
        db = Finite(album ? gain.TrackGain : gain.AlbumGain);
        peak = Finite(album ? gain.TrackPeak : gain.AlbumPeak);
    }
    const int preAmp = db ? config.ReplayGain.PreAmp : config.ReplayGain.UntaggedPreAmp;
    // E.g. a -6 dB gain with pre-amp 0 gives 10^(-0.3), about 0.501. With no gain at all, the
    // untagged pre-amp alone sets the level.
    double factor = std::pow(10.0, (db.value_or(0) + std::clamp(preAmp, -15, 15)) / 20.0);
    // E.g. +6 dB gives about 1.995; a peak of 0.8 caps that at 1.25.
    if (db && config.ReplayGain.PreventClipping && peak && *peak > 0)
        factor = std::min(factor, 1.0 / *peak);
    return static_cast<float>(factor);
}

float ReplayGainFactor(const TKReplayGain& file, const TKReplayGain& sheet, const TKConfig& config)
{
    // A sheet gain equal to a default-constructed one means the sheet gave none.
    return ReplayGainFactor(sheet == TKReplayGain() ? file : sheet, config);
}

bool FollowsOnAlbum(const TKTags& playing, const TKTags& next)
{
    const auto& artistOf = [](const TKTags& tags) -> const std::u16string& {
        return tags.AlbumArtist.empty() ? tags.Artist : tags.AlbumArtist;
    };
    // A track number of 0 or below never matches, so untracked files never join.
    return !playing.Album.empty() && playing.Album == next.Album && !artistOf(playing).empty() &&
           artistOf(playing) == artistOf(next) && playing.Track > 0 && next.Track == playing.Track + 1;
}

} // namespace kolvarin
