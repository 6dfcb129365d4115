#include "audio/fft.h"

#include <cmath>
#include <numbers>

namespace kolvarin::audio {
namespace {

constexpr int kSize = 1024;
// The real input is transformed as kHalf complex values (even samples real,
// odd ones imaginary) and the two halves' spectra are told apart after: half
// the butterflies of a complex transform of kSize.
constexpr int kHalf = kSize / 2;

struct Tables {
    std::array<float, kSize> window;
    // Per stage of length len, its len / 2 twiddles one after the other, so
    // the butterflies read them in order.
    std::array<float, kHalf> stageRe, stageIm;
    // e^(-2 pi i k / kSize): splits the half-size spectrum into the real one.
    std::array<float, kHalf> splitRe, splitIm;
    std::array<int, kHalf> reversed;
    Tables()
    {
        for (int i = 0; i < kSize; ++i)
            window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kSize));
        for (int len = 2, at = 0; len <= kHalf; len <<= 1)
            for (int k = 0; k < len / 2; ++k, ++at) {
                stageRe[at] = static_cast<float>(std::cos(2 * std::numbers::pi * k / len));
                stageIm[at] = static_cast<float>(-std::sin(2 * std::numbers::pi * k / len));
            }
        for (int k = 0; k < kHalf; ++k) {
            splitRe[k] = static_cast<float>(std::cos(2 * std::numbers::pi * k / kSize));
            splitIm[k] = static_cast<float>(-std::sin(2 * std::numbers::pi * k / kSize));
        }
        for (int i = 0; i < kHalf; ++i) {
            int r = 0;
            for (int b = 1, v = i; b < kHalf; b <<= 1, v >>= 1)
                r = (r << 1) | (v & 1);
            reversed[i] = r;
        }
    }
};

} // namespace

void magnitudeSpectrum1024(const std::array<float, 1024>& samples, float* out)
{
    static const Tables t;
    std::array<float, kHalf> re, im;
    for (int i = 0; i < kHalf; ++i) {
        re[t.reversed[i]] = samples[2 * i] * t.window[2 * i];
        im[t.reversed[i]] = samples[2 * i + 1] * t.window[2 * i + 1];
    }
    for (int len = 2, twiddles = 0; len <= kHalf; twiddles += len / 2, len <<= 1) {
        const int half = len / 2;
        const float* wr = t.stageRe.data() + twiddles;
        const float* wi = t.stageIm.data() + twiddles;
        for (int start = 0; start < kHalf; start += len) {
            float* ar = re.data() + start;
            float* ai = im.data() + start;
            float* br = ar + half;
            float* bi = ai + half;
            for (int k = 0; k < half; ++k) {
                const float tr = wr[k] * br[k] - wi[k] * bi[k], ti = wr[k] * bi[k] + wi[k] * br[k];
                br[k] = ar[k] - tr;
                bi[k] = ai[k] - ti;
                ar[k] += tr;
                ai[k] += ti;
            }
        }
    }
    // Bin k of the real spectrum: E + W^k O, where E and O, the spectra of
    // the even and the odd samples, are the even and odd parts of Z[k] and
    // Z[kHalf - k]. A sine of amplitude A gives A * N / 4 at its bin through
    // the Hann window.
    constexpr float scale = 4.0f / kSize;
    out[0] = std::fabs(re[0] + im[0]) * scale;
    for (int k = 1; k < kHalf; ++k) {
        const int m = kHalf - k;
        const float er = (re[k] + re[m]) / 2, ei = (im[k] - im[m]) / 2;
        const float orr = (im[k] + im[m]) / 2, oi = (re[m] - re[k]) / 2;
        const float xr = er + t.splitRe[k] * orr - t.splitIm[k] * oi;
        const float xi = ei + t.splitRe[k] * oi + t.splitIm[k] * orr;
        out[k] = std::sqrt(xr * xr + xi * xi) * scale;
    }
}

} // namespace kolvarin::audio
