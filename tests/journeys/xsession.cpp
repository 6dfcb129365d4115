/*
 * Runs end-to-end journeys against a private X server. The constructor opens one Display
 * connection to the Xvfb server and starts openbox as a child, counting it ready once a probe
 * window shows up in _NET_CLIENT_LIST. The query methods read EWMH root and window properties and
 * window attributes over that connection, and the hand methods synthesise pointer and key events
 * with XTest. Most calls end in XSync, so the server has handled each request before the caller
 * looks at the result. Click, Drag and DoubleClick share the last button, point and time so that
 * separate clicks are not merged into double clicks.
 */
#include "xsession.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include <QImage>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace ktest {

namespace {

constexpr const char* kOpenbox = "/usr/bin/openbox";

// Stops and reaps the window manager: SIGTERM first, then SIGKILL and a blocking waitpid if it has
// not gone after five seconds. The pid guard matters because kill with -1 would signal every
// process the user may signal, and wm_ starts at -1.
void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child still runs; its pid once it has exited, or -1
    // on error, both end the wait.
    if (!WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, std::chrono::seconds(5))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

// Xlib reports errors (a window that went away between two calls) through a
// handler that ends the process by default; a journey only looks again.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

} // namespace

TXSession::TXSession(const std::filesystem::path& home)
{
    XSetErrorHandler(IgnoreXError);
    // An empty name means the server never came up; display_ stays null, so Ready() is false.
    if (server_.Name().empty()) {
        problem_ = "Xvfb did not start";
        return;
    }
    display_ = XOpenDisplay(server_.Name().c_str());
    if (!display_) {
        problem_ = "cannot open " + server_.Name();
        return;
    }
    // openbox keeps its cache below HOME: the journey's own folder.
    std::vector<std::string> env = {"DISPLAY=" + server_.Name(), "HOME=" + home.string(), "PATH=/usr/bin:/bin"};
    // An execve-style array: pointers into env's strings, which must outlive the spawn, closed by
    // a null entry.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Its chatter (openbox misses Debian's menu file) stays out of the test's output.
    wm_ = SpawnQuietly({kOpenbox, "--sm-disable"}, envp.data());
    // The window manager is ready once it manages a window: a probe of ours.
    const ::Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display_, probe);
    // The map request must reach the server before polling, or the window manager has nothing to
    // manage.
    Sync();
    const auto started = std::chrono::steady_clock::now();
    // A failed spawn (wm_ not positive) skips the 30-second wait entirely.
    wmReady_ = wm_ > 0 && WaitUntil(
                              [&] {
                                  for (const TXWindowInfo& w : Windows())
                                      if (w.Id == probe)
                                          return true;
                                  return false;
                              },
                              std::chrono::seconds(30));
    // The probe goes whether or not it was managed, so journeys never see it among Windows().
    XDestroyWindow(display_, probe);
    Sync();
    const auto took = std::chrono::steady_clock::now() - started;
    // Only slow starts are reported, as a hint when a journey times out later.
    if (took > std::chrono::seconds(2))
        std::cout << "openbox took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                  << " ms to manage a window\n";
    if (!wmReady_)
        problem_ = "openbox did not start";
}

TXSession::~TXSession()
{
    Stop(wm_);
    if (display_)
        XCloseDisplay(display_);
}

// waitpid with WNOHANG returns 0 only while the child is alive; once it has exited, this call
// reaps it and later calls fail, so both cases read false.
bool TXSession::WindowManagerRuns() const { return wm_ > 0 && ::waitpid(wm_, nullptr, WNOHANG) == 0; }

// With only_if_exists False, the atom is created when the server does not know the name yet.
unsigned long TXSession::Intern(const char* name) const { return XInternAtom(display_, name, False); }

bool TXSession::ActAsTray()
{
    const Atom selection = Intern("_NET_SYSTEM_TRAY_S0");
    // Fails when this session already acts as tray or any client owns the selection.
    if (tray_ != 0 || XGetSelectionOwner(display_, selection) != None)
        return false;
    const ::Window root = DefaultRootWindow(display_);
    tray_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, selection, tray_, CurrentTime);
    // XSetSelectionOwner reports nothing, so ownership is confirmed by reading the owner back.
    if (XGetSelectionOwner(display_, selection) != tray_)
        return false;
    // The MANAGER announcement on the root window carries the timestamp, the selection atom and
    // the owner window in l[0] to l[2], for clients waiting for a tray to appear.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = Intern("MANAGER");
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = static_cast<long>(selection);
    event.xclient.data.l[2] = static_cast<long>(tray_);
    XSendEvent(display_, root, False, StructureNotifyMask, &event);
    Sync();
    return true;
}

