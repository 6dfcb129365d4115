#include "playback/kcuetags.h"

#include <functional>
#include <vector>

#include "core/playlist/kplaylistfiles.h"
#include "core/system/kfiles.h"
#include "core/system/kstampedcache.h"
#include "core/text/kstrings.h"
#include "playback/kembeddedcue.h"

namespace kolvarin {

namespace {

// The memory a sheet takes, near enough.
size_t BytesOf(const std::optional<TKCueSheet>& sheet)
{
    if (!sheet)
        return 0;
    size_t chars = sheet->Title.size() + sheet->Performer.size() + sheet->Date.size() + sheet->Genre.size() +
                   sheet->AlbumGain.size() + sheet->AlbumPeak.size();
    for (const TKCueTrack& t : sheet->Tracks)
        chars += t.File.size() + t.Title.size() + t.Performer.size() + t.TrackGain.size() + t.TrackPeak.size();
    return sizeof(TKCueSheet) + sheet->Tracks.size() * sizeof(TKCueTrack) + chars * sizeof(char16_t);
}

// The sheets read (none: the file gave no sheet), the ones looked at last
// while they take 4 MiB at most: hostile sheets of long lines do not pile
// up. The sheets of a few folders of albums and their files.
TKStampedCache<std::optional<TKCueSheet>>& SheetCache()
{
    static TKStampedCache<std::optional<TKCueSheet>> cache(2 * kMostCueSheetsBeside, 4 << 20);
    return cache;
}

// The sheet of fileName, read again only when the file changed; none for a
// file larger than mostBytes (-1: any size).
std::optional<TKCueSheet> CachedSheet(const std::u16string& fileName, int64_t mostBytes,
                                      const std::function<std::optional<TKCueSheet>()>& read)
{
    std::optional<std::optional<TKCueSheet>> kept = SheetCache().Get(
        fileName, mostBytes,
        [&] {
            std::optional<TKCueSheet> sheet = read();
            if (sheet)
                sheet->Problems = {}; // told when the sheet was added
            return sheet;
        },
        &BytesOf);
    return kept ? std::move(*kept) : std::nullopt;
}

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
    if (const std::optional<TKCueSheet> sheet =
            CachedSheet(range.File, -1, [&] { return ReadEmbeddedCueSheet(range.File); }))
        if (const TKCueTrack* track = TrackOf(*sheet, {}, range))
            return TagsOf(*sheet, *track, range.File);
    const size_t cut = range.File.rfind(u'/');
    if (cut == std::u16string::npos)
        return std::nullopt;
    std::vector<std::u16string> sheets;
    ScanDirectoryW(range.File.substr(0, cut + 1), u"*.cue", false, sheets);
    if (sheets.size() > kMostCueSheetsBeside)
        sheets.resize(kMostCueSheetsBeside);
    for (const std::u16string& name : sheets)
        if (const std::optional<TKCueSheet> sheet =
                CachedSheet(name, kMostCueSheetBesideBytes, [&] { return ReadCueSheetFile(name); }))
            if (const TKCueTrack* track = TrackOf(*sheet, name, range))
                return TagsOf(*sheet, *track, name);
    return std::nullopt;
}

} // namespace kolvarin
