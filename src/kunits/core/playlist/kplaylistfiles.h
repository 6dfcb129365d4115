#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/playlist/kcuesheet.h"
#include "core/playlist/kplaylist.h"

namespace kolvarin {

// The playlist files: the player's own binary .kpl (read and written) and the
// .pls and .m3u text lists (read), and cue sheets (read). The Load procedures append to the global
// playlist through the playlist procedures; a file that is refused leaves the
// playlist exactly as it was (also with the clear flag). After a load the
// playlist window repaints and, with the play flag and nothing playing or
// paused, playback starts. Main thread only. File names are UTF-8.

using TKPlaylistEntries = std::vector<std::unique_ptr<TKPlaylistEntry>>;

enum class TKplStatus {
    Ok,
    Unreadable, // the file cannot be read
    BadMagic, // neither "KPL2" nor "KPLW"
    BadHeader, // header size not 24, or an unknown token
    BadCount, // negative, 100 million or more, or more than the bytes can hold
    Truncated, // a record runs past the end
    BadLength, // a time length above 8 or a track length above 2
};

struct TKplResult {
    TKplStatus Status = TKplStatus::Ok;
    int64_t Offset = 0; // where the fault was found
    explicit operator bool() const { return Status == TKplStatus::Ok; }
};

// The ten header tokens; the writer uses the first nine.
extern const char* const KplHeaderTokens[10];

// Parses .kpl bytes of either version into Entries (cleared first). On a
// fault Entries is left empty. Allocates no more than the bytes can describe.
TKplResult ParseKplFile(std::string_view bytes, TKPlaylistEntries& entries);
// What a refused .kpl is, for the log: the fault and its byte offset.
std::string KplFaultText(const TKplResult& result);
// The .kpl bytes of the playlist with the given header token (0..9).
std::string BuildKplFile(const TKPlaylist& playlist, int tokenIndex);
// The token a save writes: r from 0 to 98, then r + 1 draws from 0 to 8; the last.
int ChooseKplToken();

// The entries of a .pls text and its NumberOfEntries (a huge one saturates);
// -1 when "[playlist]" or a numeric "NumberOfEntries" is missing. Entries
// without a "File" line are skipped, so a count above the entries present
// loads those there are.
int64_t ParsePlsText(std::u16string_view text, TKPlaylistEntries& entries);
// The entries of an .m3u text; relative entry lines are resolved against Folder.
void ParseM3uText(std::u16string_view text, const std::u16string& folder, TKPlaylistEntries& entries);

// Writes the global playlist as a .kpl (temporary file, renamed over the old
// one). Throws std::runtime_error when it cannot be written; the old file is kept.
void SavePlaylistFile(const std::string& fileName);
// Each returns true when the file was read and taken. A refused .kpl reports
// media problem 1040 and logs its fault, a refused .pls error 1050 (module
// "TKGlobal").
bool LoadPlaylistFile(const std::string& fileName, bool play, bool clear);
// What a .pls or .m3u does with the cue sheets it lists: each becomes its
// tracks at once (which measures their audio files), or stays an entry of
// the sheet's name for the caller to read (CueSheetFileTracks) and replace.
enum class TListedCueSheets { Tracks, Entries };
bool LoadPlsFile(const std::string& fileName, bool play, bool clear,
                 TListedCueSheets cueSheets = TListedCueSheets::Tracks);
bool LoadM3uFile(const std::string& fileName, bool play, bool clear,
                 TListedCueSheets cueSheets = TListedCueSheets::Tracks);
// A cue sheet: one entry per track whose audio file is there, named in the
// cue track form (core/playlist/kcuesheet.h). What is passed over goes to
// the log and, the first of it, to the status line; a sheet with nothing to
// play leaves the playlist as it was and returns false. The .pls and .m3u
// loaders take the sheets they list the same way.
bool LoadCueFile(const std::string& fileName, bool play, bool clear);
// The tracks of a sheet read already (one an audio file carries), named for
// sheetName, and what they passed over. Measures the files the tracks name:
// any thread, as it may take long.
struct TKCueTracks {
    TKPlaylistEntries Entries;
    std::vector<std::u16string> Problems;
};
TKCueTracks CueSheetTracks(const TKCueSheet& sheet, const std::u16string& sheetName);
// The same of a sheet file, whose problems include its own and that it
// cannot be read. Any thread.
TKCueTracks CueSheetFileTracks(const std::u16string& sheetName);
bool IsCueSheetName(const std::u16string& name);
// Reports what a sheet's tracks passed over, under sheetName, as a sheet
// file's problems are.
void ReportCueProblems(const std::u16string& sheetName, const std::vector<std::u16string>& problems);
// Leaves out of a folder's files the audio files that a cue sheet among
// them names: the sheet's tracks stand for those files, which are then not
// added a second time as a whole. A sheet that cannot be read names none.
// Nothing is reported: adding the sheet reports its problems.
void LeaveOutFilesOfCueSheets(std::vector<std::u16string>& files);
// A sheet file read and parsed, its problems kept and not reported; none
// when it cannot be read or is larger than kMostCueSheetBytes.
std::optional<TKCueSheet> ReadCueSheetFile(const std::u16string& sheetName);
// The audio file a FILE line of the sheet names: relative to the sheet's
// folder, with backslashes as slashes.
std::u16string CueAudioFile(const std::u16string& sheetName, std::u16string file);

} // namespace kolvarin
