#include "playback/kcuetags.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/playlist/kplaylistfiles.h"
#include "core/system/kfiles.h"
#include "core/text/kstrings.h"
#include "playback/kembeddedcue.h"

namespace kolvarin {

namespace {

// The track of the sheet that plays the range's file from its start.
const TKCueTrack* TrackOf(const TKCueSheet& sheet, const std::u16string& sheetName, const TKCueRange& range)
{
    for (const TKCueTrack& track : sheet.Tracks)
        if (track.Number == range.Track && track.Start == range.Start &&
            (sheetName.empty() || CueAudioFile(sheetName, track.File) == range.File))
            return &track;
    return nullptr;
}

TKCueTags TagsOf(const TKCueSheet& sheet, const TKCueTrack& track, const std::u16string& fileName)
{
    TKCueTags cue;
    TKTags& tags = cue.Tags;
    tags.Title = track.Title;
    tags.Artist = track.Performer;
    tags.Album = sheet.Title;
    tags.AlbumArtist = sheet.Performer;
    tags.Track = track.Number;
    cue.Date = sheet.Date;
    cue.Genre = sheet.Genre;
    const auto take = [&](const char* key, const std::u16string& value) {
        if (!value.empty())
            TakeGainItem(tags.Gain, key, Utf16ToUtf8(value), TGainKeys::ReplayGain, fileName);
    };
    take("REPLAYGAIN_TRACK_GAIN", track.TrackGain);
    take("REPLAYGAIN_TRACK_PEAK", track.TrackPeak);
    take("REPLAYGAIN_ALBUM_GAIN", sheet.AlbumGain);
    take("REPLAYGAIN_ALBUM_PEAK", sheet.AlbumPeak);
    return cue;
}

} // namespace

std::optional<TKCueTags> ReadCueTrackTags(const TKCueRange& range)
{
    if (const std::optional<TKCueSheet> sheet = ReadEmbeddedCueSheet(range.File))
        if (const TKCueTrack* track = TrackOf(*sheet, {}, range))
            return TagsOf(*sheet, *track, range.File);
    const size_t cut = range.File.rfind(u'/');
    if (cut == std::u16string::npos)
        return std::nullopt;
    std::vector<std::u16string> sheets;
    ScanDirectoryW(range.File.substr(0, cut + 1), u"*.cue", false, sheets);
    if (sheets.size() > kMostCueSheetsBeside)
        sheets.resize(kMostCueSheetsBeside);
    for (const std::u16string& name : sheets) {
        std::error_code error;
        const auto size = std::filesystem::file_size(Utf16ToFileName(name), error);
        if (error || size > static_cast<uintmax_t>(kMostCueSheetBesideBytes))
            continue;
        if (const std::optional<TKCueSheet> sheet = ReadCueSheetFile(name))
            if (const TKCueTrack* track = TrackOf(*sheet, name, range))
                return TagsOf(*sheet, *track, name);
    }
    return std::nullopt;
}

} // namespace kolvarin
