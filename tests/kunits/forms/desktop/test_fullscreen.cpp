// Full screen as a user has it under a window manager: the player's real
// windows on a private X server with openbox, the mouse and the keys given
// through the X server. The control bar shows on top of the full-screen
// video, a double click on the video toggles full screen, and so do the keys
// the hot-key table gives.
#include <QTest>

#include <gtest/gtest.h>

#include "videodesktop.h"

using namespace kolvarin;

namespace {

class FullscreenDesktopTest : public ktest::VideoDesktopTest {};

} // namespace

TEST_F(FullscreenDesktopTest, TheControlBarShowsOverTheFullScreenVideo)
{
    PlayClip();
    form->Controller().SetMode(video::vdmFullscreen);
    ASSERT_TRUE(form->VideoDisplay().FullScreen());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->VideoDisplay().window()));
    // Moves of the mouse over the video call the bar up.
    int step = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            ktest::Desktop().MoveTo(300 + ++step % 2 * 10, 300);
            return bar->isVisible();
        },
        3000));
    EXPECT_TRUE(WaitFor([&] { return BarShownShare() > 0.9; }, 3000)) << BarShownShare();
}

TEST_F(FullscreenDesktopTest, ADoubleClickOnTheVideoTogglesFullScreen)
{
    PlayClip();
    DoubleClickTheVideo();
    ASSERT_TRUE(WaitFor([&] { return form->Controller().Modes().Display == video::vdmFullscreen; }, 5000));
    EXPECT_TRUE(form->VideoDisplay().FullScreen());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->VideoDisplay().window()));
    DoubleClickTheVideo();
    ASSERT_TRUE(WaitFor([&] { return form->Controller().Modes().Display == video::vdmWindow; }, 5000));
    EXPECT_FALSE(form->VideoDisplay().FullScreen());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(FullscreenDesktopTest, TheHotKeysToggleFullScreenWhereverTheVideoIs)
{
    PlayClip();
    // F, then Alt+Return: in, out, in, out.
    const char* const keys[] = {"f", "f", "alt+Return", "alt+Return"};
    bool full = false;
    for (const char* key : keys) {
        // The key goes to the window that has the focus: the video window, or
        // the full-screen video.
        QWidget* front = full ? form->VideoDisplay().window() : form;
        ASSERT_TRUE(ktest::Desktop().Activate(front->winId())) << key;
        ktest::Desktop().Press(key);
        full = !full;
        EXPECT_TRUE(WaitFor([&] { return form->VideoDisplay().FullScreen() == full; }, 5000)) << key;
    }
}

TEST_F(FullscreenDesktopTest, EscapeLeavesFullScreen)
{
    PlayClip();
    form->Controller().SetMode(video::vdmFullscreen);
    QWidget* full = form->VideoDisplay().window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(full));
    ASSERT_TRUE(ktest::Desktop().Activate(full->winId()));
    ktest::Desktop().Press("Escape");
    EXPECT_TRUE(WaitFor([&] { return form->Controller().Modes().Display == video::vdmWindow; }, 5000));
    EXPECT_FALSE(form->VideoDisplay().FullScreen());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(FullscreenDesktopTest, TheDesktopVideoStaysBelowThePlayersWindows)
{
    PlayClip();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    form->Controller().SetMode(video::vdmDesktop);
    ASSERT_EQ(form->Controller().Modes().Display, video::vdmDesktop);
    QWidget* desktop = form->VideoDisplay().window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(desktop));
    // The window manager has had its say once the desktop window shows and
    // the events are through; the main window is still seen whole.
    QTest::qWait(500);
    EXPECT_GT(ShownShare(*main), 0.9);
    // A click on the video (the desktop) does not lift it over the player.
    ktest::Desktop().Click(desktop->winId(), 5, desktop->height() - 5);
    QTest::qWait(500);
    EXPECT_GT(ShownShare(*main), 0.9);
}
