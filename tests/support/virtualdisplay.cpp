/*
 * Starts child processes with posix_spawn and uses them to run a private Xvfb server. Spawn sends
 * the child's standard output and error to files. VirtualDisplay tries up to 20 consecutive
 * display numbers from a random start, and a pipe passed through -displayfd tells it whether each
 * server came up. Stop terminates and reaps the child, and the constructor calls it after each
 * failed attempt.
 */
#include "virtualdisplay.h"

#include <csignal>
#include <random>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ktest {

pid_t Spawn(std::vector<std::string> args, char** envp, const std::string& out, const std::string& err)
{
    std::vector<char*> argv;
    // The char pointers point into args, which this function holds by value, so they stay valid
    // through posix_spawn.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so argv[0] is exactly the file that runs.
    const int result = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

pid_t SpawnQuietly(std::vector<std::string> args, char** envp)
{
    return Spawn(std::move(args), envp, "/dev/null", "/dev/null");
}

VirtualDisplay::VirtualDisplay(const std::string& screen)
{
    std::random_device random;
    // random() % 30000 lies in 0..29999, so the first display is between 1000 and 30999, and the
    // last one tried is at most 31018.
    const int first = 1000 + static_cast<int>(random() % 30000);
    for (int display = first; display < first + 20 && name_.empty(); ++display) {
        int fds[2];
        // Each attempt gets its own pipe. The child inherits the write end, whose number is passed
        // as the -displayfd argument.
        if (::pipe(fds) != 0)
            return;
        // -displayfd with a display number: that one or none; the number is written once it is ready.
        std::vector<std::string> args = {"/usr/bin/Xvfb", ":" + std::to_string(display),
                                         "-displayfd",    std::to_string(fds[1]),
                                         "-nolisten",     "tcp",
                                         "-screen",       "0",
                                         screen,          "-nocursor"};
        pid_ = SpawnQuietly(std::move(args), environ);
        ::close(fds[1]);
        std::string number;
        char c;
        // Reading stops at the newline. If Xvfb exits without writing, end of file ends the loop
        // with an empty number, because the parent's write end is already closed.
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        // A failed spawn or an empty number stops that server, and the loop moves on to the next
        // display.
        if (pid_ > 0 && !number.empty())
            name_ = ":" + number;
        else
            Stop();
    }
}

VirtualDisplay::~VirtualDisplay() { Stop(); }

void VirtualDisplay::Stop()
{
    // Once pid_ is -1, Stop does nothing, so the destructor after a failed attempt or an earlier
    // Stop is harmless.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // waitpid has already reaped the child, so no zombie remains when pid_ is cleared.
    pid_ = -1;
}

} // namespace ktest
