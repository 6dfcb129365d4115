/*
 * Reads a cue sheet's text into a TKCueSheet, and turns one of its tracks into a playlist entry
 * name and back again. ParseCueSheet walks the text line by line and keeps one track open at a
 * time. Each TRACK line, and the end of the text, hands that track to closeTrack, which checks it
 * and appends it. A last pass then sets each track's End from the next track of the same file.
 * Problems are stored in the sheet with their line numbers through TKProblems, which caps how many
 * are kept. An entry name is the file name, then the mark, then "NN=start-end", and
 * ParseCueTrackFileName reads that form back.
 */
#include "core/playlist/kcuesheet.h"

#include <algorithm>

#include "core/text/kstrings.h"

namespace kolvarin {

namespace {

// The mark is searched for from the end of a name, so a file name that itself contains the mark
// still parses.
constexpr std::u16string_view kRangeMark = u"#cue";
// Frames of 9999 minutes: more digits than a sheet's time or a name's range holds.
constexpr size_t kMostDigits = 12;

// Only space and tab separate words; line breaks are already removed by the line loop.
bool isSpace(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view trimmed(std::u16string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// The first word and the rest after it.
std::u16string_view nextWord(std::u16string_view& s)
{
    // Example: "  TRACK 01 AUDIO" returns "TRACK" and leaves s as "01 AUDIO"; an empty s returns
    // an empty word.
    s = trimmed(s);
    size_t end = 0;
    while (end < s.size() && !isSpace(s[end]))
        ++end;
    const std::u16string_view word = s.substr(0, end);
    s = trimmed(s.substr(end));
    return word;
}

bool sameWord(std::u16string_view a, std::u16string_view b)
{
    // Case is folded for ASCII letters only, so "file" and "File" match FILE, while letters
    // outside A-Z are compared as they are.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// A value as it stands, or the text between its quotes.
std::u16string unquoted(std::u16string_view s)
{
    s = trimmed(s);
    if (s.size() >= 2 && s.front() == u'"') {
        // The last quote is the closing one, so inner quotes stay: "A "B" C" gives A "B" C, and
        // anything after the last quote is dropped. A value with only its opening quote falls
        // through and keeps that quote.
        const size_t close = s.rfind(u'"');
        if (close > 0)
            return std::u16string(s.substr(1, close - 1));
    }
    return std::u16string(s);
}

// A FILE line's name: quoted, or all but the type word after it.
std::u16string fileNameOf(std::u16string_view s)
{
    s = trimmed(s);
    if (!s.empty() && s.front() == u'"')
        return unquoted(s);
    // Without quotes the last word is taken as the type: "song.wav WAVE" gives song.wav, and a
    // single word is kept whole.
    const size_t space = s.find_last_of(u" \t");
    return std::u16string(trimmed(space == std::u16string_view::npos ? s : s.substr(0, space)));
}

// A number of at most kMostDigits digits; -1 for anything else.
int64_t numberOf(std::u16string_view s)
{
    // Twelve digits stay below 10^12, so n cannot overflow int64_t; signs, spaces and empty text
    // all give -1.
    if (s.empty() || s.size() > kMostDigits)
        return -1;
    int64_t n = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// "mm:ss:ff" in frames; -1 when it is not a time.
int64_t framesOf(std::u16string_view s)
{
    const size_t a = s.find(u':');
    const size_t b = a == std::u16string_view::npos ? a : s.find(u':', a + 1);
    // The time needs two colons; a third colon ends up in the frames part, which then becomes -1.
    if (b == std::u16string_view::npos)
        return -1;
    const int64_t m = numberOf(s.substr(0, a)), sec = numberOf(s.substr(a + 1, b - a - 1)),
                  f = numberOf(s.substr(b + 1));
    if (m < 0 || sec < 0 || sec >= 60 || f < 0 || f >= kCueFramesPerSecond || m > 99999)
        return -1;
    // Example: "03:20:10" gives (3·60+20)·kCueFramesPerSecond+10. The minutes may have more than
    // two digits, up to 99999.
    return (m * 60 + sec) * kCueFramesPerSecond + f;
}

std::u16string lineText(size_t line, std::u16string_view what)
{
    return u"line " + Utf8ToUtf16(std::to_string(line)) + u": " + std::u16string(what);
}

// A problem told, up to kMostCueProblems; the rest are only counted.
struct TKProblems {
    TKCueSheet& Sheet;
    size_t More = 0;
    void Add(std::u16string text)
    {
        // Once the cap is reached only More grows, and ParseCueSheet adds one summary line for
        // those problems at the end.
        if (Sheet.Problems.size() < kMostCueProblems)
            Sheet.Problems.push_back(std::move(text));
        else
            ++More;
    }
};

// The track being read: kept when it has a file and its INDEX 01.
struct TKOpenTrack {
    TKCueTrack Track;
    // This is false for any TRACK type other than AUDIO, and such tracks are dropped at close
    // without a problem being recorded.
    bool Audio = true;
    bool HasStart = false;
    // The number of the TRACK line, used in every problem reported for this track.
    size_t Line = 0;
};

void closeTrack(TKCueSheet& sheet, TKProblems& problems, std::optional<TKOpenTrack>& open)
{
    if (!open)
        return;
    // The track is taken out and the slot reset before any check, so every return leaves no track
    // open.
    TKOpenTrack t = std::move(*open);
    open.reset();
    if (!t.Audio)
        return;
    const auto say = [&](std::u16string_view why) {
        problems.Add(
            lineText(t.Line, u"track " + Utf8ToUtf16(std::to_string(t.Track.Number)) + u" " + std::u16string(why)));
    };
    // The checks run in this order, and only the first one that fails is reported.
    if (!t.HasStart)
        return say(u"has no INDEX 01");
    if (t.Track.File.empty())
        return say(u"has no FILE before it");
    if (static_cast<int>(sheet.Tracks.size()) >= kMostCueTracks)
        return say(u"is one more than 99");
    // Only tracks of the same file are compared, and an equal start is refused as well.
    if (!sheet.Tracks.empty() && sheet.Tracks.back().File == t.Track.File && sheet.Tracks.back().Start >= t.Track.Start)
        return say(u"starts before the track before it");
    // A missing track title or performer falls back to the sheet's value as it stands when the
    // track closes.
    if (t.Track.Title.empty())
        t.Track.Title = sheet.Title;
    if (t.Track.Performer.empty())
        t.Track.Performer = sheet.Performer;
    sheet.Tracks.push_back(std::move(t.Track));
}

} // namespace

TKCueSheet ParseCueSheet(std::u16string_view text)
{
    TKCueSheet sheet;
    TKProblems problems{sheet};
    std::u16string file;
    std::optional<TKOpenTrack> open;
    size_t number = 0;
    // Line by line in place: a sheet of millions of empty lines costs no list of them.
    for (size_t from = 0; from < text.size();) {
        const size_t end = std::min(text.find_first_of(u"\r\n", from), text.size());
        const std::u16string_view line = text.substr(from, end - from);
        from = end + (text.substr(end, 2) == u"\r\n" ? 2 : 1);
        ++number;
        // A line that is too long is reported and skipped whole, whatever command it holds.
        if (line.size() > kMostCueLine) {
            problems.Add(lineText(number, u"is too long"));
            continue;
        }
        std::u16string_view rest = line;
        const std::u16string_view command = nextWord(rest);
        if (sameWord(command, u"FILE")) {
            // The file name is only remembered here. A track takes it at its INDEX 01, so a FILE
            // line between TRACK and INDEX applies to that track.
            file = fileNameOf(rest);
        } else if (sameWord(command, u"TRACK")) {
            // The previous track is closed first, so it is kept even when this line's number is
            // refused.
            closeTrack(sheet, problems, open);
            const int64_t n = numberOf(nextWord(rest));
            if (n < 1 || n > kMostCueTracks) {
                problems.Add(lineText(number, u"has no track number from 1 to 99"));
                continue;
            }
            open.emplace();
            open->Track.Number = static_cast<int>(n);
            // A missing type word also makes the track non-audio.
            open->Audio = sameWord(nextWord(rest), u"AUDIO");
            open->Line = number;
        } else if (sameWord(command, u"INDEX")) {
            const int64_t n = numberOf(nextWord(rest));
            const int64_t at = framesOf(nextWord(rest));
            // INDEX lines other than 01, such as 00, and INDEX lines outside a track are skipped
            // without a problem; a later INDEX 01 in the same track replaces the earlier one.
            if (!open || n != 1)
                continue;
            if (at < 0) {
                problems.Add(lineText(number, u"has no time \"mm:ss:ff\""));
                continue;
            }
            open->Track.File = file;
            open->Track.Start = at;
            open->HasStart = true;
        } else if (sameWord(command, u"TITLE")) {
            (open ? open->Track.Title : sheet.Title) = unquoted(rest);
        } else if (sameWord(command, u"PERFORMER")) {
            (open ? open->Track.Performer : sheet.Performer) = unquoted(rest);
        } else if (sameWord(command, u"REM")) {
            // Album keys go to the sheet even inside a track, while track gain and peak are kept
            // only inside a track.
            const std::u16string_view key = nextWord(rest);
            const std::u16string value = unquoted(rest);
            if (sameWord(key, u"DATE"))
                sheet.Date = value;
            else if (sameWord(key, u"GENRE"))
                sheet.Genre = value;
            else if (sameWord(key, u"REPLAYGAIN_ALBUM_GAIN"))
                sheet.AlbumGain = value;
            else if (sameWord(key, u"REPLAYGAIN_ALBUM_PEAK"))
                sheet.AlbumPeak = value;
            else if (open && sameWord(key, u"REPLAYGAIN_TRACK_GAIN"))
                open->Track.TrackGain = value;
            else if (open && sameWord(key, u"REPLAYGAIN_TRACK_PEAK"))
                open->Track.TrackPeak = value;
        }
    }
    // The last open track has no following TRACK line to close it, so it is closed here.
    closeTrack(sheet, problems, open);
    if (problems.More > 0)
        sheet.Problems.push_back(Utf8ToUtf16(std::to_string(problems.More)) + u" more problems");
    // A track's End becomes the start of the next track in the same file; the last track of each
    // file keeps the End it already had.
    for (size_t i = 0; i + 1 < sheet.Tracks.size(); ++i)
        if (sheet.Tracks[i].File == sheet.Tracks[i + 1].File)
            sheet.Tracks[i].End = sheet.Tracks[i + 1].Start;
    // This problem is added even when the problem list is full, like the summary line above.
    if (sheet.Tracks.empty())
        sheet.Problems.push_back(u"it holds no track to play");
    return sheet;
}

std::u16string CueTrackFileName(const TKCueRange& range)
{
    // Example: file album.flac, track 3, start 1200, end 4500 gives "album.flac#cue03=1200-4500";
    // an End below 0 leaves nothing after the dash.
    std::string tail = std::to_string(range.Track);
    if (tail.size() < 2)
        tail.insert(0, "0");
    tail += "=" + std::to_string(range.Start) + "-";
    if (range.End >= 0)
        tail += std::to_string(range.End);
    return range.File + std::u16string(kRangeMark) + Utf8ToUtf16(tail);
}

std::optional<TKCueRange> ParseCueTrackFileName(std::u16string_view name)
{
    const size_t mark = name.rfind(kRangeMark);
    if (mark == std::u16string_view::npos || mark == 0)
        return std::nullopt;
    const std::u16string_view tail = name.substr(mark + kRangeMark.size());
    const size_t equals = tail.find(u'='), dash = tail.find(u'-');
    // The '=' must sit at offset 2, so exactly two track digits are read back.
    if (equals != 2 || dash == std::u16string_view::npos || dash < equals)
        return std::nullopt;
    TKCueRange range;
    range.File = name.substr(0, mark);
    const int64_t track = numberOf(tail.substr(0, 2));
    range.Start = numberOf(tail.substr(equals + 1, dash - equals - 1));
    const std::u16string_view end = tail.substr(dash + 1);
    range.End = end.empty() ? -1 : numberOf(end);
    // A number with too many digits becomes -1 and fails these checks, and an end must lie after
    // the start.
    if (track < 1 || track > kMostCueTracks || range.Start < 0 || (!end.empty() && range.End <= range.Start))
        return std::nullopt;
    range.Track = static_cast<int>(track);
    return range;
}

std::u16string MediaFileOfEntryName(const std::u16string& name)
{
    std::optional<TKCueRange> range = ParseCueTrackFileName(name);
    // A name without a valid range is returned as it is.
    return range ? std::move(range->File) : name;
}

} // namespace kolvarin
