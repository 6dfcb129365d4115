// Plays a file through the library's sound server output, with the
// ten-band equalizer on and the spectrum polled as the window does, and
// prints how long each render call took (the output's own calls, timed by
// wrapping the engine's render at link time, so the shipped code carries no
// timing). Usage: dropouts_player before|after FILE SECONDS
//   before: the file decoded inside the render call, as the mixer once did;
//   after:  the library's own stream.
// Output: "calls N frames F longest_us L p99_us P over_tenth T", T the calls
// that took longer than a tenth of the period.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/bass.h"
#include "audio/byte_source.h"
#include "audio/decoder.h"
#include "audio/engine.h"
#include "audio/formats.h"
#include "audio/pcm_source.h"

using namespace kolvarin;
using namespace kolvarin::audio;

namespace {

constexpr std::size_t kMostCalls = 1 << 20;
std::vector<float> durations(kMostCalls); // microseconds, written by the render thread only
std::atomic<std::size_t> calls{0};
std::atomic<int> periodFrames{0};

constexpr float kCentres[10] = {60, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
constexpr float kGains[10] = {4, 2, -3, 1, -2, 3, -4, 2, 1, -1};

HSTREAM openTheOldWay(const char* file)
{
    int error = 0;
    std::unique_ptr<Decoder> decoder =
        Decoder::open(openFileSource(file, 0, 0), formatRules(FormatFamily::Flac), error);
    if (!decoder)
        return 0;
    Engine& engine = Engine::get();
    std::lock_guard lock(engine.mutex);
    return engine.add(std::make_shared<Channel>(makeDecoderSource(std::move(decoder)), 0, file));
}

} // namespace

extern "C" void __real__ZN8kolvarin5audio6Engine6renderEPfii(Engine* engine, float* out, int frames, int layout);

extern "C" void __wrap__ZN8kolvarin5audio6Engine6renderEPfii(Engine* engine, float* out, int frames, int layout)
{
    const auto start = std::chrono::steady_clock::now();
    __real__ZN8kolvarin5audio6Engine6renderEPfii(engine, out, frames, layout);
    const std::size_t at = calls.load(std::memory_order_relaxed);
    if (at < kMostCalls) {
        durations[at] = std::chrono::duration<float, std::micro>(std::chrono::steady_clock::now() - start).count();
        calls.store(at + 1, std::memory_order_release);
    }
    periodFrames.store(frames, std::memory_order_relaxed);
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const bool before = std::strcmp(argv[1], "before") == 0;
    const int seconds = std::atoi(argv[3]);
    // The smallest buffer the player offers: one period of 5 ms.
    BASS_SetConfig(bass::kConfigBuffer, 5);
    if (!BASS_Init(-1, 44100, 0, nullptr, nullptr))
        return 3;
    const HSTREAM stream = before ? openTheOldWay(argv[2]) : BASS_FLAC_StreamCreateFile(false, argv[2], 0, 0, 0);
    if (!stream)
        return 4;
    for (int band = 0; band < 10; ++band) {
        const HFX fx = BASS_ChannelSetFX(stream, BASS_FX_DX8_PARAMEQ, 0);
        const BASS_DX8_PARAMEQ eq{kCentres[band], 12, kGains[band]};
        BASS_FXSetParameters(fx, &eq);
    }
    std::atomic<bool> done{false};
    std::thread spectrum([&] {
        float fft[512];
        while (!done) {
            BASS_ChannelGetData(stream, fft, BASS_DATA_FFT1024);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    BASS_ChannelPlay(stream, false);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    done = true;
    spectrum.join();
    BASS_Free();
    const std::size_t n = calls.load(std::memory_order_acquire);
    std::vector<float> sorted(durations.begin(), durations.begin() + static_cast<std::ptrdiff_t>(n));
    std::sort(sorted.begin(), sorted.end());
    const float longest = n ? sorted.back() : 0;
    const float p99 = n ? sorted[n * 99 / 100] : 0;
    const float tenth = 1e6f * static_cast<float>(periodFrames.load()) / 44100 / 10;
    const auto over = sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), tenth);
    std::printf("calls %zu frames %d longest_us %.0f p99_us %.0f over_tenth %td\n", n, periodFrames.load(),
                static_cast<double>(longest), static_cast<double>(p99), over);
    return 0;
}
