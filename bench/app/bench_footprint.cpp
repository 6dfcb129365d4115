// The resident memory of the built program on a desktop (Xvfb and openbox),
// against other players run the same way in the same run: idle after its
// start in a fresh user folder, against Audacious (skinned) and Qmmp; and
// while it plays a 720p H.264 video, against mpv --vo=x11. Idle is measured
// twice: with an empty playlist, and with one entry (whose medium has not
// played). The news check runs and fails at once, as on a machine whose
// network does not reach the news server. Each figure is the median of the
// runs; a reference that is not installed (scripts/packages/benchrefs) is
// left out of the figures. When KOLVARIN_BENCH_BEFORE names another build of
// the program, it is measured the same way ("before" figures in the same run).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "desktop.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRuns = 3;
// Long enough for a start-up's work (the news check, libraries loaded
// beside the message loop, the thread pool's first tasks) to be done.
constexpr auto kIdleSettle = 8s;
constexpr auto kVideoStart = 3s;
constexpr auto kVideoSampled = 8s;

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

double MiB(long kib) { return static_cast<double>(kib) / 1024; }

// A program as one of the runs starts it: its words and environment, in a
// user folder of its own.
struct Program {
    std::string name;
    std::vector<std::string> args;
};

class Runner {
public:
    Runner(const fs::path& dir, kbench::Desktop& desktop) : dir_(dir), desktop_(desktop) {}

    // Starts the program in a fresh user folder; 0 when it cannot.
    pid_t Start(const Program& p)
    {
        const fs::path home = dir_ / (p.name + "-" + std::to_string(++started_));
        // The news server is a port nobody listens on: the check fails at once.
        kbench::WriteNewsServer(home, 1);
        return desktop_.Start(p.args, home);
    }

    // Resident memory once the program's window shows and it has settled;
    // 0 when it never showed one.
    long Idle(const Program& p)
    {
        const pid_t pid = Start(p);
        long kib = 0;
        if (pid > 0 && desktop_.WaitForWindow(pid)) {
            std::this_thread::sleep_for(kIdleSettle);
            kib = kbench::ResidentKiB(pid);
        }
        kbench::Stop(pid);
        return kib;
    }

    // The most resident memory while the video plays (sampled after its
    // window showed and the picture settled in); 0 when no window showed.
    long Playing(const Program& p, const std::string& windowTitle)
    {
        const pid_t pid = Start(p);
        long kib = 0;
        if (pid > 0 && desktop_.WaitForWindow(pid, windowTitle)) {
            std::this_thread::sleep_for(kVideoStart);
            const auto end = std::chrono::steady_clock::now() + kVideoSampled;
            while (std::chrono::steady_clock::now() < end) {
                kib = std::max(kib, kbench::ResidentKiB(pid));
                std::this_thread::sleep_for(250ms);
            }
        }
        kbench::Stop(pid);
        return kib;
    }

private:
    fs::path dir_;
    kbench::Desktop& desktop_;
    int started_ = 0;
};

template <typename Measure>
double MedianMiB(Measure&& measure)
{
    std::vector<double> figures;
    for (int i = 0; i < kRuns; ++i)
        if (const long kib = measure(); kib > 0)
            figures.push_back(MiB(kib));
    return figures.size() == kRuns ? kbench::Median(figures) : 0;
}

using kbench::Before;
using kbench::Installed;

// Runs the body with a runner on a desktop of its own for each iteration;
// false (the benchmark skipped) when the desktop did not start.
template <typename Body>
bool OnDesktop(benchmark::State& state, const fs::path& dir, Body&& body)
{
    for (auto _ : state) {
        kbench::Desktop desktop(dir.string());
        if (!desktop.Ready()) {
            state.SkipWithError("Xvfb or openbox did not start");
            return false;
        }
        Runner runner(dir, desktop);
        body(runner);
    }
    return true;
}

void SetRatio(benchmark::State& state, const char* name, double ours, double reference)
{
    if (ours > 0 && reference > 0)
        state.counters[name] = ours / reference;
}

