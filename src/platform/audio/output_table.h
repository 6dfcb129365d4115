#pragma once

// The outputs the program's sound can go to, in the order they are
// preferred. The audio library (BASS_Init and its device list) and the
// media framework's audio renderer both take theirs from here, so a video's
// sound goes where a track's goes, through the same kind of output. The
// offline clock is not one of them: it is asked for by name (device 0).

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/output.h"

namespace kolvarin::audio {

struct OutputDriver {
    std::string_view name;
    // Whether it can be used now: the environment leaves it the choice and
    // its server or library answers.
    bool (*available)();
    // Its devices, as it lists them itself; empty when it cannot be asked.
    std::vector<OutputDevice> (*devices)();
    // An output on the named device ("" for the default); null when it
    // cannot be used after all.
    std::unique_ptr<Output> (*make)(const std::string& deviceName);
};

// A PulseAudio-protocol sound server's stream first (its volume, corking
// and flushing let a command be heard at once), then SDL.
std::span<const OutputDriver> outputDrivers();

// The first driver that can be used now; null when none can.
const OutputDriver* usableOutput();

} // namespace kolvarin::audio
