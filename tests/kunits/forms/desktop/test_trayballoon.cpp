// The tray balloon as a user sees it on a desktop with a notification area:
// the one a started medium raises shows in the skin's dark colours and goes
// after the ten seconds it is given, also with the mouse resting on it; the
// one a file of a huge name raises stays a readable column.
#include <chrono>
#include <filesystem>

#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "core/playlist/kplaylistprocs.h"
#include "core/system/kglobals.h"
#include "skin/darkcolors.h"
#include "videodesktop.h"

using namespace kolvarin;

namespace {

class TrayBalloonDesktopTest : public ktest::VideoDesktopTest {
protected:
    void SetUp() override
    {
        // The tray is there before the program's icon asks for it.
        ktest::Desktop().ActAsTray();
        VideoDesktopTest::SetUp();
    }
};

} // namespace

TEST_F(TrayBalloonDesktopTest, TheMediaBalloonIsDarkAndGoesAfterItsTime)
{
    main->TrayIcon().SetIconVisible(true);
    ASSERT_TRUE(main->TrayIcon().Shown()) << "no notification area";
    Config->Notifications.ShowMediaInfoBalloon = true;
    PlayClip();
    QWidget* balloon = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (balloon = main->TrayIcon().BalloonShown()) != nullptr; }, 5000));
    const auto shown = std::chrono::steady_clock::now();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(balloon));

    // Inside its rounded edge the balloon is the skin's body colour; its text
    // is the skin's light text.
    const QRect at = balloon->geometry();
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(screen.pixel(at.width() / 2, at.height() - 3) & 0xFFFFFF, dialogcolors::Body);
    int light = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            light += (screen.pixel(x, y) & 0xFFFFFF) == dialogcolors::Text;
    EXPECT_GT(light, 20);
    // For a person to look at.
    std::filesystem::create_directories(KOLVARIN_JOURNEY_SHOTS);
    ktest::Desktop().Screenshot(std::filesystem::path(KOLVARIN_JOURNEY_SHOTS) / "TrayBalloon.png");
    ktest::Desktop().MoveTo(at.center().x(), at.center().y());

    ASSERT_TRUE(WaitFor([&] { return main->TrayIcon().BalloonShown() == nullptr; }, 15000));
    const auto lasted = std::chrono::steady_clock::now() - shown;
    EXPECT_GT(lasted, std::chrono::seconds(9));
    EXPECT_LT(lasted, std::chrono::seconds(12));
}

// A file of a 10 MB name that cannot be played: the problem balloon keeps to
// a column a person can read, the name broken over its lines and cut, far
// from spanning the screen.
TEST_F(TrayBalloonDesktopTest, TheProblemBalloonOfAHugeNameStaysAReadableColumn)
{
    main->TrayIcon().SetIconVisible(true);
    ASSERT_TRUE(main->TrayIcon().Shown()) << "no notification area";
    Config->Notifications.ShowBalloonOnProblems = true;
    Config->Notifications.ShowMsgBoxOnProblems = false;
    const std::u16string path = u"/media/" + std::u16string(10 << 20, u'x') + u".mp3";
    PlaylistAdd(u"song", path, "00:00:00", false, "00");
    system->Play(PlaylistCount() - 1);
    QWidget* balloon = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (balloon = main->TrayIcon().BalloonShown()) != nullptr; }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(balloon));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE(balloon->width(), 400) << "of a screen " << screen.width() << " wide";
    EXPECT_LE(balloon->height(), 250);
    EXPECT_TRUE(screen.contains(balloon->geometry()));
    std::filesystem::create_directories(KOLVARIN_JOURNEY_SHOTS);
    ktest::Desktop().Screenshot(std::filesystem::path(KOLVARIN_JOURNEY_SHOTS) / "TrayBalloonHugeName.png");
}
