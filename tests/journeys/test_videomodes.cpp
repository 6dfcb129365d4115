// The video's display modes as a user has them on a desktop with a panel:
// the desktop mode shows every medium moving and scaled to the screen,
// with the player's one taskbar entry; full screen covers the panel, and Esc
// leaves it however it was entered.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dvd_fixture.h"
#include "journey.h"
#include "media_fixtures.h"
#include "sanitizers.h"

namespace ktest {
namespace {

using namespace std::chrono_literals;

class VideoModesJourney : public Journey {
protected:
    // The screen's size (the journeys' server has one screen).
    static constexpr int kScreenWidth = 1280, kScreenHeight = 800;

    // The one viewable window that covers the whole screen.
    std::optional<TXWindowInfo> ScreenWindow()
    {
        for (const TXWindowInfo& w : X().Windows()) {
            const TXRect r = X().Geometry(w.Id);
            if (w.Viewable && r.X == 0 && r.Y == 0 && r.Width == kScreenWidth && r.Height == kScreenHeight)
                return w;
        }
        return std::nullopt;
    }

    // The windows the taskbar shows an entry for.
    std::vector<std::string> TaskbarEntries()
    {
        std::vector<std::string> entries;
        for (const TXWindowInfo& w : X().Windows())
            if (w.Viewable && !w.SkipsTaskbar)
                entries.push_back(w.Title.empty() ? "(untitled)" : w.Title);
        return entries;
    }

    // The share of the area's pixels that are not black (the picture, not
    // the bars around it).
    double PictureShare(const TXRect& area)
    {
        const std::vector<uint32_t> pixels = X().Pixels(area);
        if (pixels.empty())
            return 0;
        const auto lit = std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
            return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 48;
        });
        return double(lit) / double(pixels.size());
    }

    // Whether the area shows something else a second later.
    bool Moves(const TXRect& area)
    {
        const std::vector<uint32_t> before = X().Pixels(area);
        return WaitUntil([&] { return X().Pixels(area) != before; }, 3s);
    }

    // In the popup menu of a disc's video (opened over the window or the
    // desktop video at that point): "Mode", then its item of that many steps
    // down ("Fullscreen" 0, "Desktop" 1, "Window" 2). Above "Mode": the
    // chapter and transport steps ("Play" greyed while playing, which the
    // keys pass over), the stop after the current track and the two speed
    // submenus.
    void ChooseDiscMode(XWindow window, int x, int y, int item)
    {
        ASSERT_TRUE(OpenMenu(window, x, y));
        for (int i = 0; i < 8; ++i)
            X().Press("Down");
        X().Press("Right");
        for (int i = 0; i < item; ++i)
            X().Press("Down");
        X().Press("Return");
    }
};

// How the video windows draw: as the display offers (Xvfb's software
// rasteriser: swscale), and with OpenGL, as on a desktop with a graphics card.
class DesktopVideoJourney : public VideoModesJourney, public ::testing::WithParamInterface<const char*> {
protected:
    bool UsesOpenGL()
    {
        std::ifstream maps("/proc/" + std::to_string(Pid()) + "/maps");
        const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
        return text.find("_dri.so") != std::string::npos;
    }
};

// What the desktop shows: the letter-boxed 16:9 picture across the whole
// screen, moving.
TEST_P(DesktopVideoJourney, TheDesktopShowsEveryMediumMovingAcrossTheScreenWithOneTaskbarEntry)
{
    kolvarin::TKConfig config = StoredConfig();
    config.MainPos = {20, 20};
    StoreConfig(config);
    const auto dvd = media::MovingDvdFixture();
    const auto mkv = media::TimedClip("desktop.mkv", 30, 640, 360, 25);
    ASSERT_TRUE(Start({dvd.string()}, {std::string("KOLVARIN_VIDEO_OUTPUT=") + GetParam()}));
    ASSERT_TRUE(WaitForLog("TKSystem.Play.Play_DVD - Leave"));
    const auto video = X().WaitForWindow("Video");
    ASSERT_TRUE(video);
    // The program draws with OpenGL itself (the display's probe runs in a
    // child) only when it has loaded a rasteriser.
    EXPECT_EQ(UsesOpenGL(), std::string(GetParam()) == "opengl");
    const TXRect at = X().Geometry(video->Id);
    ChooseDiscMode(video->Id, at.Width / 2, at.Height / 2, 1);
    ASSERT_TRUE(WaitUntil([&] { return ScreenWindow().has_value() && !X().Viewable(video->Id); }, 10s));

    // The picture's part beyond a window-sized picture at the top left,
    // where the 16:9 picture shows when it is scaled to the screen.
    const TXRect beyond{800, 480, kScreenWidth - 800 - 40, 240};
    const TXRect middle{kScreenWidth / 2 - 160, kScreenHeight / 2 - 90, 320, 180};
    const auto check = [&](const std::string& medium) {
        std::this_thread::sleep_for(1s);
        Shot(std::string("desktop-") + GetParam() + "-" + medium);
        EXPECT_GT(PictureShare(beyond), 0.5) << medium << ": the picture is not scaled to the screen";
        EXPECT_TRUE(Moves(middle)) << medium << ": the picture stands still";
        EXPECT_EQ(TaskbarEntries().size(), 1u) << medium << ": " << ::testing::PrintToString(TaskbarEntries());
    };
    check("disc");

    // Back to the window, chosen in the menu of the desktop video (left of
    // the player's windows), and to the desktop again: a press on the
    // picture leaves the player's windows over it.
    const auto desktop = ScreenWindow();
    ASSERT_TRUE(desktop);
    X().Click(desktop->Id, 200, 400);
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(X().HasFocus(desktop->Id)) << "the desktop video took the focus";
    ChooseDiscMode(desktop->Id, 200, 400, 2);
    ASSERT_TRUE(WaitUntil([&] { return X().Viewable(video->Id) && !ScreenWindow(); }, 10s));
    ChooseDiscMode(video->Id, at.Width / 2, at.Height / 2, 1);
    ASSERT_TRUE(WaitUntil([&] { return ScreenWindow().has_value() && !X().Viewable(video->Id); }, 10s));
    check("disc-again");

    // The next media, opened from a file manager: handed over to the
    // running player, which plays them at once.
    ASSERT_EQ(StartAgain({dvd.string()}), 0);
    ASSERT_TRUE(WaitUntil([&] { return LogCount("TKSystem.Play.Play_DVD - Leave") == 2; }, 20s));
    check("next-disc");
    ASSERT_EQ(StartAgain({mkv.string()}), 0);
    ASSERT_TRUE(WaitForLog("TKSystem.Play.Play_DirectX - Leave"));
    check("mkv");
}

