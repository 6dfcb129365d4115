#pragma once

#include <string>

#include "playback/klyrics.h"

namespace kolvarin {

// The lyrics of a medium file: synchronised ones first, from an .lrc file
// beside it (the same name with .lrc or .LRC for its extension), else from
// an ID3v2 SYLT frame in milliseconds, else from a lyrics tag (USLT, a
// Vorbis or APE LYRICS, MP4 ©lyr, ASF WM/Lyrics) that holds .lrc stamps;
// then plain ones from that tag or .lrc file. Nothing when none has any.
// Reads the disk: never on the window thread. Any thread; files are read
// through the bounds of kMaxLyricsBytes and TagLib's bounded reads.
TKLyrics ReadLyrics(const std::u16string& fileName);

} // namespace kolvarin
