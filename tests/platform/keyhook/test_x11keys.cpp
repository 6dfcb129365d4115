// Global keys grabbed on a real X server: runs only where Xvfb is installed.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include <unistd.h>

#include <gtest/gtest.h>

#include "keyhook/keyhook.h"
#include "virtualdisplay.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kolvarin::keyhook {
namespace {

class Recorder : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == THookEvent::TypeOf(kHookAppCommandMessage)) {
            commands.push_back(static_cast<THookEvent*>(e)->LParam);
            return true;
        }
        if (e->type() != THookEvent::TypeOf(kHookKeyMessage))
            return QObject::event(e);
        const auto* h = static_cast<THookEvent*>(e);
        if (!(h->LParam & kKeyUpBit))
            downs.push_back({h->WParam, h->KeyState});
        return true;
    }
    std::vector<std::pair<uint64_t, uint8_t>> downs;
    std::vector<int64_t> commands;
};

// Presses each held key in order, then presses and releases key, then releases the held keys in
// the same order, all as XTest events on the given connection. XSync makes the server take them
// before the test starts waiting for the hook.
void Type(::Display* display, const std::vector<KeySym>& held, KeySym key)
{
    for (KeySym k : held)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, k), True, 0);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, 0);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, 0);
    for (KeySym k : held)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, k), False, 0);
    XSync(display, False);
}

// Lets the hook's connection deliver until the recorder has `count` entries.
template <class Entries>
void WaitFor(const Entries& entries, size_t count)
{
    // A five-second bound makes a missing event fail the test rather than hang it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (entries.size() < count && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more pass after the count is reached, or after time runs out, gives surplus events a
    // chance to arrive. That lets the exact-equality checks also catch entries that should not be
    // there.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

class X11KeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the binary, the test is skipped rather than failed.
        if (::access("/usr/bin/Xvfb", X_OK) != 0)
            GTEST_SKIP() << "no Xvfb";
        server = std::make_unique<ktest::VirtualDisplay>("320x200x24");
        ASSERT_FALSE(server->Name().empty());
        ::setenv("DISPLAY", server->Name().c_str(), 1);
        // No session bus: with a display, the bus library would otherwise try to launch one.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kolvarin-test-bus", 1);
        // The fake keys come from this second client connection, opened on the same server the
        // hook uses through DISPLAY.
        typist = XOpenDisplay(server->Name().c_str());
        ASSERT_NE(typist, nullptr);
        // Hook events are delivered to window from here on, so the Recorder must outlive the hook.
        // TearDown detaches it before members are destroyed.
        KSetKolvHandler(&window);
    }
    void TearDown() override
    {
        // The hook is disabled first, then the media grab and global keys are released, then the
        // handler is cleared. After that, nothing can post to window while it is being destroyed.
        KDisableHook();
        KGrabMediaKeys(false);
        KSetGlobalKeys({});
        KSetKolvHandler(nullptr);
        if (typist)
            XCloseDisplay(typist);
        ::unsetenv("DISPLAY");
    }

    std::unique_ptr<ktest::VirtualDisplay> server;
    ::Display* typist = nullptr;
    Recorder window;
};

TEST_F(X11KeysTest, GlobalKeysArriveWhateverHasTheFocus)
{
    // The grab for 0x50 carries modifier bits 1|4, and Control+Shift+p is expected to arrive as
    // (0x50, 5), 5 being 1|4. Alt+F4 is expected to arrive as (0x73, 2). A grab matches only its
    // exact modifier set, so Shift alone on p is not reported.
    KSetGlobalKeys({{0x50, 1 | 4}, {0x73, 2}});
    ASSERT_TRUE(KEnableHook());
    Type(typist, {XK_Control_L, XK_Shift_L}, XK_p);
    Type(typist, {}, XK_q); // not grabbed
    Type(typist, {XK_Alt_L}, XK_F4);
    Type(typist, {XK_Shift_L}, XK_p); // other modifiers: not grabbed
    // Two downs are expected. The ungrabbed q and Shift+p must add none, and the final
    // processEvents pass in WaitFor would show them if they did.
    WaitFor(window.downs, 2);
    EXPECT_EQ(window.downs, (std::vector<std::pair<uint64_t, uint8_t>>{{0x50, 5}, {0x73, 2}}));
}

// The media keys are grabbed only while asked for, and arrive as the media
// commands, once per press.
TEST_F(X11KeysTest, MediaKeysAreGrabbedWhileAskedFor)
{
    // Without a keycode for the media keysyms, typing them would send nothing, so the test stops
    // here.
    ASSERT_NE(XKeysymToKeycode(typist, XF86XK_AudioPlay), 0) << "the server's keymap has no media keys";
    ASSERT_TRUE(KEnableHook());
    Type(typist, {}, XF86XK_AudioPlay);
    // Waiting for one command gives a stray grab time to show. When none arrives, the wait runs to
    // its five-second bound.
    WaitFor(window.commands, 1);
    EXPECT_TRUE(window.commands.empty()) << "grabbed without being asked";

    KGrabMediaKeys(true);
    // Typed in this order, the keys must yield play/pause, next, previous and stop, each exactly
    // once.
    for (KeySym key : {XF86XK_AudioPlay, XF86XK_AudioNext, XF86XK_AudioPrev, XF86XK_AudioStop})
        Type(typist, {}, key);
    WaitFor(window.commands, 4);
    EXPECT_EQ(window.commands,
              (std::vector<int64_t>{kAppCommandPlayPause, kAppCommandNext, kAppCommandPrevious, kAppCommandStop}));
    EXPECT_TRUE(window.downs.empty()) << "a media key is no hot key";

    KGrabMediaKeys(false);
    // Only what arrives after the ungrab is counted.
    window.commands.clear();
    Type(typist, {}, XF86XK_AudioNext);
    WaitFor(window.commands, 1);
    EXPECT_TRUE(window.commands.empty());
}

} // namespace
} // namespace kolvarin::keyhook
