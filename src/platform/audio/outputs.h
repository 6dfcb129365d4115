#pragma once

// The table of outputs, by preference: the audio library's stand-in and the
// video side's sound take theirs from it, so both play through the same
// server stream with the same response and volume.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/output.h"

namespace kolvarin::audio {

struct OutputKind {
    const char* name;
    // The devices the kind lists itself (a sound server's sinks); nothing
    // when the kind cannot be used here.
    std::optional<std::vector<std::string>> (*devices)();
    // An output on a device of that list ("" the default); null when none
    // can be made now.
    std::unique_ptr<Output> (*make)(const std::string& device);
};

// PulseAudio's server (or PipeWire's server of its protocol), then SDL (the
// tests' dummy and disk drivers, or a desktop without a sound server).
std::span<const OutputKind> outputKinds();

// The first kind whose devices can be listed, with its list; SDL's (which
// may be empty) when none can.
struct AvailableOutput {
    const OutputKind* kind;
    std::vector<std::string> devices;
};
AvailableOutput availableOutput();

// An output on the named device ("" the default) of the first kind that
// makes one; null when none does.
std::unique_ptr<Output> makeOutput(const std::string& device);

} // namespace kolvarin::audio
