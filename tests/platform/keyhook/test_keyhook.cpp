/*
 * Tests the key hook, which turns Qt input in the program's own windows into numbered messages
 * posted to a handler object. Keys become virtual-key codes with flag bits in the lParam and a
 * modifier byte. Wheel turns become signed step counts, and media keys become app commands.
 * Recorder stands in for the handler: it keeps each hook event it receives, and Take drains them
 * after letting queued events run. A handler must be set before KEnableHook succeeds. KDisableHook
 * stops all posting. The last test checks the tables between Qt keys, X11 keysyms and virtual
 * keys.
 */
#include <cstdlib>
#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include "keyhook/keycodes.h"
#include "keyhook/keyhook.h"

namespace kolvarin::keyhook {
namespace {

// One received hook event, kept field by field so a test can compare each part on its own.
struct Posted {
    int message;
    uint64_t wParam;
    int64_t lParam;
    uint8_t keyState;
};

// Stands in for the main window: records the hook messages it receives.
class Recorder : public QObject {
public:
    // Each hook message has its own event type, TypeOf(message), which equals QEvent::User plus
    // the message number. Matched events are consumed; every other event goes to QObject.
    bool event(QEvent* e) override
    {
        for (int message : {kHookKeyMessage, kHookAppCommandMessage, kHookMouseMessage})
            if (e->type() == THookEvent::TypeOf(message)) {
                const auto* h = static_cast<THookEvent*>(e);
                got.push_back({h->Message, h->WParam, h->LParam, h->KeyState});
                return true;
            }
        return QObject::event(e);
    }
    // Hook messages are posted, not sent, so events must be processed before they show up. The
    // exchange empties the list, so each call returns only what arrived since the last one.
    std::vector<Posted> Take()
    {
        QCoreApplication::processEvents();
        return std::exchange(got, {});
    }
    std::vector<Posted> got;
};

class KeyHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No X server and no session bus, whatever the machine has.
        ::unsetenv("DISPLAY");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kolvarin-test-bus", 1);
        // Each test starts with the recorder as handler, so KEnableHook can succeed unless a test
        // clears it.
        KSetKolvHandler(&window);
    }
    void TearDown() override
    {
        // The hook is disabled before the handler is cleared, so nothing is posted to a window
        // that is going away.
        KDisableHook();
        KSetKolvHandler(nullptr);
    }
    Recorder window;
};

TEST_F(KeyHookTest, EnableNeedsAWindowAndPostsToIt)
{
    KSetKolvHandler(nullptr);
    EXPECT_FALSE(KEnableHook());
    EXPECT_FALSE(KPostHookMessage(kHookKeyMessage, 0x41, 0));
    KSetKolvHandler(&window);
    EXPECT_TRUE(KEnableHook());
    EXPECT_TRUE(KHookEnabled());
    // The message arrives as number 2026. The command argument arrives as an lParam of 0xB0000,
    // and the last argument arrives as the key state 3.
    EXPECT_TRUE(KPostHookMessage(kHookAppCommandMessage, 7, kAppCommandNext, 3));
    const auto got = window.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, 2026);
    EXPECT_EQ(got[0].wParam, 7u);
    EXPECT_EQ(got[0].lParam, 0xB0000);
    EXPECT_EQ(got[0].keyState, 3);
    EXPECT_EQ(THookEvent::TypeOf(2025), QEvent::User + 2025);
    EXPECT_TRUE(KDisableHook());
    // Disabling a hook that is already off returns false.
    EXPECT_FALSE(KDisableHook());
}

TEST_F(KeyHookTest, KeysOfTheProgramsWindowsBecomeMessages)
{
    QWidget parent;
    QWidget* child = new QWidget(&parent);
    auto press = [&](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(child, &event); // ignored by the child, so it reaches the parent too
        return window.Take();
    };
    // Before the hook is enabled, keys produce no messages.
    EXPECT_TRUE(press(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier).empty());
    ASSERT_TRUE(KEnableHook());
    struct Case {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        uint64_t vk;
        int64_t lParam;
        uint8_t keyState;
    } cases[] = {
        {QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, 0x50, 0, 5},
        {QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier, 0x73, kKeyAltBit, 2},
        {QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, 0x20, kKeyUpBit | kKeyPreviousBit, 0},
        {QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, 0x26, 0, 0},
    };
    for (const Case& c : cases) {
        const auto got = press(c.type, c.key, c.modifiers);
        // The event reaches both the child and its parent, yet only one message is expected.
        ASSERT_EQ(got.size(), 1u) << c.key;
        EXPECT_EQ(got[0].message, kHookKeyMessage);
        EXPECT_EQ(got[0].wParam, c.vk);
        EXPECT_EQ(got[0].lParam, c.lParam);
        EXPECT_EQ(got[0].keyState, c.keyState);
    }
    // A key with no virtual key, Qt::Key_unknown, posts nothing.
    EXPECT_TRUE(press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier).empty());
    KDisableHook();
    EXPECT_TRUE(press(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier).empty());
}

