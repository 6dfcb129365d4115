// A FLAC file on a slow disk (every eighth read of it waits 150 ms, by the
// preloaded slowread shim) played through a private PulseAudio server with
// the smallest buffer, the equalizer on and the spectrum polled: the runs of
// silence inside the recorded sound (dropouts), and the longest render call
// against the period. Player 0 ("before") decodes inside the render call, as
// the mixer once did; 1 ("after") is the library's stream, read ahead on its
// own thread. Each also under stress-ng loading every core, where stress-ng
// is installed, and the library's stream also with the file on a disk that
// is not slow: the dropouts a loaded machine gives at this buffer whatever
// the disk does. Player 2, the reference, is the sound server's own paplay
// with the same buffer playing the same sound as a WAV from that disk, on an
// idle machine (it asks for no real-time priority): the silences it has are
// the machine's and the server's, not the mixer's.
// KOLVARIN_DROPOUTS_SECONDS sets how long each plays (12 s unless set; up to
// an hour), e.g. 600 for the histogram of render calls over ten minutes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "processes.h"
#include "soundserver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long each run plays.
int playSeconds()
{
    const char* set = std::getenv("KOLVARIN_DROPOUTS_SECONDS");
    const int seconds = set ? std::atoi(set) : 0;
    return seconds > 0 ? std::min(seconds, 3600) : 12;
}
// A run of silence this long (both sides within a step of zero) inside the
// sound is a dropout: the tone and noise never stay that near zero.
constexpr int kDropoutFrames = 44; // 1 ms
// One this long is more than a loaded machine's late wake-up at this buffer:
// the mixer waited for something.
constexpr int kLongDropoutFrames = 882; // 20 ms

