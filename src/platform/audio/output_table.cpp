/*
 * Holds the output drivers in order of preference and picks the first whose available() answers
 * true.
 */
#include "audio/output_table.h"

#include <array>

namespace kolvarin::audio {
namespace {

constexpr std::array kDrivers{
    OutputDriver{"pulseaudio", &pulseServerAnswers, &pulseDevices, &makePulseOutput},
    OutputDriver{"sdl", &sdlAvailable, &sdlDevices, &makeSdlOutput},
};

} // namespace

std::span<const OutputDriver> outputDrivers() { return kDrivers; }

const OutputDriver* usableOutput()
{
    for (const OutputDriver& driver : kDrivers)
        if (driver.available())
            return &driver;
    // Null when neither pulseaudio nor sdl can be used now.
    return nullptr;
}

} // namespace kolvarin::audio
