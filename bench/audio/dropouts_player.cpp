// Plays a file through the library's sound server output, with the
// ten-band equalizer on and the spectrum polled as the window does, and
// prints how long each render call took (the output's own calls, timed by
// wrapping the engine's render at link time, so the shipped code carries no
// timing). Usage: dropouts_player before|after FILE SECONDS
//   before: the file decoded inside the render call, as the mixer once did;
//   after:  the library's own stream.
// Output, one line of name value pairs: the calls, the period's frames, the
// longest call and the 99th and 99.9th percentiles in microseconds, the calls
// over a tenth of the period, how many calls fell within each share of the
// period (hist_le_1pct ... hist_gt_100pct), what the longest call did
// besides running (longest_cpu_us on the processor, page faults minor and
// major, switches away voluntary: it waited, and involuntary: it was
// preempted), and as many of the calls over a tenth waited, were preempted
// or faulted. Beside the player a probe thread, at the render thread's
// real-time priority where it may have one, does a fixed piece of arithmetic
// every period: how many of its pieces took a tenth of the period longer
// than their median, and the longest, tell what the machine itself does to
// a thread that never waits (a virtual machine's host taking the processor
// away is counted by the guest as the thread's own time).

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include "audio/bass.h"
#include "audio/byte_source.h"
#include "audio/decoder.h"
#include "audio/engine.h"
#include "audio/formats.h"
#include "audio/pcm_source.h"

using namespace kolvarin;
using namespace kolvarin::audio;

