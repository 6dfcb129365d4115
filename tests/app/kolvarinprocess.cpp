/*
 * Starts the program as a child process with a controlled environment, stops and reaps it, and
 * reads what it reports. The log file is parsed into stripped lines for WaitForLogLine and
 * InOrder, while TraceViewer collects trace datagrams on a socket from its own thread. WaitUntil
 * is the polling loop the waiting helpers share.
 */
#include "kolvarinprocess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/playlist/kplaylistfiles.h"
#include "core/settings/kconfig.h"
#include "temphome.h"

namespace ktest {

namespace {

// ASCII view of UTF-16LE text; other characters become '?'.
std::string Narrow(const std::string& bytes)
{
    // Stops at the first NUL character, so padding after the text is cut off.
    std::string text;
    for (const char16_t c : FromUtf16Le(bytes)) {
        if (c == 0)
            break;
        text += c < 128 ? static_cast<char>(c) : '?';
    }
    return text;
}

} // namespace

KolvarinProcess::KolvarinProcess(const std::filesystem::path& home, std::vector<std::string> args,
                                 std::vector<std::string> extra, std::vector<std::string> under,
                                 const std::filesystem::path& program)
{
    // True when the caller's `extra` sets `name` itself; such a name then gets neither the default
    // nor the inherited value.
    const auto chosen = [&](const std::string& name) {
        for (const auto& e : extra)
            if (e.starts_with(name + "="))
                return true;
        return false;
    };
    std::vector<std::string> env;
    // Defaults tied to `home`; the runtime folder is created here if missing.
    for (std::string entry : {"KOLVARIN_HOME=" + home.string(), std::string("QT_QPA_PLATFORM=offscreen"),
                              "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + RuntimeDirOf(home).string()})
        if (!chosen(entry.substr(0, entry.find('='))))
            env.push_back(entry);
    // The audio output the test chose (the dummy driver, or the disk driver and
    // its file), and the sanitizers' options and suppressions.
    for (const char* name :
         {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* value = std::getenv(name); value && !chosen(name))
            env.push_back(std::string(name) + "=" + value);
    // The caller's entries go last, after every default and inherited value.
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp, argv;
    // Pointers are taken only after env is complete, so no later push_back can move the strings
    // they point into.
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The program goes in front of `args`, and `under` in front of that. With under = {"/bin/sh",
    // "-c", script, folder} the line becomes sh, -c, script, folder, program, args...
    args.insert(args.begin(), program.empty() ? std::string(KOLVARIN_EXE) : program.string());
    args.insert(args.begin(), under.begin(), under.end());
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn does no PATH search, so argv[0] must be a path to an executable.
    EXPECT_EQ(::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
}

KolvarinProcess::~KolvarinProcess()
{
    // A run already reaped by Wait has pid_ -1 and is left alone.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void KolvarinProcess::Signal(int signal) const { ::kill(pid_, signal); }

int KolvarinProcess::Wait(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    // Non-blocking polls every 5 ms, so a timeout can be noticed.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Marks the run as reaped so the destructor does not kill or wait again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path RuntimeDirOf(const std::filesystem::path& home)
{
    const std::filesystem::path runtime = home.parent_path() / "runtime";
    // create_directories is true only when it made the folder, so an existing folder keeps its
    // permissions.
    if (std::filesystem::create_directories(runtime))
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    return runtime;
}

std::vector<std::u16string> SavedPlaylist(const std::filesystem::path& home)
{
    kolvarin::TKPlaylistEntries entries;
    // A missing or unparsable file fails the test and yields whatever entries were parsed.
    EXPECT_TRUE(kolvarin::ParseKplFile(readFile(home / "default.kpl"), entries));
    std::vector<std::u16string> names;
    for (const auto& entry : entries)
        names.push_back(entry->FileName);
    return names;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition is checked before the deadline, so it runs at least once even with a zero
        // timeout, and once more after the last sleep.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<std::string> ReadLogLines(const std::filesystem::path& logFile)
{
    const std::string bytes = readFile(logFile);
    // Skips the first two bytes, taken as the byte-order mark; a file shorter than that gives no
    // lines.
    std::string text = bytes.size() < 2 ? std::string() : Narrow(bytes.substr(2));
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        // A last line without CRLF is left out, so a line still being written is never returned
        // half done.
        if (end == std::string::npos)
            break;
        std::string line = text.substr(start, end - start);
        // "date time: Proc - Text": the routine names hold no ": ".
        size_t cut = line.find(": ");
        // Cuts at the first ": ", so "d t: Project - Run application..." becomes "Project - Run
        // application..."; a line without one stays whole.
        lines.push_back(cut == std::string::npos ? line : line.substr(cut + 2));
        start = end + 2;
    }
    return lines;
}

bool WaitForLogLine(const std::filesystem::path& logFile, const std::string& text, int timeoutMs)
{
    return WaitUntil(
        [&] {
            for (const auto& line : ReadLogLines(logFile))
                if (line == text)
                    return true;
            return false;
        },
        std::chrono::milliseconds(timeoutMs));
}

void WriteLoggingConfig(const std::filesystem::path& home, const std::function<void(kolvarin::TKConfig&)>& change,
                        const std::filesystem::path& file)
{
    kolvarin::TKConfig config;
    // Defaults first, then the test's three settings, then `change`, which can therefore override
    // any of them.
    config.SetDefaults();
    config.Logging.EnableTextFile = true;
    config.SplashScreen = false;
    config.NewsWindowOnStartUp = false; // no test reaches for the news server
    if (change)
        change(config);
    config.SaveToFile((file.empty() ? home / "config.xml" : file).string());
}

::testing::AssertionResult InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    size_t at = 0;
    for (const auto& want : expected) {
        // Greedy scan; each match consumes its line. With lines {A, B, A}, expected {A, A}
        // succeeds, while {B, B} fails.
        while (at < lines.size() && lines[at] != want)
            ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure() << "missing or out of order: " << want;
        // Moves past the match so a repeated expectation needs a later line of its own.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

TraceViewer::TraceViewer(const std::string& socketPath)
{
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy writes no NUL, so the terminator comes from the zeroed address.
    socketPath.copy(address.sun_path, socketPath.size());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The reader starts only after bind, so it polls a bound socket.
    reader_ = std::thread([this] { Read(); });
}

TraceViewer::~TraceViewer()
{
    // The reader polls in 20 ms steps, so join waits at most about that long after stop_ is set.
    stop_ = true;
    // The socket is closed only after the reader has ended, so it never reads a closed descriptor.
    reader_.join();
    ::close(fd_);
}

bool TraceViewer::WaitFor(const std::string& text, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // The predicate runs first under the lock, so text received before the call is found at once;
    // it matches substrings, not whole lines.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const auto& line : lines_)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    });
}

std::vector<std::string> TraceViewer::Lines()
{
    std::lock_guard lock(mutex_);
    // Returns a copy, so the reader can keep appending meanwhile.
    return lines_;
}

void TraceViewer::Read()
{
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The short timeout lets the loop see stop_ without a datagram arriving.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        std::string buffer(8192, '\0');
        // One datagram per call; a datagram longer than 8192 bytes is cut to the buffer size.
        ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            continue;
        buffer.resize(static_cast<size_t>(n));
        std::string line = Narrow(buffer);
        // Keeps what follows the last "<[KTR]>" marker (7 characters); a datagram without one is
        // kept whole.
        size_t cut = line.rfind("<[KTR]>");
        std::lock_guard lock(mutex_);
        lines_.push_back(cut == std::string::npos ? line : line.substr(cut + 7));
        // Wakes WaitFor callers so they recheck with the new line.
        changed_.notify_all();
    }
}

} // namespace ktest
