// Lyrics text as a file beside a track or a tag gives it: the .lrc parser
// and the line sung at the times its lines name.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "playback/klyrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kolvarin;
    const TKLyrics lyrics = LyricsFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    if (lyrics.Lines.size() > kMaxLyricLines)
        __builtin_trap();
    for (const TKLyricLine& line : lyrics.Lines) {
        if (line.Text.size() > kMaxLyricLineChars || (lyrics.Synced && line.TimeMs < 0))
            __builtin_trap();
        if (lyrics.Synced && lyrics.Lines[static_cast<size_t>(LyricLineAt(lyrics, line.TimeMs))].TimeMs != line.TimeMs)
            __builtin_trap();
    }
    return 0;
}