namespace {

// One render call: microseconds of wall clock and of the thread's processor
// time, and what getrusage counted for the thread meanwhile.
struct Call {
    float us = 0;
    float cpuUs = 0;
    long minorFaults = 0, majorFaults = 0, waits = 0, preemptions = 0;
};

// The smallest buffer the player offers: one period of 5 ms.
constexpr int kPeriodMs = 5;
constexpr std::size_t kMostCalls = 1 << 20; // an hour of 5 ms periods
std::vector<Call> timed(kMostCalls); // written by the render thread only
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

namespace {

double threadCpuUs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

} // namespace

extern "C" void __wrap__ZN8kolvarin5audio6Engine6renderEPfii(Engine* engine, float* out, int frames, int layout)
{
    rusage before{};
    ::getrusage(RUSAGE_THREAD, &before);
    const double cpu = threadCpuUs();
    const auto start = std::chrono::steady_clock::now();
    __real__ZN8kolvarin5audio6Engine6renderEPfii(engine, out, frames, layout);
    const auto end = std::chrono::steady_clock::now();
    const auto cpuUs = static_cast<float>(threadCpuUs() - cpu);
    rusage after{};
    ::getrusage(RUSAGE_THREAD, &after);
    const std::size_t at = calls.load(std::memory_order_relaxed);
    if (at < kMostCalls) {
        timed[at] = {std::chrono::duration<float, std::micro>(end - start).count(),
                     cpuUs,
                     after.ru_minflt - before.ru_minflt,
                     after.ru_majflt - before.ru_majflt,
                     after.ru_nvcsw - before.ru_nvcsw,
                     after.ru_nivcsw - before.ru_nivcsw};
        calls.store(at + 1, std::memory_order_release);
    }
    periodFrames.store(frames, std::memory_order_relaxed);
}

// The probe's pieces of work until done, in microseconds each, and the
// real-time priority it ran at (0: none).
std::vector<float> probe(const std::atomic<bool>& done, int periodUs, int& priorityTaken)
{
    sched_param priority{};
    int policy = 0;
    // The render thread's priority, once it has one.
    for (int i = 0; i < 100 && priority.sched_priority == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            const auto tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
            sched_param p{};
            if (sched_getparam(tid, &p) == 0 && p.sched_priority > priority.sched_priority) {
                priority = p;
                policy = sched_getscheduler(tid) & ~SCHED_RESET_ON_FORK;
            }
        }
    }
    if (priority.sched_priority > 0 && pthread_setschedparam(pthread_self(), policy, &priority) == 0)
        priorityTaken = priority.sched_priority;
    std::vector<float> pieces;
    pieces.reserve(kMostCalls);
    while (!done && pieces.size() < kMostCalls) {
        const auto start = std::chrono::steady_clock::now();
        volatile double sum = 0;
        for (int i = 0; i < 20000; ++i)
            sum = sum + i * 0.5;
        pieces.push_back(std::chrono::duration<float, std::micro>(std::chrono::steady_clock::now() - start).count());
        std::this_thread::sleep_until(start + std::chrono::microseconds(periodUs));
    }
    return pieces;
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const bool before = std::strcmp(argv[1], "before") == 0;
    const int seconds = std::atoi(argv[3]);
    if (seconds <= 0 || static_cast<std::size_t>(seconds) * 200 > kMostCalls)
        return 2;
    BASS_SetConfig(bass::kConfigBuffer, kPeriodMs);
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
    std::vector<float> pieces;
    int probePriority = 0;
    std::thread prober([&] { pieces = probe(done, kPeriodMs * 1000, probePriority); });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    done = true;
    spectrum.join();
    prober.join();
    BASS_Free();
    const std::size_t n = calls.load(std::memory_order_acquire);
    if (n == 0)
        return 5;
    std::vector<Call> byLength(timed.begin(), timed.begin() + static_cast<std::ptrdiff_t>(n));
    std::sort(byLength.begin(), byLength.end(), [](const Call& a, const Call& b) { return a.us < b.us; });
    const Call& longest = byLength.back();
    const float periodUs = 1e6f * static_cast<float>(periodFrames.load()) / 44100;
    // Upper edges, in hundredths of the period, of all but the last bin.
    constexpr std::array<int, 7> kEdges{1, 2, 5, 10, 20, 50, 100};
    std::array<std::size_t, kEdges.size() + 1> bins{};
    std::size_t overTenth = 0, waited = 0, preempted = 0, faulted = 0;
    for (const Call& c : byLength) {
        const float share = 100 * c.us / periodUs;
        ++bins[static_cast<std::size_t>(
            std::lower_bound(kEdges.begin(), kEdges.end(), share,
                             [](int edge, float v) { return static_cast<float>(edge) < v; }) -
            kEdges.begin())];
        if (share <= 10)
            continue;
        ++overTenth;
        waited += c.waits > 0;
        preempted += c.preemptions > 0;
        faulted += c.minorFaults + c.majorFaults > 0;
    }
    std::printf("calls %zu frames %d longest_us %.0f p99_us %.0f p999_us %.0f over_tenth %zu", n, periodFrames.load(),
                static_cast<double>(longest.us), static_cast<double>(byLength[n * 99 / 100].us),
                static_cast<double>(byLength[n * 999 / 1000].us), overTenth);
    for (std::size_t i = 0; i < kEdges.size(); ++i)
        std::printf(" hist_le_%dpct %zu", kEdges[i], bins[i]);
    std::printf(" hist_gt_100pct %zu", bins.back());
    std::printf(" longest_cpu_us %.0f longest_minor_faults %ld longest_major_faults %ld longest_waits %ld"
                " longest_preemptions %ld over_tenth_waited %zu over_tenth_preempted %zu over_tenth_faulted %zu",
                static_cast<double>(longest.cpuUs), longest.minorFaults, longest.majorFaults, longest.waits,
                longest.preemptions, waited, preempted, faulted);
    std::sort(pieces.begin(), pieces.end());
    const float median = pieces.empty() ? 0 : pieces[pieces.size() / 2];
    const auto late =
        std::count_if(pieces.begin(), pieces.end(), [&](float us) { return us > median + periodUs / 10; });
    std::printf(" probe_priority %d probe_pieces %zu probe_median_us %.0f probe_over_tenth %td probe_longest_us %.0f\n",
                probePriority, pieces.size(), static_cast<double>(median), late,
                pieces.empty() ? 0.0 : static_cast<double>(pieces.back()));
    return 0;
}
