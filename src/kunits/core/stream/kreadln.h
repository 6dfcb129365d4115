#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace kolvarin {

// No line of a preset, a skin description, a playlist or a template comes
// near this; a longer one keeps its first bytes (code units of a decoded
// text) and the rest is passed over, so one line of a hostile file cannot
// take all memory, nor the time of everything that measures or shows it.
inline constexpr std::size_t kMostLineBytes = 64 * 1024;

// The lines of a text, ended by CR LF, LF or a lone CR; a last line without
// an end counts too. Each keeps at most its first kMostLineBytes units; a
// cut never splits a surrogate pair.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);

// The next line of a text file that is neither empty nor starts with "/",
// without its line end (LF or CR LF). At the end of the file the line is
// empty. Used by the equalizer preset reader and the line-oriented skin
// reader.
void ReadLnSkipComments(std::istream& file, std::string& line);

} // namespace kolvarin