// On a 1280 x 800 screen with height 30, the panel sits at y 770 and reserves the bottom 30 rows
// across x 0 to 1279.
XWindow TXSession::AddPanel(int height, uint32_t colour)
{
    const int screen = DefaultScreen(display_);
    const int width = DisplayWidth(display_, screen), bottom = DisplayHeight(display_, screen);
    const ::Window panel =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, bottom - height, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, colour);
    // The dock type is set before mapping, so the window manager sees it at map time.
    const long dock = static_cast<long>(Intern("_NET_WM_WINDOW_TYPE_DOCK"));
    XChangeProperty(display_, panel, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    // left, right, top, bottom, then the start and end of each strip.
    const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
    XChangeProperty(display_, panel, Intern("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 12);
    // The same array's first four values serve the older _NET_WM_STRUT property.
    XChangeProperty(display_, panel, Intern("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    // Where it asks to be, as a panel does.
    XSizeHints hints{};
    hints.flags = USPosition | USSize | PPosition | PSize;
    hints.x = 0;
    hints.y = bottom - height;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(display_, panel, &hints);
    XMapWindow(display_, panel);
    Sync();
    WaitUntil([&] { return Viewable(panel); });
    // Moved again once viewable, in case the window manager placed it elsewhere on map.
    XMoveWindow(display_, panel, 0, bottom - height);
    Sync();
    return panel;
}

void TXSession::Sync() const { XSync(display_, False); }

// Lists at most 1024 client ids. Format-32 properties arrive as arrays of C long, hence the
// unsigned long reads. A missing property gives count 0, so the list is empty.
std::vector<TXWindowInfo> TXSession::Windows() const
{
    std::vector<TXWindowInfo> windows;
    ::Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), Intern("_NET_CLIENT_LIST"), 0, 1024, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) != Success)
        return windows;
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    const unsigned long hidden = Intern("_NET_WM_STATE_HIDDEN");
    const unsigned long skipTaskbar = Intern("_NET_WM_STATE_SKIP_TASKBAR");
    const unsigned long skipPager = Intern("_NET_WM_STATE_SKIP_PAGER");
    const unsigned long fullScreen = Intern("_NET_WM_STATE_FULLSCREEN");
    // For each client: its title, whether it is viewable, and up to 64 _NET_WM_STATE atoms. Each
    // flag, once matched, stays set.
    for (unsigned long i = 0; i < count; ++i) {
        TXWindowInfo info;
        info.Id = ids[i];
        info.Title = Title(info.Id);
        info.Viewable = Viewable(info.Id);
        unsigned char* states = nullptr;
        unsigned long stateCount = 0;
        if (XGetWindowProperty(display_, info.Id, Intern("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format,
                               &stateCount, &after, &states) == Success &&
            states) {
            const auto* atoms = reinterpret_cast<const unsigned long*>(states);
            for (unsigned long s = 0; s < stateCount; ++s) {
                info.Minimised = info.Minimised || atoms[s] == hidden;
                info.SkipsTaskbar = info.SkipsTaskbar || atoms[s] == skipTaskbar;
                info.SkipsPager = info.SkipsPager || atoms[s] == skipPager;
                info.FullScreen = info.FullScreen || atoms[s] == fullScreen;
            }
            XFree(states);
        }
        windows.push_back(info);
    }
    if (data)
        XFree(data);
    return windows;
}

// Looks at the clients in list order and may return a minimised or unmapped window, unlike
// WaitForWindow.
std::optional<TXWindowInfo> TXSession::Find(const std::string& titlePrefix) const
{
    for (const TXWindowInfo& window : Windows())
        if (window.Title.starts_with(titlePrefix))
            return window;
    return std::nullopt;
}

// Re-reads the client list on each poll and needs the window to be viewable. On timeout, found was
// never set, so the result is empty.
std::optional<TXWindowInfo> TXSession::WaitForWindow(const std::string& titlePrefix,
                                                     std::chrono::milliseconds timeout) const
{
    std::optional<TXWindowInfo> found;
    WaitUntil(
        [&] {
            for (const TXWindowInfo& window : Windows())
                if (window.Viewable && window.Title.starts_with(titlePrefix)) {
                    found = window;
                    return true;
                }
            return false;
        },
        timeout);
    return found;
}

// Prefers _NET_WM_NAME as UTF8_STRING, where count is in bytes. When that is absent or empty,
// falls back to WM_NAME through XFetchName, and returns an empty string if neither is set.
std::string TXSession::Title(XWindow window) const
{
    ::Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display_, window, Intern("_NET_WM_NAME"), 0, 1024, False, Intern("UTF8_STRING"), &type,
                           &format, &count, &after, &data) == Success &&
        data && count > 0)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display_, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// IsViewable requires the window and all its ancestors to be mapped. A window that no longer
// exists reads false, since the attribute query fails and the error handler swallows the error.
bool TXSession::Viewable(XWindow window) const
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

// Translates the window's origin to root coordinates, so a reparented client's position includes
// its frame offset. The size is the client's own. A failed query gives an all-zero rect.
TXRect TXSession::Geometry(XWindow window) const
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes))
        return {};
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

