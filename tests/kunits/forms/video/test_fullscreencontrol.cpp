/*
 * Tests the full-screen control bar: where it sits on a monitor for each skin alignment, and how
 * its auto-hide waits while the user is handling it. The fixture loads the default skin, builds
 * and skins the bar, and points Config at its own settings. Each test starts with the shared
 * BarIsControlled and BarHidePending flags cleared. The tests drive hiding by hand: StartAutoHide
 * asks for a hide, hovering or pressing parts of the bar sets BarIsControlled, and direct calls to
 * MoveTimerTimer stand in for the timer's ticks.
 */
#include "forms/video/fullscreencontrol.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "core/settings/kconfig.h"
#include "skin/kskinapply.h"
#include "skin/kskinload.h"
#include "zip/ziphandler.h"

using namespace kolvarin;

namespace {

class FullscreenControlTest : public ::testing::Test {
protected:
    // The skin load result is kept in loaded_ and asserted in SetUp, where a fatal failure ends
    // the test; the skin is applied only when it loaded.
    FullscreenControlTest()
    {
        InitGUI(skin_);
        TZipHandler zip;
        loaded_ = LoadSkinByName(skin_, kDefaultSkinName, true, zip) == kSkinLoaded;
        bar_ = std::make_unique<TfrmVideoFullscreenControl>(skin_);
        if (loaded_)
            bar_->ApplySkin();
        Config = &config_;
    }
    // Config points at this fixture's settings, so it is reset to null before they are destroyed.
    ~FullscreenControlTest() override { Config = nullptr; }
    void SetUp() override
    {
        ASSERT_TRUE(loaded_);
        // Both flags are globals that outlive a fixture, so each test clears them so earlier tests
        // cannot affect it.
        BarIsControlled = false;
        BarHidePending = false;
    }

    // Enter and Leave send hover events straight to the widget, so no real mouse or window focus
    // is needed.
    static void Enter(QWidget* w)
    {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(w, &enter);
    }
    static void Leave(QWidget* w)
    {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
    }
    // Shows the bar through what the display component holds, then asks it
    // to hide.
    void ShowThenAskToHide()
    {
        // The bar is placed on a full 1280x1024 monitor rectangle before it is shown.
        bar_->ControlForm().SetPosition(QRect(0, 0, 1280, 1024));
        bar_->ControlForm().show();
        ASSERT_TRUE(bar_->isVisible());
        bar_->ControlForm().StartAutoHide();
        EXPECT_TRUE(BarHidePending);
    }

    TKGUI skin_;
    bool loaded_ = false;
    TKConfig config_;
    std::unique_ptr<TfrmVideoFullscreenControl> bar_;
};

} // namespace

// On a monitor at x=100, a 400x60 bar sits at x 100, 100+(1280-400)/2=540 or 100+1280-400=980, and
// at y 0, (1024-60)/2=482 or 964. Alignments 0-2 are the top row, 3 is middle left, 4 middle
// right, 5 centre, and 6-8 the bottom row; 9 keeps the current point.
TEST(FullscreenBar, PositionsBySkinAlignment)
{
    const QRect monitor(100, 0, 1280, 1024);
    const QSize bar(400, 60);
    const QPoint current(7, 7);
    const QPoint expected[] = {{100, 0},   {540, 0},   {980, 0},   {100, 482}, {980, 482},
                               {540, 482}, {100, 964}, {540, 964}, {980, 964}};
    for (uint8_t align = 0; align < 9; ++align)
        EXPECT_EQ(FullscreenBarPosition(align, monitor, bar, current), expected[align]) << int(align);
    EXPECT_EQ(FullscreenBarPosition(9, monitor, bar, current), current);
}

TEST_F(FullscreenControlTest, HideWaitsWhileAButtonIsHoveredAndFollowsTheLeave)
{
    ShowThenAskToHide();
    // Hovering the pause button marks the bar as controlled, so the next tick leaves it visible.
    Enter(&NamedPart<THoverImage>(*bar_, "imgPauseButton"));
    EXPECT_TRUE(BarIsControlled);
    bar_->MoveTimerTimer();
    EXPECT_TRUE(bar_->isVisible());
    // After the leave, one tick hides the bar, clears the pending hide and stops MoveTimer.
    Leave(&NamedPart<THoverImage>(*bar_, "imgPauseButton"));
    bar_->MoveTimerTimer();
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_FALSE(BarHidePending);
    EXPECT_FALSE(bar_->MoveTimer.isActive());
}

TEST_F(FullscreenControlTest, LeavingThePlayButtonClearsTheControlledFlag)
{
    ShowThenAskToHide();
    Enter(&NamedPart<THoverImage>(*bar_, "imgPlayButton"));
    EXPECT_TRUE(BarIsControlled);
    Leave(&NamedPart<THoverImage>(*bar_, "imgPlayButton")); // the flag used to stay set until the next interaction
    EXPECT_FALSE(BarIsControlled);
    bar_->MoveTimerTimer();
    EXPECT_FALSE(bar_->isVisible());
}

TEST_F(FullscreenControlTest, TimeDisplayTogglesTheTimeModeAndKeepsTheBarUp)
{
    ShowThenAskToHide();
    const QPoint at = NamedPart<TKImage>(*bar_, "imgTime").rect().center();
    // The press switches TimeMode from 0 to 1 and marks the bar controlled; the release then
    // starts IsControledTimer, which keeps the bar up until it fires.
    QTest::mousePress(&NamedPart<TKImage>(*bar_, "imgTime"), Qt::LeftButton, {}, at);
    EXPECT_EQ(config_.TimeMode, 1);
    EXPECT_TRUE(BarIsControlled);
    QTest::mouseRelease(&NamedPart<TKImage>(*bar_, "imgTime"), Qt::LeftButton, {}, at);
    EXPECT_TRUE(bar_->IsControledTimer.isActive());
    bar_->MoveTimerTimer();
    EXPECT_TRUE(bar_->isVisible());
    // Calling the timer's handler stands in for its expiry, and after that the next tick hides the
    // bar.
    bar_->IsControledTimerTimer(); // 3000 ms later
    bar_->MoveTimerTimer();
    EXPECT_FALSE(bar_->isVisible());
    // A second click switches TimeMode back to 0.
    QTest::mouseClick(&NamedPart<TKImage>(*bar_, "imgTime"), Qt::LeftButton, {}, at);
    EXPECT_EQ(config_.TimeMode, 0);
}

TEST_F(FullscreenControlTest, ProgressBarOfUnknownLengthIgnoresTheMouse)
{
    bar_->show();
    // A Tag of -1 makes the bar ignore a press; with Tag 0 the same press marks the bar as
    // controlled.
    NamedPart<TKImage>(*bar_, "imgProgressBar").Tag = -1;
    QTest::mousePress(&NamedPart<TKImage>(*bar_, "imgProgressBar"), Qt::LeftButton, {},
                      NamedPart<TKImage>(*bar_, "imgProgressBar").rect().center());
    EXPECT_FALSE(BarIsControlled);
    NamedPart<TKImage>(*bar_, "imgProgressBar").Tag = 0;
    QTest::mousePress(&NamedPart<TKImage>(*bar_, "imgProgressBar"), Qt::LeftButton, {},
                      NamedPart<TKImage>(*bar_, "imgProgressBar").rect().center());
    EXPECT_TRUE(BarIsControlled);
}
