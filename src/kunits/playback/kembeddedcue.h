#pragma once

// The cue sheet an audio file carries: a FLAC file's CUESHEET metadata
// block or CUESHEET Vorbis comment, a WavPack or Monkey's Audio file's APEv2
// "Cuesheet" item. Any thread, one file at a time.

#include <optional>
#include <string>

#include "core/playlist/kcuesheet.h"

namespace kolvarin {

// The sheet of the file, its tracks all naming the file itself; none when
// the file carries no sheet. Reads are bounded as the tag readers' are.
std::optional<TKCueSheet> ReadEmbeddedCueSheet(const std::u16string& fileName);

} // namespace kolvarin