// Scans only the root's direct children, which are listed bottom to top. Windows one pixel wide or
// high are skipped.
std::optional<XWindow> TXSession::Popup() const
{
    ::Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::optional<XWindow> popup;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
        return popup;
    for (unsigned int i = 0; i < count; ++i) { // bottom to top: the last one found is the topmost
        XWindowAttributes a;
        if (XGetWindowAttributes(display_, children[i], &a) && a.override_redirect && a.map_state == IsViewable &&
            a.width > 1 && a.height > 1)
            popup = children[i];
    }
    if (children)
        XFree(children);
    return popup;
}

// May return None (0) or PointerRoot (1) as well as a window.
XWindow TXSession::Focus() const
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
}

// The message goes to the root window with the substructure masks, the route EWMH requests take to
// the window manager. data fills l[0] onward, and unused slots stay zero from the
// value-initialised event.
void TXSession::AskWindowManager(XWindow window, const char* message, std::initializer_list<long> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern(message);
    event.xclient.format = 32;
    std::copy(data.begin(), data.end(), event.xclient.data.l);
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    Sync();
}

bool TXSession::HasFocus(XWindow window) const
{
    // Walks up from the focus window through its parents; the condition leaves out None and
    // PointerRoot. A window whose parent is the root is checked last.
    for (::Window w = Focus(); w > PointerRoot;) {
        if (w == window)
            return true;
        ::Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, w, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        w = parent == root ? 0 : parent;
    }
    return false;
}

bool TXSession::Activate(XWindow window)
{
    // From a pager: the window manager obeys without asking.
    AskWindowManager(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime});
    // Returns whatever WaitUntil reports for the focus arriving.
    return WaitUntil([&] { return HasFocus(window); });
}

void TXSession::Minimise(XWindow window)
{
    // XIconifyWindow sends WM_CHANGE_STATE (IconicState) to the root, for the window manager to
    // act on.
    XIconifyWindow(display_, window, DefaultScreen(display_));
    Sync();
}

// Timestamp first, then source indication 2, a pager.
void TXSession::Close(XWindow window) { AskWindowManager(window, "_NET_CLOSE_WINDOW", {CurrentTime, 2}); }

void TXSession::Move(XWindow window, int x, int y)
{
    // The gravity of the window's hints, x and y given, from a pager.
    AskWindowManager(window, "_NET_MOVERESIZE_WINDOW", {(1 << 8) | (1 << 9) | (2 << 12), x, y});
}

void TXSession::MoveTo(int x, int y)
{
    // Coordinates are absolute on the default screen.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    Sync();
}

// Clicks at screen (100,100), then (105,103) with the same button, are near, so the second waits
// until 600 ms after the first. At (110,100), the x gap of 10 is not under 8, so there is no wait.
// A past deadline returns at once, and lastButton_ starts at 0, so the first click never waits.
void TXSession::Click(XWindow window, int x, int y, int button)
{
    const TXRect r = Geometry(window);
    // Two clicks of a button close in time and place are a double click to
    // the program; separate clicks keep apart as a user's would.
    constexpr auto kDoubleClickTime = std::chrono::milliseconds(600);
    const bool near = std::abs(r.X + x - lastClick_.X) < 8 && std::abs(r.Y + y - lastClick_.Y) < 8;
    if (button == lastButton_ && near)
        std::this_thread::sleep_until(lastClickTime_ + kDoubleClickTime);
    lastButton_ = button;
    lastClick_ = {r.X + x, r.Y + y, 0, 0};
    lastClickTime_ = std::chrono::steady_clock::now();
    MoveTo(r.X + x, r.Y + y);
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    Sync();
}

