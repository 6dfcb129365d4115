/*
 * Turns lyrics text into TKLyrics. ParseLrc sends each line from ForEachLine to ParseLrcLine,
 * which reads the leading stamps with StampTime, takes an [offset:] tag with OffsetTag and strips
 * word stamps from the text; the offset is then applied to every kept line and the lines are
 * stably sorted by time. LyricsFromText falls back to PlainLyrics when no line had a stamp, and
 * LyricsFromBytes checks the size before decoding. LyricLineAt's binary search relies on that
 * sorted order.
 */
#include "playback/klyrics.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/text/kfunctions.h"

namespace kolvarin {

namespace {

// Longest runs of digits a stamp's parts may have: 9999 minutes is more
// than any medium plays, 8 digits of offset more than a day.
constexpr size_t kMinuteDigits = 4;
constexpr size_t kOffsetDigits = 8;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// At most maxDigits decimal digits from `at`; how many there were.
size_t Digits(std::u16string_view text, size_t at, size_t maxDigits, int64_t& value)
{
    value = 0;
    size_t count = 0;
    // Stops after maxDigits, so value stays below 10^maxDigits (at most 9999 minutes, 99999999 ms
    // of offset), far from int64 overflow; an `at` past the end gives 0.
    while (at + count < text.size() && count < maxDigits && IsDigit(text[at + count])) {
        value = value * 10 + (text[at + count] - u'0');
        ++count;
    }
    return count;
}

// The time of a stamp's inside ("mm:ss", "mm:ss.x" .. "mm:ss.xxx", ':'
// for '.' too), in milliseconds.
std::optional<int64_t> StampTime(std::u16string_view body)
{
    int64_t minutes = 0, seconds = 0, fraction = 0;
    size_t at = Digits(body, 0, kMinuteDigits, minutes);
    // The minutes must be followed by ':': "5" or ":05" alone fails.
    if (at == 0 || at >= body.size() || body[at] != u':')
        return std::nullopt;
    ++at;
    // Seconds are one or two digits up to 59: "1:5" gives (60 + 5) * 1000 = 65000 ms.
    size_t count = Digits(body, at, 2, seconds);
    if (count == 0 || seconds > 59)
        return std::nullopt;
    at += count;
    const int64_t whole = (minutes * 60 + seconds) * 1000;
    if (at == body.size())
        return whole;
    if (body[at] != u'.' && body[at] != u':')
        return std::nullopt;
    ++at;
    count = Digits(body, at, 3, fraction);
    // The fraction must end the body, so "01:02.5x" or "01:02.1234" fails.
    if (count == 0 || at + count != body.size())
        return std::nullopt;
    // The fraction's digit count picks tenths, hundredths or thousandths: "01:02.34" is 62000 + 34
    // * 10 = 62340 ms. Index 0 is never read, as a count of 0 returned above.
    static constexpr std::array<int64_t, 4> kScale = {0, 100, 10, 1};
    return whole + fraction * kScale[count];
}

// "offset:+500", any letter case: the milliseconds.
std::optional<int64_t> OffsetTag(std::u16string_view body)
{
    static constexpr std::u16string_view kName = u"offset:";
    if (body.size() <= kName.size())
        return std::nullopt;
    // OR-ing 0x20 lowers ASCII capitals, so "OFFSET:" matches; ':' already has that bit set.
    for (size_t i = 0; i < kName.size(); ++i)
        if ((body[i] | 0x20) != kName[i])
            return std::nullopt;
    size_t at = kName.size();
    while (at < body.size() && IsBlank(body[at]))
        ++at;
    // "offset: -250 " gives -250; "offset:+" fails, as no digits follow.
    const bool negative = at < body.size() && body[at] == u'-';
    if (at < body.size() && (body[at] == u'-' || body[at] == u'+'))
        ++at;
    int64_t value = 0;
    const size_t count = Digits(body, at, kOffsetDigits, value);
    at += count;
    while (at < body.size() && IsBlank(body[at]))
        ++at;
    if (count == 0 || at != body.size())
        return std::nullopt;
    return negative ? -value : value;
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text without the word stamps of enhanced .lrc ("<00:12.34>").
std::u16string WithoutWordStamps(std::u16string_view text)
{
    std::u16string out;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == u'<') {
            // A '<' that does not close round a valid stamp stays in the text, so "<b>" is kept.
            const size_t close = text.find(u'>', at + 1);
            if (close != std::u16string_view::npos && StampTime(text.substr(at + 1, close - at - 1))) {
                at = close + 1;
                continue;
            }
        }
        out += text[at++];
    }
    return std::u16string(Trimmed(out));
}

// Calls each(line) for every line of the text, whichever line break it uses.
template <class Each>
void ForEachLine(std::u16string_view text, Each each)
{
    size_t start = 0;
    // `start <= size` gives a text ending in a break a last empty line, and empty text one empty
    // line.
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        if (!each(text.substr(start, end - start)))
            return;
        if (end == text.size())
            return;
        // "\r\n" counts as one break, a lone '\r' or '\n' as one each: "a\r\rb" yields "a", "" and
        // "b".
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
}

// One line of .lrc text: its stamped lines appended, or the offset it sets.
void ParseLrcLine(std::u16string_view line, std::vector<TKLyricLine>& lines, std::optional<int64_t>& offset)
{
    // A stamped line over the limit is dropped whole, not cut.
    if (line.size() > kMaxLyricLineChars)
        return;
    std::array<int64_t, kMaxStampsPerLine> stamps{};
    size_t count = 0;
    size_t at = 0;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    // Stamps may stand apart with blanks between them: "[00:01] [00:05]text".
    while (at < line.size() && line[at] == u'[') {
        const size_t close = line.find(u']', at + 1);
        if (close == std::u16string_view::npos)
            break;
        const std::u16string_view body = line.substr(at + 1, close - at - 1);
        const std::optional<int64_t> time = StampTime(body);
        if (!time) {
            // A tag line ([ar:...], [offset:...]) has no stamp before it;
            // a bracket after stamps is part of the text.
            if (count == 0) {
                if (const std::optional<int64_t> value = OffsetTag(body))
                    offset = value;
                // A tag line never gives a lyric line; "[ar:Name]" is passed over, and a later
                // offset tag replaces an earlier one.
                return;
            }
            break;
        }
        // Stamps beyond kMaxStampsPerLine are still read past but not kept.
        if (count < stamps.size())
            stamps[count++] = *time;
        at = close + 1;
        while (at < line.size() && IsBlank(line[at]))
            ++at;
    }
    if (count == 0)
        return;
    const std::u16string text = WithoutWordStamps(line.substr(at));
    // Each stamp repeats the same text: "[00:01][00:30]Chorus" gives two lines.
    for (size_t i = 0; i < count && lines.size() < kMaxLyricLines; ++i)
        lines.push_back({stamps[i], text});
}

} // namespace