TEST_F(KeyHookTest, AKeyFromTheWindowSystemCountsOnce)
{
    // Qt hands it to the window first, then to the focus widget in it and up.
    QWidget parent;
    QWidget* child = new QWidget(&parent);
    child->setFocusPolicy(Qt::StrongFocus);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    child->setFocus();
    ASSERT_TRUE(KEnableHook());
    // The key goes in through the window handle, as the window system would deliver it. F must
    // give one message, with virtual key 0x46.
    QTest::keyPress(parent.windowHandle(), Qt::Key_F);
    const auto got = window.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 0x46u);
}

TEST_F(KeyHookTest, AnOpenPopupMenuKeepsItsKeysAndWheel)
{
    ASSERT_TRUE(KEnableHook());
    QWidget owner;
    QMenu menu(&owner);
    menu.addAction("One");
    menu.addAction("Two");
    auto send = [&](QWidget* to) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &down);
        QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(to, &wheel);
        return window.Take().size();
    };
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(menu.isVisible());
    // While the popup is open, neither the menu nor its owner turns a key or a wheel turn into a
    // message.
    EXPECT_EQ(send(&menu), 0u);
    EXPECT_EQ(send(&owner), 0u);
    menu.hide();
    // Once the menu is hidden, the same key press and wheel turn give two messages.
    EXPECT_EQ(send(&owner), 2u);
}

TEST_F(KeyHookTest, WheelTurnsBecomeSignedSteps)
{
    ASSERT_TRUE(KEnableHook());
    QWidget widget;
    auto turn = [&](int delta) {
        QWheelEvent event(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&widget, &event);
        return window.Take();
    };
    struct Case {
        int delta;
        int64_t lParam;
    } cases[] = {{240, 2}, {120, 1}, {30, 1}, {-120, 0xFF}, {-360, 0xFD}};
    for (const Case& c : cases) {
        const auto got = turn(c.delta);
        ASSERT_EQ(got.size(), 1u) << c.delta;
        EXPECT_EQ(got[0].message, kHookMouseMessage);
        EXPECT_EQ(got[0].wParam, kMouseWheelMessage);
        EXPECT_EQ(got[0].lParam, c.lParam) << c.delta;
    }
    // A zero delta posts nothing.
    EXPECT_TRUE(turn(0).empty());
}

// A media key in the program's windows is the media command, grabbed or not,
// once per press; it never reaches the hot keys.
TEST_F(KeyHookTest, MediaKeysOfTheProgramsWindowsAreMediaCommands)
{
    ASSERT_TRUE(KEnableHook());
    QWidget widget;
    const struct {
        int key;
        int64_t command;
    } cases[] = {
        {Qt::Key_MediaNext, kAppCommandNext},
        {Qt::Key_MediaPrevious, kAppCommandPrevious},
        {Qt::Key_MediaStop, kAppCommandStop},
        {Qt::Key_MediaPlay, kAppCommandPlayPause},
        {Qt::Key_MediaTogglePlayPause, kAppCommandPlayPause},
        {Qt::Key_MediaPause, kAppCommandPlayPause},
    };
    for (const auto& c : cases) {
        QKeyEvent down(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &down);
        // The autorepeated press and the release must add nothing to the one command from the
        // first press.
        QKeyEvent repeat(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&widget, &repeat);
        QKeyEvent up(QEvent::KeyRelease, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &up);
        const auto got = window.Take();
        ASSERT_EQ(got.size(), 1u) << c.key;
        EXPECT_EQ(got[0].message, kHookAppCommandMessage);
        EXPECT_EQ(got[0].lParam, c.command) << c.key;
    }
}

TEST(KeyCodes, QtAndX11KeysMapToVirtualKeys)
{
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_A), 0x41);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_7), 0x37);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_F24), 0x87);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Enter), 0x0D);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_MediaNext), 0xB0);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_unknown), 0);
    EXPECT_EQ(VirtualKeyFromKeysym(XK_y), 0x59);
    // Lower and upper case keysyms map to the same letter key.
    EXPECT_EQ(VirtualKeyFromKeysym(XK_Y), 0x59);
    EXPECT_EQ(VirtualKeyFromKeysym(XK_KP_5), 0x65);
    EXPECT_EQ(VirtualKeyFromKeysym(XF86XK_AudioPlay), 0xB3);
    // Every key a default binding uses can be grabbed and comes back as itself.
    for (uint16_t vk : {0x59, 0x58, 0x43, 0x56, 0x42, 0x73, 0x20, 0x26, 0x28, 0x25, 0x27,
                        0x0D, 0x72, 0x53, 0x31, 0x32, 0x78, 0x46, 0x54, 0x50, 0x41, 0x55}) {
        const unsigned long keysym = KeysymFromVirtualKey(vk);
        ASSERT_NE(keysym, 0u) << vk;
        EXPECT_EQ(VirtualKeyFromKeysym(keysym), vk);
    }
    // Virtual key 0x2A has no keysym, so it gives 0.
    EXPECT_EQ(KeysymFromVirtualKey(0x2A), 0u);
}

} // namespace
} // namespace kolvarin::keyhook
