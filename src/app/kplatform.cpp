/*
 * Picks "xcb" as Qt's platform only when no platform was set by the user, DISPLAY is set, and the
 * session looks like Wayland.
 */
#include "kplatform.h"

#include <cstdlib>
#include <string_view>

namespace kolvarin {

namespace {

bool Set(const char* value) { return value && *value; }

} // namespace

std::string ChooseWindowPlatform(const char* userPlatform, const char* sessionType, const char* waylandDisplay,
                                 const char* xDisplay)
{
    if (Set(userPlatform) || !Set(xDisplay))
        return {};
    // WAYLAND_DISPLAY alone is enough. For example, XDG_SESSION_TYPE=x11 with WAYLAND_DISPLAY and
    // DISPLAY set still gives "xcb".
    const bool wayland = Set(waylandDisplay) || (Set(sessionType) && std::string_view(sessionType) == "wayland");
    return wayland ? "xcb" : std::string();
}

void ChooseWindowPlatform()
{
    const std::string platform = ChooseWindowPlatform(std::getenv("QT_QPA_PLATFORM"), std::getenv("XDG_SESSION_TYPE"),
                                                      std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    // An empty choice leaves the environment untouched. Otherwise the value is overwritten (the
    // last argument is 1).
    if (!platform.empty())
        ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}

} // namespace kolvarin