INSTANTIATE_TEST_SUITE_P(Outputs, DesktopVideoJourney, ::testing::Values("automatic", "opengl"));

// A 720p clip with ten-second groups of pictures, eight seconds in: a new
// speed there once held the window for the pictures to be decoded again up
// to the position, and a drag across three speeds for seconds.
TEST_F(VideoModesJourney, TheSpeedSliderIsFollowedAsItIsDragged)
{
    KOLVARIN_SKIP_TIMING_UNDER_ASAN();
    kolvarin::TKConfig config = StoredConfig();
    config.MainPos = {20, 20};
    StoreConfig(config);
    ASSERT_TRUE(Start({media::TimedClip("speed720.mp4", 20, 1280, 720, 25).string()}));
    ASSERT_TRUE(WaitForLog("TKSystem.Play.Play_DirectX - Leave"));
    std::this_thread::sleep_for(8s);
    const XWindow main = Main().Id;
    DragSpeedSlider(4, 7); // the media controls window over the video window
    const auto released = std::chrono::steady_clock::now();
    // The main window's caption shows the status text, the speed once it is set.
    ASSERT_TRUE(WaitUntil([&] { return X().Title(main).find("175") != std::string::npos; }, 10s));
    const auto followed = std::chrono::steady_clock::now() - released;
    EXPECT_LT(followed, 1s) << "the speed came "
                            << std::chrono::duration_cast<std::chrono::milliseconds>(followed).count()
                            << " ms after the thumb";
    // And the clip plays on at it: seven seconds in four, on the main
    // window's time display (the video window opened over it).
    ASSERT_TRUE(X().Activate(main));
    std::this_thread::sleep_for(1s);
    const std::optional<int> from = ShownSeconds();
    std::this_thread::sleep_for(4s);
    const std::optional<int> to = ShownSeconds();
    ASSERT_TRUE(from && to);
    EXPECT_GE(*to - *from, 6);
    EXPECT_LE(*to - *from, 8);
}

// A panel along the bottom of the screen, as a desktop's task bar is.
TEST_F(VideoModesJourney, FullScreenCoversThePanelAndEscLeavesItHoweverItWasEntered)
{
    constexpr int kPanelHeight = 40;
    constexpr uint32_t kPanelColour = 0x13579B;
    X().AddPanel(kPanelHeight, kPanelColour);
    ASSERT_TRUE(Start({media::TimedClip("fullscreen.mkv", 60, 320, 180, 25).string()}));
    ASSERT_TRUE(WaitForLog("TKSystem.Play.Play_DirectX - Leave"));
    const auto video = X().WaitForWindow("Video");
    ASSERT_TRUE(video);

    const auto enterAndLeave = [&](const char* how) {
        std::optional<TXWindowInfo> full;
        ASSERT_TRUE(WaitUntil(
            [&] {
                full = ScreenWindow();
                return full && !X().Viewable(video->Id);
            },
            5s))
            << how;
        // Marked full screen, so the window manager lifts it over the panel,
        // and active, so the keys go to it.
        EXPECT_TRUE(WaitUntil([&] { return ScreenWindow() && ScreenWindow()->FullScreen; }, 5s)) << how;
        EXPECT_TRUE(WaitUntil([&] { return X().HasFocus(full->Id); }, 5s)) << how;
        const TXRect strip{0, kScreenHeight - kPanelHeight, kScreenWidth, kPanelHeight};
        EXPECT_TRUE(WaitUntil(
            [&] {
                const auto pixels = X().Pixels(strip);
                return std::count(pixels.begin(), pixels.end(), kPanelColour) == 0;
            },
            5s))
            << how << ": the panel shows over the video";
        Shot(std::string("full-screen-") + how);
        X().Press("Escape");
        EXPECT_TRUE(WaitUntil([&] { return X().Viewable(video->Id) && !ScreenWindow(); }, 5s))
            << how << ": Esc left full screen on";
    };

    const TXRect at = X().Geometry(video->Id);
    X().DoubleClick(video->Id, at.Width / 2, at.Height / 2);
    enterAndLeave("double-click");

    ASSERT_TRUE(X().Activate(video->Id));
    X().Press("f");
    enterAndLeave("F");
}

} // namespace
} // namespace ktest
