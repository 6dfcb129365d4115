#pragma once

#include <string>

namespace kolvarin {

// The window system the program asks Qt for, from the environment: under a
// Wayland session with an X server beside it (XWayland), "xcb", since a
// Wayland compositor lets no program place its own windows and the skinned
// windows could then neither be moved by the program nor snap or dock.
// Empty where Qt's own choice stands: the user named a platform
// (QT_QPA_PLATFORM), the session is no Wayland one, or it has no X server.
// Null stands for a variable that is not set.
std::string ChooseWindowPlatform(const char* userPlatform, const char* sessionType, const char* waylandDisplay,
                                 const char* xDisplay);

// Sets QT_QPA_PLATFORM by ChooseWindowPlatform before the application
// object exists.
void ChooseWindowPlatform();

} // namespace kolvarin
