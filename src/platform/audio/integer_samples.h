#pragma once

// The mixer's float samples in a signed integer format of a device, rounded
// and clipped as the sound server would have converted them.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kolvarin::audio {

template <typename Sample>
void toInteger(const float* in, std::uint8_t* out, std::size_t samples)
{
    constexpr double scale = -static_cast<double>(std::numeric_limits<Sample>::min());
    constexpr long long low = std::numeric_limits<Sample>::min(), high = std::numeric_limits<Sample>::max();
    for (std::size_t i = 0; i < samples; ++i) {
        const auto s = static_cast<Sample>(std::clamp(std::llrint(in[i] * scale), low, high));
        std::memcpy(out + i * sizeof(Sample), &s, sizeof(Sample));
    }
}

} // namespace kolvarin::audio
