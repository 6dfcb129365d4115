#pragma once

// What the tags of an audio file make of its level and of its join to the
// next one: the ReplayGain factor by the settings, and whether the next
// entry goes on with the same album. Pure rules; any thread.

#include "playback/ktagcaption.h"

namespace kolvarin {

class TKConfig;

// How a file's ReplayGain is chosen (the settings' ReplayGain.Mode).
enum class TGainMode : uint8_t { Off, Track, Album, Automatic };

// The linear factor the file plays at: its track or album gain (Automatic:
// the album's while the play mode plays in order, the track's when random;
// the other one where the chosen one is missing) with the pre-amp, bounded
// by its peak when clipping is prevented; the untagged pre-amp for a file
// without a gain. 1 when ReplayGain is off.
float ReplayGainFactor(const TKReplayGain& gain, const TKConfig& config);
// A cue track's: its sheet's gains where the sheet gives any, else its file's.
float ReplayGainFactor(const TKReplayGain& file, const TKReplayGain& sheet, const TKConfig& config);

// True when next is the track after playing on the same album: the same
// album and album artist (the artist where no album artist is set), neither
// empty, and a track number one higher.
bool FollowsOnAlbum(const TKTags& playing, const TKTags& next);

} // namespace kolvarin
