/*
 * Walks a table of output kinds, pulseaudio first and then sdl, taking the first kind that lists
 * devices or the first that makes an output on the named device.
 */
#include "audio/outputs.h"

#include <array>

namespace kolvarin::audio {
namespace {

std::optional<std::vector<std::string>> sdlList() { return sdlDevices(); }

constexpr std::array<OutputKind, 2> kKinds{{
    {"pulseaudio", &pulseDevices, &makePulseOutput},
    {"sdl", &sdlList, &makeSdlOutput},
}};

} // namespace

std::atomic<int>& lostOutputs()
{
    static std::atomic<int> count{0};
    return count;
}

std::span<const OutputKind> outputKinds() { return kKinds; }

AvailableOutput availableOutput()
{
    for (const OutputKind& kind : kKinds)
        if (auto devices = kind.devices())
            return {&kind, std::move(*devices)};
    // Reached only when every kind, SDL included, listed nothing: SDL is still returned, with no
    // devices.
    return {&kKinds.back(), {}};
}

std::unique_ptr<Output> makeOutput(const std::string& device)
{
    for (const OutputKind& kind : kKinds)
        if (auto output = kind.make(device))
            return output;
    return nullptr;
}

} // namespace kolvarin::audio
