#pragma once
// The script preprocessor: conditional blocks, symbol and macro definitions
// with parameters, and file inclusion, line by line; directives only at the
// start of a line. Alongside the output it builds the line map through which
// error lines name the file and line a script line came from.
//
// Runaway input ends in error 37 instead of looping: macro replacement stops
// after kMaxMacroPasses passes over a line or when the line outgrows
// kMaxLineLength, and inclusion stops kMaxIncludeDepth files deep or after
// kMaxIncludedFiles files. Each of these alone still allows far more than a
// run can afford (a self-inclusion of a line that grows to the length bound
// would write 256 lines of a MiB), so the whole run also ends, with one
// error at the line it had reached and the output up to there, once its work
// passes kMaxWork: a unit is one byte read, or scanned for one macro, or
// built by a replacement (and each replacement weighs a few dozen more).
// Pure function: it changes nothing but its result; included files are read
// through the given reader.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/lumoscript.h"

namespace kolvarin::script {

inline constexpr int kMaxMacroPasses = 64;
inline constexpr size_t kMaxLineLength = 1 << 20;
inline constexpr int kMaxIncludeDepth = 16;
inline constexpr size_t kMaxIncludedFiles = 256;
inline constexpr size_t kMaxWork = size_t(1) << 25;

// A preprocessor error (always code 37) and where it stands: LINE is the
// output line the error belongs to, counted as the error reporter counts
// (0 = first line of the whole stream). For errors after the prefix, the line
// map holds an entry for it past the written lines, so the reporter names
// the right file and line even for a directive that writes no line.
struct TPreprocessError {
    int32_t line;
};

struct TPreprocessResult {
    std::string text;
    std::vector<TLineMapEntry> lineMap;
    std::vector<std::string> fileNames;
    std::vector<TPreprocessError> errors;
};

// Returns the whole content of an included file, empty when it is missing.
using TIncludeReader = std::function<std::string(const std::string& name)>;
// The default reader: regular files only (a FIFO or device named in a
// script could block or never end), and no more than kMaxWork bytes and a
// little, which is enough to end the run.
std::string ReadIncludeFile(const std::string& name);

TPreprocessResult Preprocess(std::string_view source, const std::vector<TDefineEntry>& defines,
                             const std::string& fileName, int32_t prefixLineCount,
                             const TIncludeReader& readFile = ReadIncludeFile);

} // namespace kolvarin::script
