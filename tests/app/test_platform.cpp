// The window system the program asks for, from the session it runs in.
#include <gtest/gtest.h>

#include "app/kplatform.h"

namespace {

// Each row gives the user's platform choice, the session type, the Wayland display and the X
// display, with null meaning unset. The expected result is "xcb" only where a sign of Wayland
// meets a non-empty X display and the user made no non-empty choice. Every other row expects an
// empty result.
TEST(WindowPlatform, AWaylandSessionWithAnXServerRunsThroughIt)
{
    struct Case {
        // The row's label, streamed into the failure message so a failing row names itself.
        const char* what;
        const char* user;
        const char* session;
        const char* wayland;
        const char* x;
        const char* chosen;
    };
    const Case cases[] = {
        {"Wayland with XWayland", nullptr, "wayland", "wayland-0", ":0", "xcb"},
        {"a Wayland display alone says Wayland", nullptr, nullptr, "wayland-0", ":1", "xcb"},
        {"the session type alone says Wayland", nullptr, "wayland", nullptr, ":0", "xcb"},
        {"the user's platform wins", "wayland", "wayland", "wayland-0", ":0", ""},
        {"no X server: Wayland it is", nullptr, "wayland", "wayland-0", nullptr, ""},
        {"an empty X display is none", nullptr, "wayland", "wayland-0", "", ""},
        {"an X session is left to Qt", nullptr, "x11", nullptr, ":0", ""},
        {"an empty platform is not the user's choice", "", "wayland", "wayland-0", ":0", "xcb"},
    };
    // An empty X display or an empty user choice counts the same as an unset one, as the rows for
    // each show.
    for (const Case& c : cases)
        EXPECT_EQ(kolvarin::ChooseWindowPlatform(c.user, c.session, c.wayland, c.x), c.chosen) << c.what;
}

} // namespace
