#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace kolvarin {

// No line of a preset or a skin description comes near this; a longer one
// keeps its first bytes and the rest is passed over, so one line of a
// hostile file cannot take all memory.
inline constexpr std::size_t kMostLineBytes = 64 * 1024;

// The next line of a text file that is neither empty nor starts with "/",
// without its line end (LF or CR LF). At the end of the file the line is
// empty. Used by the equalizer preset reader and the line-oriented skin
// reader.
void ReadLnSkipComments(std::istream& file, std::string& line);

} // namespace kolvarin