TKLyrics ParseLrc(std::u16string_view text)
{
    std::vector<TKLyricLine> lines;
    std::optional<int64_t> offset;
    ForEachLine(text, [&](std::u16string_view line) {
        ParseLrcLine(line, lines, offset);
        return true;
    });
    if (lines.empty())
        return {};
    // Applied after every line is read, so an offset tag below the lines counts too: offset 500
    // moves 1000 ms to 500, and 300 ms to 0.
    for (TKLyricLine& line : lines)
        line.TimeMs = std::max<int64_t>(0, line.TimeMs - offset.value_or(0));
    // Stable, so lines of one time keep their order in the text.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TKLyricLine& a, const TKLyricLine& b) { return a.TimeMs < b.TimeMs; });
    return {.Synced = true, .Lines = std::move(lines)};
}

TKLyrics PlainLyrics(std::u16string_view text)
{
    TKLyrics lyrics;
    ForEachLine(text, [&](std::u16string_view line) {
        // Returning false once kMaxLyricLines are held stops ForEachLine.
        lyrics.Lines.push_back({-1, std::u16string(line.substr(0, kMaxLyricLineChars))});
        return lyrics.Lines.size() < kMaxLyricLines;
    });
    // Only trailing blank lines go; blank lines between verses stay.
    while (!lyrics.Lines.empty() && Trimmed(lyrics.Lines.back().Text).empty())
        lyrics.Lines.pop_back();
    return lyrics;
}

TKLyrics LyricsFromText(std::u16string_view text)
{
    TKLyrics synced = ParseLrc(text);
    // Text with tags but no stamps gives nothing from ParseLrc, so it shows as plain lines.
    return synced.Empty() ? PlainLyrics(text) : synced;
}

TKLyrics LyricsFromBytes(std::string_view bytes)
{
    if (bytes.size() > kMaxLyricsBytes)
        return {};
    // The size is checked before any decoding.
    return LyricsFromText(DecodeEightBitText(bytes));
}

int LyricLineAt(const TKLyrics& lyrics, int64_t timeMs)
{
    if (!lyrics.Synced)
        return -1;
    // upper_bound finds the first line starting after timeMs; the one before it is the answer.
    // Lines at 0 and 5000 ms with time 4999 give 0.
    const auto after = std::upper_bound(lyrics.Lines.begin(), lyrics.Lines.end(), timeMs,
                                        [](int64_t time, const TKLyricLine& line) { return time < line.TimeMs; });
    return static_cast<int>(after - lyrics.Lines.begin()) - 1;
}

} // namespace kolvarin
