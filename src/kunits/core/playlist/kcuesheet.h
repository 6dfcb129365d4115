#pragma once

// Cue sheets: the reader of a sheet's text, and the entry name a cue track
// keeps its file and range in (saved in every playlist file as any name).
// Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvarin {

// Cue sheet times count CD frames.
inline constexpr int64_t kCueFramesPerSecond = 75;
// A sheet holds tracks 1 to 99; more are refused.
inline constexpr int kMostCueTracks = 99;
// No line of a real sheet comes near this; a longer one is passed over.
inline constexpr size_t kMostCueLine = 4096;
// The problems of a sheet told one by one; the rest are counted.
inline constexpr size_t kMostCueProblems = 100;
// The bytes of a sheet read at most: a longer file is refused unread.
inline constexpr size_t kMostCueSheetBytes = 16 * 1024 * 1024;

struct TKCueTrack {
    int Number = 0;
    std::u16string File; // as the sheet names it
    std::u16string Title, Performer; // the sheet's when the track has none
    int64_t Start = 0; // INDEX 01
    int64_t End = -1; // the next track's INDEX 01 in the same file; -1: the file's end
    std::u16string TrackGain, TrackPeak; // REM REPLAYGAIN_TRACK_*
};

struct TKCueSheet {
    std::u16string Title, Performer, Date, Genre, AlbumGain, AlbumPeak;
    std::vector<TKCueTrack> Tracks;
    // What was passed over and why, one line each, for the log and the status.
    std::vector<std::u16string> Problems;
};

// The tracks of a sheet's text that make sense, in order: each has a file
// and an INDEX 01 later than the one before it in that file. An INDEX 00
// (a pre-gap) stays with the track before, as on a CD player.
TKCueSheet ParseCueSheet(std::u16string_view text);

// A cue track as a playlist entry's file name: the audio file, the track's
// number and its range in CD frames (End -1: to the file's end).
struct TKCueRange {
    std::u16string File;
    int Track = 0;
    int64_t Start = 0;
    int64_t End = -1;
};
std::u16string CueTrackFileName(const TKCueRange& range);
// The range a name carries; none for every other name.
std::optional<TKCueRange> ParseCueTrackFileName(std::u16string_view name);
// The file whose medium an entry plays: a cue track's audio file, else the name.
std::u16string MediaFileOfEntryName(const std::u16string& name);

} // namespace kolvarin