void BM_IdleMemory(benchmark::State& state)
{
    kbench::TempFolder dir;
    const fs::path entry = dir.path / "entry.flac";
    if (!Run("ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i 'sine=frequency=440:duration=1' -ac 2 "
             "-c:a flac '" +
             entry.string() + "'")) {
        state.SkipWithError("ffmpeg could not make the medium");
        return;
    }
    double ours = 0, withEntry = 0, audacious = 0, qmmp = 0, before = 0, beforeWithEntry = 0;
    if (!OnDesktop(state, dir.path, [&](Runner& runner) {
            ours = MedianMiB([&] { return runner.Idle({"ours", {KOLVARIN_EXE}}); });
            withEntry = MedianMiB([&] { return runner.Idle({"entry", {KOLVARIN_EXE, "/add", entry.string()}}); });
            if (!Before().empty()) {
                before = MedianMiB([&] { return runner.Idle({"before", {Before()}}); });
                beforeWithEntry = MedianMiB([&] {
                    return runner.Idle({"before", {Before(), "/add", entry.string()}});
                });
            }
            if (Installed("/usr/bin/audacious"))
                audacious = MedianMiB([&] { return runner.Idle({"audacious", {"/usr/bin/audacious", "-Q"}}); });
            if (Installed("/usr/bin/qmmp"))
                qmmp = MedianMiB([&] { return runner.Idle({"qmmp", {"/usr/bin/qmmp"}}); });
        }))
        return;
    if (ours <= 0) {
        state.SkipWithError("the program never showed its window");
        return;
    }
    state.counters["idle_mib"] = ours;
    state.counters["idle_with_entry_mib"] = withEntry;
    state.counters["audacious_mib"] = audacious;
    state.counters["qmmp_mib"] = qmmp;
    SetRatio(state, "idle_vs_audacious", ours, audacious);
    SetRatio(state, "idle_vs_qmmp", ours, qmmp);
    SetRatio(state, "idle_with_entry_vs_audacious", withEntry, audacious);
    if (before > 0) {
        state.counters["before_idle_mib"] = before;
        state.counters["before_idle_with_entry_mib"] = beforeWithEntry;
        SetRatio(state, "idle_vs_before", ours, before);
        SetRatio(state, "idle_with_entry_vs_before", withEntry, beforeWithEntry);
    }
}

void BM_VideoMemory(benchmark::State& state)
{
    kbench::TempFolder dir;
    const fs::path video = dir.path / "video.mp4";
    if (!Run("ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i "
             "'testsrc2=size=1280x720:rate=30:duration=40' -f lavfi -i 'sine=frequency=440:duration=40' "
             "-c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 '" +
             video.string() + "'")) {
        state.SkipWithError("ffmpeg could not make the video");
        return;
    }
    double ours = 0, mpv = 0, before = 0;
    if (!OnDesktop(state, dir.path, [&](Runner& runner) {
            ours = MedianMiB([&] { return runner.Playing({"ours", {KOLVARIN_EXE, video.string()}}, "Video"); });
            if (!Before().empty())
                before = MedianMiB([&] { return runner.Playing({"before", {Before(), video.string()}}, "Video"); });
            if (Installed("/usr/bin/mpv"))
                mpv = MedianMiB([&] {
                    return runner.Playing(
                        {"mpv",
                         {"/usr/bin/mpv", "--no-config", "--really-quiet", "--vo=x11", "--ao=null", video.string()}},
                        "");
                });
        }))
        return;
    if (ours <= 0) {
        state.SkipWithError("the program never showed the video");
        return;
    }
    state.counters["video_mib"] = ours;
    state.counters["mpv_mib"] = mpv;
    SetRatio(state, "video_vs_mpv", ours, mpv);
    if (before > 0) {
        state.counters["before_video_mib"] = before;
        SetRatio(state, "video_vs_before", ours, before);
    }
}

BENCHMARK(BM_IdleMemory)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_VideoMemory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
