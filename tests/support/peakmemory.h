#pragma once

// The process's peak resident memory, for tests that a hostile file's size
// does not become the program's.

#include <fstream>
#include <string>

namespace ktest {

// In KiB since the last ResetPeak (or the start).
inline long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return 0;
}

// Lets the peak start again from what is resident now.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace ktest
