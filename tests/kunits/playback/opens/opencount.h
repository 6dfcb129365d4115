#pragma once

// Counts the opens of one file in this test program, by the thread that
// opens it: the program's own open, openat and fopen (and their 64-bit
// names) come before the C library's for every library it loads, FFmpeg's
// and TagLib's included, and pass each call on unchanged.

#include <string>

namespace ktest {

struct OpenCounts {
    int Main = 0; // on the main thread, the window's
    int Others = 0;
};

// From now on counts the opens of the file at exactly that path (empty:
// none), from zero.
void WatchOpens(const std::string& path);
OpenCounts WatchedOpens();

} // namespace ktest
