#pragma once

// A desktop for the benchmarks that run whole programs: a virtual X server
// with openbox managing it, the managed windows of a process, a close asked
// of the window manager (as a title bar's close button or the taskbar's
// "Close" asks), and a process's resident memory.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "processes.h"

namespace kbench {

// The resident memory of a process in KiB (VmRSS), 0 once it is gone.
inline long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    long kib = 0;
    while (status >> word)
        if (word == "VmRSS:" && status >> kib)
            return kib;
    return 0;
}

inline bool Installed(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// Another build of the program to compare with (KOLVARIN_BENCH_BEFORE), or
// empty: its figures are then "before" figures of the same run.
inline std::string Before()
{
    const char* before = std::getenv("KOLVARIN_BENCH_BEFORE");
    return before && Installed(before) ? before : "";
}

// A temporary folder for the object's life.
struct TempFolder {
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kolvarin-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::filesystem::path path;
};

// Settings for the program's user folder that only name the news server
// (localhost at the port); the rest keeps its defaults.
inline void WriteNewsServer(const std::filesystem::path& home, int port)
{
    std::filesystem::create_directories(home);
    std::ofstream(home / "config.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                          "<KolvarinConfigFile Version=\"2.0.0.0\">\n"
                                          "  <NewsServer Host=\"127.0.0.1\" Port=\""
                                       << port
                                       << "\" Path=\"/news.xml\" />\n"
                                          "</KolvarinConfigFile>\n";
}

// Seconds from now until the child has ended and is reaped; a negative
// number when it had not ended after the time-out (it is killed then).
inline double SecondsToExit(pid_t pid, std::chrono::steady_clock::time_point since,
                            std::chrono::seconds timeout = std::chrono::seconds(10))
{
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - since > timeout) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Xvfb and openbox for the object's life; Ready() when both run.
class Desktop {
public:
    explicit Desktop(const std::string& home) : x_("1280x800x24")
    {
        XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; }); // a window gone between two calls
        if (x_.Display().empty() || !(display_ = XOpenDisplay(x_.Display().c_str())))
            return;
        wm_ = Spawn({"/usr/bin/openbox", "--sm-disable"},
                    {"DISPLAY=" + x_.Display(), "HOME=" + home, "PATH=/usr/bin:/bin"});
        // Ready once it manages a window: a probe of ours.
        const Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display_, probe);
        XSync(display_, False);
        for (int i = 0; i < 300 && !ready_; ++i) {
            for (Window w : Managed())
                ready_ = ready_ || w == probe;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        XDestroyWindow(display_, probe);
        XSync(display_, False);
    }
    ~Desktop()
    {
        Stop(wm_);
        if (display_)
            XCloseDisplay(display_);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Display() const { return x_.Display(); }

    // Waits until the process has a viewable managed window (whose title
    // starts with the prefix); its id, or none after the time-out.
    std::optional<Window> WaitForWindow(pid_t pid, const std::string& titlePrefix = {},
                                        std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            for (Window w : Managed()) {
                XWindowAttributes a{};
                if (Cardinal(w, "_NET_WM_PID") == static_cast<long>(pid) && XGetWindowAttributes(display_, w, &a) &&
                    a.map_state == IsViewable && Title(w).starts_with(titlePrefix))
                    return w;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // Starts a program on this display with the user folder home (for ours
    // and for the other players alike), without a session bus; 0 on failure.
    pid_t Start(const std::vector<std::string>& args, const std::filesystem::path& home) const
    {
        const std::string h = home.string();
        return Spawn(args,
                     InheritedEnv({"HOME=" + h, "KOLVARIN_HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config",
                                   "XDG_DATA_HOME=" + h + "/.local/share", "XDG_CACHE_HOME=" + h + "/.cache",
                                   "XDG_RUNTIME_DIR=" + h, "DISPLAY=" + x_.Display(), "QT_QPA_PLATFORM=xcb",
                                   "SDL_AUDIODRIVER=dummy", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + h + "/no-bus"}));
    }

    // Asks the window manager to close the window, as its close button does.
    void Close(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "_NET_CLOSE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2; // from a pager or taskbar: obeyed at once
        XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XSync(display_, False);
    }

private:
    std::vector<Window> Managed()
    {
        std::vector<Window> windows;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_CLIENT_LIST", False),
                               0, 4096, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data) {
            const auto* ids = reinterpret_cast<const Window*>(data);
            windows.assign(ids, ids + count);
            XFree(data);
        }
        return windows;
    }
    long Cardinal(Window w, const char* name)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long value = -1;
        if (XGetWindowProperty(display_, w, XInternAtom(display_, name, False), 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            if (count == 1)
                value = *reinterpret_cast<const long*>(data);
            XFree(data);
        }
        return value;
    }
    std::string Title(Window w)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(display_, "UTF8_STRING", False), &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            title.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
        return title;
    }

    Xvfb x_;
    ::Display* display_ = nullptr;
    pid_t wm_ = 0;
    bool ready_ = false;
};

} // namespace kbench
