#include "playback/kcuetags.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "core/playlist/kplaylistfiles.h"
#include "core/system/kfiles.h"
#include "core/text/kstrings.h"
#include "playback/kembeddedcue.h"

namespace kolvarin {

namespace {

// The size and modification time of a regular file: while both stay, its
// sheet does.
struct TFileStamp {
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

std::optional<TFileStamp> StampOf(const std::u16string& fileName)
{
    struct stat st {};
    if (::stat(Utf16ToFileName(fileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return TFileStamp{st.st_size, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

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

// The sheets read, each with the stamp its file had (none: the file gave
// no sheet), the ones looked at last while they take kMostCachedBytes at
// most: hostile sheets of long lines do not pile up.
class TSheetCache {
public:
    // The sheet of fileName, read again only when its stamp changed; none
    // for a file larger than mostBytes (-1: any size).
    std::optional<TKCueSheet> Sheet(const std::u16string& fileName, int64_t mostBytes,
                                    const std::function<std::optional<TKCueSheet>()>& read)
    {
        const std::optional<TFileStamp> stamp = StampOf(fileName);
        if (!stamp || (mostBytes >= 0 && stamp->Size > mostBytes))
            return std::nullopt;
        {
            std::lock_guard lock(mutex_);
            if (const auto it = sheets_.find(fileName); it != sheets_.end() && it->second.Stamp == *stamp) {
                it->second.Used = ++uses_;
                return it->second.Sheet;
            }
        }
        // Read outside the lock: another track's start need not wait for it.
        std::optional<TKCueSheet> sheet = read();
        if (sheet)
            sheet->Problems = {}; // told when the sheet was added
        const size_t bytes = BytesOf(sheet);
        std::lock_guard lock(mutex_);
        if (const auto it = sheets_.find(fileName); it != sheets_.end())
            Forget(it);
        while (!sheets_.empty() && (bytes_ + bytes > kMostCachedBytes || sheets_.size() >= kMostCachedSheets))
            Forget(std::min_element(sheets_.begin(), sheets_.end(),
                                    [](const auto& a, const auto& b) { return a.second.Used < b.second.Used; }));
        if (bytes <= kMostCachedBytes) {
            sheets_[fileName] = {*stamp, sheet, ++uses_, bytes};
            bytes_ += bytes;
        }
        return sheet;
    }

private:
    // The sheets of a few folders of albums and their files.
    static constexpr size_t kMostCachedSheets = 2 * kMostCueSheetsBeside;
    static constexpr size_t kMostCachedBytes = 4 << 20;
    struct TEntry {
        TFileStamp Stamp;
        std::optional<TKCueSheet> Sheet;
        uint64_t Used = 0;
        size_t Bytes = 0;
    };
    using TEntries = std::map<std::u16string, TEntry>;
    void Forget(TEntries::iterator it)
    {
        bytes_ -= it->second.Bytes;
        sheets_.erase(it);
    }
    std::mutex mutex_;
    TEntries sheets_;
    uint64_t uses_ = 0;
    size_t bytes_ = 0;
};

TSheetCache& SheetCache()
{
    static TSheetCache cache;
    return cache;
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
            SheetCache().Sheet(range.File, -1, [&] { return ReadEmbeddedCueSheet(range.File); }))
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
                SheetCache().Sheet(name, kMostCueSheetBesideBytes, [&] { return ReadCueSheetFile(name); }))
            if (const TKCueTrack* track = TrackOf(*sheet, name, range))
                return TagsOf(*sheet, *track, name);
    return std::nullopt;
}

} // namespace kolvarin
