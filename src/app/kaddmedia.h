#pragma once

#include <functional>
#include <string>

namespace kolvarin {

// How files reach the playlist from outside the playlist window (command
// line, hand-over). Main thread only.
struct TKMediaAdder {
    // Adds one media file through the play system (caption, track and time
    // from the file as the settings ask); false when it was refused or the
    // play system does not exist.
    std::function<bool(const std::u16string& fileName)> AddFile;
};
extern TKMediaAdder MediaAdder;

// Adds what ScanMediaFolder finds below the folder (one entry per DVD; a
// folder reached twice through links is read once) whose system type is
// playable.
void AddDirectory(const std::u16string& folder);

} // namespace kolvarin
