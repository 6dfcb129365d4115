// Start-up to a running message loop, and shutdown from SIGTERM to the exit
// with every save done, of the real program in a fresh user folder; the
// reference is starting and reaping /bin/true. The program plays on SDL's
// dummy driver, so no sound output is needed. Each figure is the median of
// the runs: one run that meets a busy moment of the machine does not move it.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "processes.h"

namespace {

pid_t Spawn(const char* exe, const std::string& home)
{
    return kbench::Spawn(
        {exe}, {"KOLVARIN_HOME=" + home, "QT_QPA_PLATFORM=offscreen", "HOME=" + home, "SDL_AUDIODRIVER=dummy"});
}

// Reaps the child while reading its trace lines, as a viewer would.
void WaitDraining(pid_t pid, int fd)
{
    std::string buffer(65536, '\0');
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1) > 0)
            while (recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
            }
    }
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_StartupAndShutdown(benchmark::State& state)
{
    char folder[] = "/tmp/kolvarin-bench-XXXXXX";
    const std::string home = mkdtemp(folder);
    const int fd = kbench::TraceSocket(home + "/trace.socket");
    std::vector<double> startup, shutdown;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = Spawn(KOLVARIN_EXE, home);
        if (!kbench::WaitForTrace(fd, u"Project - Run application...", std::chrono::seconds(30))) {
            state.SkipWithError("the program never reached its message loop");
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        auto t1 = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        WaitDraining(pid, fd);
        auto t2 = std::chrono::steady_clock::now();
        if (!std::filesystem::exists(home + "/hotkeys.kkeys")) { // the last save of the shutdown
            state.SkipWithError("the shutdown did not save");
            break;
        }
        std::filesystem::remove(home + "/hotkeys.kkeys");
        startup.push_back(Seconds(t1 - t0));
        shutdown.push_back(Seconds(t2 - t1));
    }
    close(fd);
    std::filesystem::remove_all(home);

    std::vector<double> reference;
    for (int64_t i = 0; i < state.iterations(); ++i) {
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = Spawn("/bin/true", home);
        waitpid(pid, nullptr, 0);
        reference.push_back(Seconds(std::chrono::steady_clock::now() - t0));
    }
    state.counters["startup_ms"] = kbench::Median(startup) * 1000;
    state.counters["shutdown_ms"] = kbench::Median(shutdown) * 1000;
    state.counters["startup_vs_true"] = kbench::Median(startup) / kbench::Median(reference);
}

BENCHMARK(BM_StartupAndShutdown)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
