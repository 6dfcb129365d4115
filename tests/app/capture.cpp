/*
 * Reads a raw float capture and finds when a tone first sounds in it. ReadCapture turns the file's
 * bytes into samples, CaptureChannels guesses how many floats make one frame, and FirstFrameOfTone
 * steps through the first channel in 50 ms windows, measuring each with ToneLevel. The rate is
 * fixed at 44.1 kHz throughout.
 */
#include "capture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

namespace ktest {

std::vector<float> ReadCapture(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Slurps the whole file; a file that cannot be opened yields no bytes and so an empty vector.
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Trailing bytes that do not fill a whole float are dropped, e.g. 10 bytes give 2 samples.
    std::vector<float> samples(bytes.size() / sizeof(float));
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

std::size_t CaptureChannels(const std::vector<float>& samples)
{
    for (std::size_t c : {8u, 6u, 4u}) {
        bool silent = true;
        for (std::size_t i = 0; i < samples.size() && silent; ++i)
            silent = i % c < 2 || std::fabs(samples[i]) < 1e-6;
        if (silent)
            return c;
    }
    return 2;
}

double ToneLevel(const std::vector<float>& samples, std::size_t from, std::size_t count, std::size_t stride, double hz)
{
    // The Goertzel coefficient for `hz` at 44.1 kHz.
    const double coeff = 2 * std::cos(2 * std::numbers::pi * hz / 44100);
    double s1 = 0, s2 = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // Reads only the first channel of frame from+k; every index up to (from+count-1)*stride
        // must lie inside samples.
        const double v = samples[(from + k) * stride] + coeff * s1 - s2;
        s2 = s1;
        s1 = v;
    }
    // Scaling the magnitude by 2/count yields roughly the peak amplitude, so a sine of 0.1 at `hz`
    // reads about 0.1.
    return std::sqrt(s1 * s1 + s2 * s2 - coeff * s1 * s2) * 2 / static_cast<double>(count);
}

std::optional<std::size_t> FirstFrameOfTone(const std::vector<float>& samples, double hz, double level)
{
    constexpr std::size_t kWindow = 2205;
    const std::size_t channels = CaptureChannels(samples);
    const std::size_t frames = samples.size() / channels;
    // Windows do not overlap and a partial window at the end is never measured, so the result is
    // always a multiple of 2205.
    for (std::size_t at = 0; at + kWindow <= frames; at += kWindow)
        if (ToneLevel(samples, at, kWindow, channels, hz) > level)
            return at;
    return std::nullopt;
}

} // namespace ktest
