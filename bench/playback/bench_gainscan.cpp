// A ReplayGain scan of an album of ten 4-minute FLAC files (stereo, 44.1
// kHz, made by ffmpeg once per run) against ffmpeg's own EBU R128 meter run
// over the same files one after another (`ffmpeg -i f -af ebur128 -f null
// -`), in the same run. Reports both times and their ratio (scan / ffmpeg);
// the scan's time holds writing the tags.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/text/kstrings.h"
#include "playback/kgainscan.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTracks = 10;
constexpr int kSeconds = 240;

struct Album {
    fs::path folder = fs::temp_directory_path() / ("kolvarin-bench-gain-" + std::to_string(::getpid()));
    std::vector<fs::path> files;
    Album()
    {
        fs::create_directories(folder);
        for (int i = 0; i < kTracks; ++i) {
            files.push_back(folder / ("track" + std::to_string(i) + ".flac"));
            const std::string command =
                "ffmpeg -nostdin -loglevel error -y -f lavfi -i anoisesrc=c=pink:a=" + std::to_string(0.1 + 0.02 * i) +
                ":d=" + std::to_string(kSeconds) + ":r=44100 -ac 2 -metadata album=Bench -c:a flac '" +
                files.back().string() + "'";
            if (std::system(command.c_str()) != 0)
                files.clear();
        }
    }
    ~Album() { fs::remove_all(folder); }
};

const Album& TheAlbum()
{
    static const Album album;
    return album;
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ScanAgainstFfmpeg(benchmark::State& state)
{
    const Album& album = TheAlbum();
    if (album.files.size() != kTracks) {
        state.SkipWithError("ffmpeg could not make the album (scripts/packages/bench)");
        return;
    }
    std::vector<std::u16string> names;
    for (const auto& file : album.files)
        names.push_back(kolvarin::Utf8ToUtf16(file.string()));
    double scanTime = 0, ffmpegTime = 0;
    for (auto _ : state) {
        ffmpegTime += Seconds([&] {
            for (const auto& file : album.files) {
                const std::string command = "ffmpeg -nostdin -hide_banner -nostats -i '" + file.string() +
                                            "' -af ebur128 -f null - 2>/dev/null";
                if (std::system(command.c_str()) != 0)
                    state.SkipWithError("ffmpeg's meter failed");
            }
        });
        scanTime += Seconds([&] {
            kolvarin::TKGainScan scan(names);
            while (!scan.Finished())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!scan.Failures().empty())
                state.SkipWithError("the scan failed a file");
        });
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["scan_s"] = scanTime / runs;
    state.counters["ffmpeg_s"] = ffmpegTime / runs;
    state.counters["scan_vs_ffmpeg"] = scanTime / ffmpegTime;
    state.counters["threads"] = std::thread::hardware_concurrency();
}

} // namespace

BENCHMARK(BM_ScanAgainstFfmpeg)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);
