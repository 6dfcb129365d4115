#include "shell/windows.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace kolvarin::shell;

// The entry is a wish to the window manager (the journeys read it under
// one): the window itself stays as it was.
TEST(ShellWindows, TaskbarEntryTogglesWithoutChangingTheWindow)
{
    QWidget window;
    window.setGeometry(40, 50, 200, 100);
    window.show();
    const Qt::WindowFlags flags = window.windowFlags();
    for (const bool entry : {false, true}) {
        SetTaskbarEntry(&window, entry);
        EXPECT_EQ(window.windowFlags(), flags);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.geometry(), QRect(40, 50, 200, 100));
    }

    QWidget hidden;
    SetTaskbarEntry(&hidden, false);
    EXPECT_FALSE(hidden.isVisible());
    SetTaskbarEntry(nullptr, true);
}

TEST(ShellWindows, RaisingRestoresAMinimisedWindow)
{
    QWidget window;
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(window.isMinimized());
    RaiseWindow(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(RaiseWindow(nullptr));
}
