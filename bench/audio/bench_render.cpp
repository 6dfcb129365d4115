// The render call's own time on the sound server's stream: a FLAC file plays
// through a private PulseAudio server with the ten equalizer bands on while
// the spectrum is asked for as the analyzer does (every 45 ms), and the
// durations of the render calls are counted by powers of two of a
// microsecond. The longest should stay within a tenth of the period.
// KOLVARIN_BENCH_RENDER_SECONDS sets the playing time (600 by default).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "audio/bass.h"
#include "audio/engine.h"
#include "soundserver.h"

namespace {

namespace fs = std::filesystem;
using namespace kolvarin::audio;
using namespace std::chrono_literals;

// Centre frequencies in Hz of the ten equalizer bands, paired by index with the gains in dB below;
// every band gets a bandwidth of 12.
constexpr float kCentres[10] = {60, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
constexpr float kGains[10] = {4, 2, -3, 1, -2, 3, -4, 2, 1, -1};
// Passed to BASS as its buffer length before BASS_Init, and also the period the longest call is
// measured against: 250 ms gives period_us 250000.
constexpr int kPeriodMs = 250; // the default playback priority's buffer

// An unset, zero, negative or non-numeric value (atoi gives 0) falls back to 600 seconds; there is
// no upper cap.
int Seconds()
{
    const char* value = std::getenv("KOLVARIN_BENCH_RENDER_SECONDS");
    const int seconds = value ? std::atoi(value) : 600;
    return seconds > 0 ? seconds : 600;
}

void BM_RenderCallbackDurations(benchmark::State& state)
{
    if (!fs::exists("/usr/bin/pulseaudio")) {
        state.SkipWithError("/usr/bin/pulseaudio is missing (scripts/packages/bench)");
        return;
    }
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable string, not a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "kolvarin-bench-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const int seconds = Seconds();
    const fs::path flac = dir / "music.flac";
    // The sound is ten seconds longer than the playing time, so the stream is still going when the
    // polling loop ends.
    const std::string make = "ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i "
                             "'sine=frequency=440:sample_rate=44100:duration=" +
                             std::to_string(seconds + 10) +
                             "' -f lavfi -i 'anoisesrc=a=0.1:d=" + std::to_string(seconds + 10) +
                             "' -filter_complex amix -ac 2 -c:a flac '" + flac.string() + "'";
    if (std::system(make.c_str()) != 0) {
        state.SkipWithError("ffmpeg could not make the FLAC file");
        return;
    }
    std::int64_t longest = 0;
    // Bucket k holds the calls shorter than 2^k microseconds, as the counter names below spell
    // out.
    std::array<std::uint64_t, RenderTimes::kBuckets> counts{};
    for (auto _ : state) {
        const kbench::SoundServer sound(dir / "pulse");
        if (!sound.Ready()) {
            state.SkipWithError("the sound server did not start");
            break;
        }
        // BASS connects from inside this process, so the server's variables go into its own
        // environment. Splitting at the first '=' keeps any '=' that is part of a value.
        for (const std::string& e : sound.Env()) {
            const auto eq = e.find('=');
            ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        ::unsetenv("SDL_AUDIODRIVER");
        // This must come before BASS_Init so the output opens with this buffer.
        BASS_SetConfig(bass::kConfigBuffer, kPeriodMs);
        if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
            state.SkipWithError("BASS_Init failed on the sound server");
            break;
        }
        const HSTREAM stream = BASS_FLAC_StreamCreateFile(false, flac.c_str(), 0, 0, 0);
        for (int band = 0; band < 10; ++band) {
            const HFX fx = BASS_ChannelSetFX(stream, BASS_FX_DX8_PARAMEQ, 0);
            const BASS_DX8_PARAMEQ params{kCentres[band], 12, kGains[band]};
            BASS_FXSetParameters(fx, &params);
        }
        BASS_ChannelPlay(stream, false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        float fft[512];
        while (std::chrono::steady_clock::now() < end) {
            BASS_ChannelGetData(stream, fft, BASS_DATA_FFT1024);
            std::this_thread::sleep_for(45ms);
        }
        // The mixer's atomics are read before BASS_Free tears the output down.
        const RenderTimes& times = Engine::get().mixer.times();
        longest = times.longestUs.load();
        for (std::size_t k = 0; k < counts.size(); ++k)
            counts[k] = times.counts[k].load();
        BASS_Free();
    }
    fs::remove_all(dir);
    std::uint64_t calls = 0;
    // The total of calls sums every bucket, but only non-empty buckets get a counter. For example,
    // k = 3 yields "calls_below_8us".
    for (std::size_t k = 0; k < counts.size(); ++k) {
        calls += counts[k];
        if (counts[k] > 0)
            state.counters["calls_below_" + std::to_string(std::uint64_t{1} << k) + "us"] =
                static_cast<double>(counts[k]);
    }
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["longest_us"] = static_cast<double>(longest);
    state.counters["period_us"] = kPeriodMs * 1000.0;
    // For example, a longest call of 5000 us gives 5000 / 250000 = 0.02, within the tenth the file
    // aims for.
    state.counters["longest_vs_period"] = static_cast<double>(longest) / (kPeriodMs * 1000.0);
}

// One iteration is enough, since it plays for the whole configured time.
BENCHMARK(BM_RenderCallbackDurations)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
