/*
 * Asks a child copy of this executable what OpenGL the display offers. The parent spawns
 * /proc/self/exe with KOLVARIN_OPENGL_PROBE set and the child's standard output tied to a pipe.
 * Seeing the variable, the child builds a QGuiApplication, probes, and prints one line of two 0/1
 * digits: available, then software. The parent reads that line for at most five seconds, kills and
 * reaps the child, and parses it. A failed pipe or spawn, a time-out or a malformed line gives the
 * default OpenGLSupport. ApplyVideoOutputChoice separately maps KOLVARIN_VIDEO_OUTPUT to a video
 * output mode.
 */
#include "kopenglprobe.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QGuiApplication>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kolvarin {

namespace {

constexpr const char* kProbeVariable = "KOLVARIN_OPENGL_PROBE";
constexpr const char* kOutputVariable = "KOLVARIN_VIDEO_OUTPUT";
// A display that never answers must not hold the first video for long.
constexpr auto kProbeTimeout = std::chrono::seconds(5);

// The child's one line, or nothing on a time-out.
std::string ReadAnswer(int fd)
{
    std::string answer;
    const auto end = std::chrono::steady_clock::now() + kProbeTimeout;
    char buffer[64];
    // Reading stops at the first newline or once 64 bytes have arrived, whichever comes first.
    while (answer.size() < 64 && answer.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        // The poll waits only for the milliseconds left before the deadline. A deadline already
        // passed counts as a time-out.
        const int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        // A time-out or a poll error returns empty even if part of a line was read. A read of 0
        // (the child closed its end) instead keeps what arrived.
        if (ready <= 0)
            return {};
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    return answer;
}

} // namespace

bool OpenGLProbeRequested()
{
    const char* value = std::getenv(kProbeVariable);
    return value && *value;
}

int RunOpenGLProbe(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const media::OpenGLSupport support = media::ProbeOpenGL();
    std::printf("%d %d\n", support.available ? 1 : 0, support.software ? 1 : 0);
    std::fflush(stdout); // the parent ends this process once it has the line
    return 0;
}

media::OpenGLSupport ProbeOpenGLInChild()
{
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child. The dup2 copy onto standard output does not
    // carry the flag, so the child keeps only that copy.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    // The child is recognised by this variable alone, which OpenGLProbeRequested reads.
    env.push_back(std::string(kProbeVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const bool started = ::posix_spawn(&pid, exe, &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    const std::string answer = started ? ReadAnswer(fds[0]) : std::string();
    ::close(fds[0]);
    if (started) {
        ::kill(pid, SIGKILL); // its answer is in, or it hangs: its teardown is not waited for
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    int available = 0, software = 0;
    // Both numbers must parse. An empty answer, as after a time-out, gives the default.
    if (std::sscanf(answer.c_str(), "%d %d", &available, &software) != 2)
        return {};
    return {available == 1, software == 1};
}

void ApplyVideoOutputChoice()
{
    const char* value = std::getenv(kOutputVariable);
    const std::string choice = value ? value : "";
    // Only the exact strings "opengl" and "software" are matched. Case differs or an unset
    // variable gives Automatic.
    media::SetVideoOutput(choice == "opengl"     ? media::VideoOutput::OpenGL
                          : choice == "software" ? media::VideoOutput::Software
                                                 : media::VideoOutput::Automatic);
}

} // namespace kolvarin
