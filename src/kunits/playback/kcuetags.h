#pragma once

// The tags of a cue track, from the sheet that gives it: the sheet its audio
// file carries, else a .cue file beside the audio file that names it. Any
// thread, one track at a time.

#include <optional>

#include "core/playlist/kcuesheet.h"
#include "playback/ktagcaption.h"

namespace kolvarin {

// The sheets beside a file looked at, at most: a folder of a few albums
// has a few, and each is read whole.
inline constexpr size_t kMostCueSheetsBeside = 32;
// Nor is a larger one: a sheet of 99 tracks takes a few kilobytes.
inline constexpr int64_t kMostCueSheetBesideBytes = 1 << 20;

struct TKCueTags {
    // The track's TITLE and PERFORMER as title and artist, the sheet's TITLE
    // as album and its PERFORMER as album artist, the track's number, and
    // the REM REPLAYGAIN_ gains and peaks (the track's own and the sheet's
    // album values; values out of bounds are left out, as a tag's are).
    TKTags Tags;
    std::u16string Date, Genre; // the sheet's REM DATE and GENRE
};

// None when no sheet gives the track. A sheet is read again only once its
// file's size or modification time changed (a few dozen sheets of a few
// MiB in all are kept), as a track starts and again for the track after it.
std::optional<TKCueTags> ReadCueTrackTags(const TKCueRange& range);

} // namespace kolvarin
