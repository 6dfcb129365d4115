#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "audio/fft.h"

using namespace kolvarin::audio;

namespace {

// |sum w[n] x[n] e^(-2 pi i k n/N)| * 4/N in double precision, w the Hann
// window, for every bin the analyser shows.
std::array<double, 512> ReferenceSpectrum(const std::array<float, 1024>& x)
{
    constexpr int n = 1024;
    std::array<double, 512> out{};
    for (int k = 0; k < 512; ++k) {
        double re = 0, im = 0;
        for (int j = 0; j < n; ++j) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * j / n);
            const double angle = 2 * std::numbers::pi * ((static_cast<long>(k) * j) % n) / n;
            re += w * x[j] * std::cos(angle);
            im -= w * x[j] * std::sin(angle);
        }
        out[k] = std::hypot(re, im) * 4 / n;
    }
    return out;
}

} // namespace

// Every bin of the real-input transform, against the definition: signals
// with a DC part, a sine between two bins and noise, so each bin, the two
// ends included, carries energy of its own.
TEST(SpectrumFftTest, EveryBinMatchesTheWindowedDft)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (const float dc : {0.0f, 0.25f}) {
        SCOPED_TRACE(dc);
        std::array<float, 1024> x;
        for (int j = 0; j < 1024; ++j)
            x[j] =
                dc + 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 100.5 * j / 1024)) + 0.1f * noise(rng);
        const std::array<double, 512> want = ReferenceSpectrum(x);
        std::array<float, 512> got;
        magnitudeSpectrum1024(x, got.data());
        for (int k = 0; k < 512; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-5) << "bin " << k;
    }
}
