#pragma once

#include <string>
#include <vector>

namespace kolvarin {

// The names a run of command-line words stands for, in their order. A word
// that names a regular file, or is a web address, is one name as the shell
// gave it. Any other word is joined by blanks with the words after it, up to
// the first join that names a file or folder (a name with blanks given
// without quotes); a word no join completes is one name on its own (a
// folder, or nothing that exists, which the loader reports). Names other
// than web addresses are made absolute against the working folder, without
// "." parts, so they mean the same from any folder. A join stops at the
// longest path the system opens, which bounds the look-ups of a long run of
// words. Empty words stay empty.
std::vector<std::u16string> FileNamesOfWords(const std::vector<std::u16string>& words);

} // namespace kolvarin
