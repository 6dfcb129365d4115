#pragma once

// The lyrics of a medium: lines with the time each starts at (synchronised)
// or plain lines, and the parser of .lrc text, which takes outside bytes:
// every size is bounded before anything is kept for it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kolvarin {

struct TKLyricLine {
    int64_t TimeMs = -1; // where the line starts; -1 in plain lyrics
    std::u16string Text;
    friend bool operator==(const TKLyricLine&, const TKLyricLine&) = default;
};

struct TKLyrics {
    bool Synced = false; // every line has a time, and the lines are in time order
    std::vector<TKLyricLine> Lines;
    bool Empty() const { return Lines.empty(); }
    friend bool operator==(const TKLyrics&, const TKLyrics&) = default;
};

// The most a lyrics file or tag may hold: a larger one is not lyrics.
inline constexpr size_t kMaxLyricsBytes = 512u << 10;
// The most lines kept; the rest is dropped.
inline constexpr size_t kMaxLyricLines = 5000;
// A synchronised line longer than this is junk and skipped; a plain one is
// cut there.
inline constexpr size_t kMaxLyricLineChars = 1000;
// The time stamps one .lrc line may repeat its text at.
inline constexpr size_t kMaxStampsPerLine = 64;

// Lyrics in the .lrc form: lines that begin with one or more [mm:ss],
// [mm:ss.x], [mm:ss.xx] or [mm:ss.xxx] stamps (':' also separates the
// fraction), each stamp a line of the text after them; an [offset:+/-ms]
// tag anywhere moves every line earlier by that much (later when
// negative, never before 0); word stamps <mm:ss.xx> inside the text are
// dropped; every other line is passed over. Synced lyrics in time order
// (lines of one time in the order they came), or nothing when no line had a
// stamp.
TKLyrics ParseLrc(std::u16string_view text);
// The text as it stands, one line per line break (\n, \r\n or \r), the
// last blank lines dropped.
TKLyrics PlainLyrics(std::u16string_view text);
// What a lyrics text holds: .lrc lines when it has any, else plain lines.
TKLyrics LyricsFromText(std::u16string_view text);
// The bytes of a lyrics file in the encoding the list files are read in
// (UTF-8, else Windows-1252); nothing beyond kMaxLyricsBytes.
TKLyrics LyricsFromBytes(std::string_view bytes);

// The line sung at that time: the last one that starts at or before it;
// -1 before the first, and in plain lyrics.
int LyricLineAt(const TKLyrics& lyrics, int64_t timeMs);

} // namespace kolvarin