struct Media {
    fs::path dir;
    fs::path flac;
    fs::path wav; // the same sound, as long as a run
    Media()
    {
        std::string pattern = (fs::temp_directory_path() / "kolvarin-dropouts-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        flac = dir / "music.flac";
        // Tones under noise: a FLAC of about 1.5 Mbit/s, so it takes many reads.
        const std::string command =
            "ffmpeg -loglevel error -y -f lavfi -i 'aevalsrc=0.4*sin(2*PI*440*t)+0.2*(random(0)-0.5)|"
            "0.4*sin(2*PI*660*t)+0.2*(random(1)-0.5):s=44100:d=" +
            std::to_string(playSeconds() + 2) + "' -c:a flac '" + flac.string() + "'";
        if (std::system(command.c_str()) != 0)
            flac.clear();
        wav = dir / "music.wav";
        const std::string decode = "ffmpeg -loglevel error -y -i '" + flac.string() + "' -t " +
                                   std::to_string(playSeconds()) + " '" + wav.string() + "'";
        if (flac.empty() || std::system(decode.c_str()) != 0)
            wav.clear();
    }
    ~Media()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const Media& media()
{
    static const Media m;
    return m;
}

struct Recording {
    int dropouts = 0;
    int longDropouts = 0;
    double silentMs = 0;
};

Recording countDropouts(const fs::path& raw)
{
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> s(bytes.size() / sizeof(std::int16_t));
    std::memcpy(s.data(), bytes.data(), s.size() * sizeof(std::int16_t));
    const std::size_t frames = s.size() / 2;
    const auto quiet = [&](std::size_t f) { return std::abs(s[2 * f]) <= 1 && std::abs(s[2 * f + 1]) <= 1; };
    std::size_t first = 0, last = frames;
    while (first < frames && quiet(first))
        ++first;
    while (last > first && quiet(last - 1))
        --last;
    Recording r;
    for (std::size_t f = first; f < last;) {
        std::size_t end = f;
        while (end < last && quiet(end))
            ++end;
        if (end - f >= kDropoutFrames) {
            ++r.dropouts;
            r.longDropouts += end - f >= kLongDropoutFrames;
            r.silentMs += 1000.0 * static_cast<double>(end - f) / 44100;
        }
        f = end == f ? f + 1 : end;
    }
    return r;
}

// "name value" pairs of the player's one line.
double field(const std::string& line, const std::string& name)
{
    std::istringstream in(line);
    std::string key;
    double value = 0;
    while (in >> key >> value)
        if (key == name)
            return value;
    return -1;
}

void BM_SlowDiskFlac(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const bool reference = kind == 2;
    const bool stressed = state.range(1) != 0;
    const bool slow = state.range(2) != 0;
    if (media().wav.empty() || !fs::exists("/usr/bin/pulseaudio") || !fs::exists("/usr/bin/parec") ||
        !fs::exists("/usr/bin/paplay")) {
        state.SkipWithError("ffmpeg, pulseaudio, parec and paplay are needed (scripts/packages/bench/sound.txt)");
        return;
    }
    if (stressed && !fs::exists("/usr/bin/stress-ng")) {
        state.SkipWithError("stress-ng is needed (scripts/packages/bench/audio.txt)");
        return;
    }
    const char* const kKinds[] = {"before", "after", "reference"};
    const fs::path dir =
        media().dir / (std::string(kKinds[kind]) + (stressed ? "-stress" : "") + (slow ? "-slow" : ""));
    Recording recording;
    std::string line;
    for (auto _ : state) {
        kbench::SoundServer server(dir);
        if (!server.Ready()) {
            state.SkipWithError("the sound server did not start");
            return;
        }
        const fs::path raw = dir / "monitor.raw", report = dir / "player.txt";
        const pid_t recorder = kbench::Spawn({"/usr/bin/parec", "-d", "bench.monitor", "--raw", "--format=s16le",
                                              "--channels=2", "--rate=44100", "--latency-msec=5"},
                                             kbench::InheritedEnv(server.Env()), raw.string());
        pid_t stress = 0;
        if (stressed)
            stress = kbench::Spawn({"/usr/bin/stress-ng", "--cpu", std::to_string(std::thread::hardware_concurrency()),
                                    "--timeout", std::to_string(playSeconds() + 18) + "s"},
                                   kbench::InheritedEnv({}));
        std::this_thread::sleep_for(500ms);
        std::vector<std::string> env = server.Env();
        env.push_back("SDL_AUDIODRIVER=");
        if (slow) {
            env.push_back("LD_PRELOAD=" KOLVARIN_SLOWREAD);
            env.push_back("KOLVARIN_SLOW_FILE=" + media().flac.string());
        }
        const pid_t player =
            reference
                ? kbench::Spawn({"/usr/bin/paplay", "-d", "bench", "--latency-msec=5", media().wav.string()},
                                kbench::InheritedEnv(env))
                : kbench::Spawn({KOLVARIN_PLAYER, kKinds[kind], media().flac.string(), std::to_string(playSeconds())},
                                kbench::InheritedEnv(env), report.string());
        int status = 0;
        ::waitpid(player, &status, 0);
        std::this_thread::sleep_for(300ms);
        kbench::Stop(stress);
        kbench::Stop(recorder);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the player failed");
            return;
        }
        recording = countDropouts(raw);
        std::ifstream in(report);
        std::getline(in, line);
    }
    state.counters["dropouts"] = recording.dropouts;
    state.counters["long_dropouts"] = recording.longDropouts;
    state.counters["silent_ms"] = recording.silentMs;
    if (reference)
        return; // its render calls are not timed
    const double periodUs = 1e6 * field(line, "frames") / 44100;
    state.counters["period_us"] = periodUs;
    state.counters["render_calls"] = field(line, "calls");
    state.counters["longest_render_us"] = field(line, "longest_us");
    state.counters["p99_render_us"] = field(line, "p99_us");
    state.counters["p999_render_us"] = field(line, "p999_us");
    state.counters["longest_per_period"] = field(line, "longest_us") / periodUs;
    state.counters["renders_over_tenth"] = field(line, "over_tenth");
    for (const char* name :
         {"hist_le_1pct",         "hist_le_2pct",   "hist_le_5pct",        "hist_le_10pct",     "hist_le_20pct",
          "hist_le_50pct",        "hist_le_100pct", "hist_gt_100pct",      "longest_cpu_us",    "longest_minor_faults",
          "longest_major_faults", "longest_waits",  "longest_preemptions", "over_tenth_waited", "over_tenth_preempted",
          "over_tenth_faulted",   "probe_priority", "probe_pieces",        "probe_median_us",   "probe_over_tenth",
          "probe_longest_us"})
        state.counters[name] = field(line, name);
}

} // namespace

BENCHMARK(BM_SlowDiskFlac)
    ->ArgNames({"player", "stress", "slow"})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Args({1, 1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