void TXSession::Drag(XWindow window, int fromX, int fromY, int toX, int toY, const std::function<void()>& beforeRelease)
{
    const TXRect r = Geometry(window);
    MoveTo(r.X + fromX, r.Y + fromY);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    Sync();
    constexpr int kSteps = 10;
    // Ten moves 20 ms apart, about 200 ms in all. The integer interpolation lands exactly on the
    // target at step 10; for example, 0 to 95 gives 9 at step 1.
    for (int step = 1; step <= kSteps; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        MoveTo(r.X + fromX + (toX - fromX) * step / kSteps, r.Y + fromY + (toY - fromY) * step / kSteps);
    }
    if (beforeRelease)
        beforeRelease();
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    Sync();
    // A click right after a drag is never held back.
    lastButton_ = 0;
}

void TXSession::DoubleClick(XWindow window, int x, int y)
{
    // Click may wait first if an earlier click was near. The second press and release use the
    // pointer where Click left it.
    Click(window, x, y);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    Sync();
    // A click after this one is a click of its own.
    lastClickTime_ = std::chrono::steady_clock::now();
}

void TXSession::Press(const std::string& combo)
{
    std::vector<unsigned char> codes;
    // Splits on '+', searching from start+1 so a segment may itself be "+". With "ctrl+s": "ctrl"
    // becomes Control_L, then "s". An empty combo yields one empty name and a test failure.
    for (size_t start = 0; start <= combo.size();) {
        size_t end = combo.find('+', start + 1); // "+" alone is a key
        if (end == std::string::npos)
            end = combo.size();
        std::string name = combo.substr(start, end - start);
        if (name == "ctrl")
            name = "Control_L";
        else if (name == "shift")
            name = "Shift_L";
        else if (name == "alt")
            name = "Alt_L";
        const KeySym sym = XStringToKeysym(name.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
        // An unknown name fails the test, but the remaining keys are still pressed.
        if (code == 0)
            ADD_FAILURE() << "no key for \"" << name << "\"";
        else
            codes.push_back(code);
        start = end + 1;
    }
    // Pressed in order and released in reverse, so the modifiers enclose the last key.
    for (unsigned char code : codes)
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    Sync();
}

void TXSession::Type(const std::string& text)
{
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (const char c : text) {
        // Printable ASCII bytes have the same values as their Latin-1 keysyms; a newline becomes
        // Return.
        const KeySym sym = c == '\n' ? XK_Return : static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(display_, sym);
        if (code == 0) {
            ADD_FAILURE() << "no key types '" << c << "'";
            continue;
        }
        // Shift is needed when the key's first keysym (group 0, level 0) differs: 'A' shares its
        // key with 'a', so it is typed with Shift.
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
        if (shifted)
            XTestFakeKeyEvent(display_, shift, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    }
    Sync();
}

void TXSession::Wheel(XWindow window, int x, int y, int notches)
{
    const TXRect r = Geometry(window);
    MoveTo(r.X + x, r.Y + y);
    // Button 4 scrolls up and button 5 scrolls down. Zero notches only moves the pointer.
    const unsigned button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
    }
    Sync();
}

bool TXSession::Screenshot(const std::filesystem::path& png, std::optional<XWindow> window) const
{
    const ::Window root = DefaultRootWindow(display_);
    // The image is read from the root window, so whatever covers the window is captured too. A
    // zero-sized rect from Geometry fails here.
    TXRect r{0, 0, DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_))};
    if (window)
        r = Geometry(*window);
    if (r.Width <= 0 || r.Height <= 0)
        return false;
    XImage* image = XGetImage(display_, root, r.X, r.Y, static_cast<unsigned>(r.Width), static_cast<unsigned>(r.Height),
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    QImage picture(r.Width, r.Height, QImage::Format_RGB32);
    for (int y = 0; y < r.Height; ++y)
        for (int x = 0; x < r.Width; ++x)
            picture.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    std::error_code ec;
    // Errors are ignored here; if the folder is missing, save returns false.
    std::filesystem::create_directories(png.parent_path(), ec);
    return picture.save(QString::fromStdString(png.string()), "PNG");
}

uint32_t TXSession::Pixel(int x, int y) const
{
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    // A failed read gives 0, the same value as black.
    if (!image)
        return 0;
    const auto pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

// Row-major order: index y * Width + x.
std::vector<uint32_t> TXSession::Pixels(const TXRect& area) const
{
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.X, area.Y, static_cast<unsigned>(area.Width),
                              static_cast<unsigned>(area.Height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.reserve(static_cast<size_t>(area.Width) * static_cast<size_t>(area.Height));
    for (int y = 0; y < area.Height; ++y)
        for (int x = 0; x < area.Width; ++x)
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return pixels;
}

} // namespace ktest
