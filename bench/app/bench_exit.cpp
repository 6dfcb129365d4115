// How long the built program takes to end on a desktop (Xvfb and openbox),
// idle after its start, from the request to the end of the process with
// every save done: from SIGTERM, against Qmmp and Audacious ended the same
// way in the same run; from the window manager's close of the main window
// (a title bar's close button, the taskbar's "Close"); and from that close
// while the news download waits for a server that never answers (the check
// starts as the windows show). SIGKILL's figure is the floor: what the
// kernel's teardown of the process costs on this machine. Each program keeps
// its user folder from run to run, as a returning user does. Each figure is
// the median of the runs; a reference that is not installed
// (scripts/packages/benchrefs) is left out. When KOLVARIN_BENCH_BEFORE names
// another build of the program, it is measured the same way.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "desktop.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRuns = 9;
constexpr int kReferenceRuns = 5;
// Long enough for a start-up's work to be done (the news check has failed).
constexpr auto kIdleSettle = 3s;
// The news check has started and waits for the server.
constexpr auto kNewsUnderWay = 1s;

// A server on localhost that takes connections and never answers.
class SilentServer {
public:
    SilentServer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            std::vector<int> held;
            while (!stop_) {
                pollfd p{listener_, POLLIN, 0};
                if (poll(&p, 1, 50) > 0)
                    if (const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); c >= 0)
                        held.push_back(c);
            }
            for (int c : held)
                close(c);
        });
    }
    ~SilentServer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            close(listener_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int Port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One way to end a program: what is done to it, and how long after its
// window showed.
struct Ending {
    std::function<void(pid_t, Window)> act;
    std::chrono::milliseconds after;
};

// Milliseconds from the request to the end, the median of the runs; 0 when a
// run did not show its window or did not end.
double MedianExitMs(kbench::Desktop& desktop, const std::vector<std::string>& args, const fs::path& home,
                    const std::string& title, const Ending& ending, int runs)
{
    std::vector<double> figures;
    for (int i = 0; i < runs; ++i) {
        const pid_t pid = desktop.Start(args, home);
        const std::optional<Window> window = pid > 0 ? desktop.WaitForWindow(pid, title) : std::nullopt;
        if (!window) {
            kbench::Stop(pid);
            return 0;
        }
        std::this_thread::sleep_for(ending.after);
        const auto since = Clock::now();
        ending.act(pid, *window);
        const double seconds = kbench::SecondsToExit(pid, since);
        if (seconds < 0)
            return 0;
        figures.push_back(seconds * 1000);
    }
    return kbench::Median(figures);
}

using kbench::Before;
using kbench::Installed;

void BM_Exit(benchmark::State& state)
{
    kbench::TempFolder dir;
    SilentServer silent;
    const Ending terminated{[](pid_t pid, Window) { kill(pid, SIGTERM); }, kIdleSettle};
    const Ending killed{[](pid_t pid, Window) { kill(pid, SIGKILL); }, kIdleSettle};
    double sigterm = 0, sigkill = 0, close = 0, closeWaiting = 0, qmmp = 0, audacious = 0;
    double beforeSigterm = 0, beforeCloseWaiting = 0;
    for (auto _ : state) {
        kbench::Desktop desktop(dir.path.string());
        if (!desktop.Ready() || silent.Port() == 0) {
            state.SkipWithError("Xvfb, openbox or the silent server did not start");
            return;
        }
        const Ending closed{[&](pid_t, Window w) { desktop.Close(w); }, kIdleSettle};
        const Ending closedWaiting{[&](pid_t, Window w) { desktop.Close(w); }, kNewsUnderWay};
        const fs::path ours = dir.path / "ours", waiting = dir.path / "waiting";
        // A port nobody listens on: the check fails at once.
        kbench::WriteNewsServer(ours, 1);
        kbench::WriteNewsServer(waiting, silent.Port());
        const std::vector<std::string> program = {KOLVARIN_EXE};
        sigterm = MedianExitMs(desktop, program, ours, "Kolvarin - ", terminated, kRuns);
        close = MedianExitMs(desktop, program, ours, "Kolvarin - ", closed, kRuns);
        closeWaiting = MedianExitMs(desktop, program, waiting, "Kolvarin - ", closedWaiting, kRuns);
        sigkill = MedianExitMs(desktop, program, ours, "Kolvarin - ", killed, kRuns);
        if (!Before().empty()) {
            const fs::path before = dir.path / "before", beforeWaiting = dir.path / "before-waiting";
            kbench::WriteNewsServer(before, 1);
            kbench::WriteNewsServer(beforeWaiting, silent.Port());
            beforeSigterm = MedianExitMs(desktop, {Before()}, before, "Kolvarin - ", terminated, kRuns);
            beforeCloseWaiting = MedianExitMs(desktop, {Before()}, beforeWaiting, "Kolvarin - ", closedWaiting, kRuns);
        }
        if (Installed("/usr/bin/qmmp"))
            qmmp = MedianExitMs(desktop, {"/usr/bin/qmmp"}, dir.path / "qmmp", "", terminated, kReferenceRuns);
        if (Installed("/usr/bin/audacious"))
            audacious = MedianExitMs(desktop, {"/usr/bin/audacious", "-Q"}, dir.path / "audacious", "", terminated,
                                     kReferenceRuns);
    }
    if (sigterm <= 0 || close <= 0 || closeWaiting <= 0) {
        state.SkipWithError("the program did not show its window or did not end");
        return;
    }
    state.counters["sigterm_ms"] = sigterm;
    state.counters["close_ms"] = close;
    state.counters["close_news_waiting_ms"] = closeWaiting;
    state.counters["sigkill_ms"] = sigkill;
    state.counters["close_vs_sigterm"] = close / sigterm;
    state.counters["close_news_waiting_vs_sigterm"] = closeWaiting / sigterm;
    if (beforeSigterm > 0 && beforeCloseWaiting > 0) {
        state.counters["before_sigterm_ms"] = beforeSigterm;
        state.counters["before_close_news_waiting_ms"] = beforeCloseWaiting;
        state.counters["sigterm_vs_before"] = sigterm / beforeSigterm;
        state.counters["close_news_waiting_vs_before"] = closeWaiting / beforeCloseWaiting;
    }
    if (qmmp > 0) {
        state.counters["qmmp_sigterm_ms"] = qmmp;
        state.counters["sigterm_vs_qmmp"] = sigterm / qmmp;
    }
    if (audacious > 0) {
        state.counters["audacious_sigterm_ms"] = audacious;
        state.counters["sigterm_vs_audacious"] = sigterm / audacious;
    }
}

BENCHMARK(BM_Exit)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
