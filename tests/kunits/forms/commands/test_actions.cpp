// The user actions: volume, balance, seek texts, brightness, mute and
// the hot-key action table.
#include <filesystem>

#include "core/playlist/kplaylistprocs.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "mainformfixture.h"

using namespace kolvarin;
namespace fs = std::filesystem;

namespace ktest {
namespace {

TEST(UserActionTextsTest, BalanceNamesTheSideAndItsDistanceFromTheCentre)
{
    // 100 is the centre. Any other value gives the side and its distance from 100: 130 is 30 to
    // the right, 40 is 60 to the left, and 0 is the full 100 to the left.
    const struct {
        int64_t value;
        std::u16string text;
    } cases[] = {
        {100, u"[ Balance Center ]"},
        {130, u"[ Balance Right 30 % ]"},
        {40, u"[ Balance Left 60 % ]"},
        {0, u"[ Balance Left 100 % ]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BalanceText(c.value), c.text) << c.value;
}

TEST_F(MainFormTest, VolumeStepsStopAtTheEndsAndShowThePercentage)
{
    TKSBar& bar = GUI.Main.Volume;
    // With the volume seek bar hidden, the steps act on the plain Volume bar.
    GUI.Main.VolumeSeekBar.Visible = false;
    bar.Min = 0;
    bar.Max = 10000;
    bar.Value = 9950;
    // The step here is 100, as the step down to 9900 shows. 9950 plus 100 stops at 10000, and a
    // further step stays there.
    VolumeUp();
    EXPECT_EQ(bar.Value, 10000);
    VolumeUp();
    EXPECT_EQ(bar.Value, 10000);
    EXPECT_EQ(main->StatusText(), u"[ Volume 100.0 % ]");
    EXPECT_EQ(system->VolumeBar().Position, 10000) << "applied to the play system";
    VolumeDown();
    EXPECT_EQ(bar.Value, 9900);

    // Per the existing comment, a range of 99 gives a step of 0, so the value does not move.
    bar.Max = 99; // a step of 0
    bar.Value = 50;
    VolumeUp();
    EXPECT_EQ(bar.Value, 50);
}

TEST_F(MainFormTest, BrightnessStaysInItsRange)
{
    std::vector<int> applied;
    UserActionHooks().SetBrightness = [&](int b) { applied.push_back(b); };
    // From the top value of 10000 a step up is applied as 10000, and from 20 a step down is
    // applied as 0, as the hook records.
    Config->VideoColorControls.Brightness = 10000;
    BrightnessUp();
    Config->VideoColorControls.Brightness = 20;
    BrightnessDown();
    EXPECT_EQ(applied, (std::vector<int>{10000, 0}));
}

TEST_F(MainFormTest, MuteShowsOnBothCheckBoxes)
{
    Config->Mute = false;
    ToggleMute();
    EXPECT_TRUE(Config->Mute);
    EXPECT_EQ(GUI.Main.MuteCheckbox.State, 3);
    // The full-screen control's mute checkbox follows the main window's.
    EXPECT_EQ(GUI.VideoFullscreenControl.MuteCheckbox.State, 3);
    ToggleMute();
    EXPECT_EQ(GUI.Main.MuteCheckbox.State, 1);
    EXPECT_EQ(NamedPart<TKImage>(*main, "imgMuteCheckbox").Tag, 0);
}

TEST_F(MainFormTest, TimeJumpsMoveByTheIntervalAndNeverBelowTheStart)
{
    const fs::path file = home() / "silence.wav";
    WriteSilence(file, 20);
    PlaylistAdd(u"silence", file.u16string(), "00:00:20", false, "00");
    system->Play(0);
    ASSERT_TRUE(Started());
    ASSERT_TRUE(system->Seekable());
    TKSSeekBar& bar = GUI.Main.ProgressSeekBar;
    ASSERT_TRUE(bar.Visible) << "the built-in skin has a seek bar";
    // The seek bar counts 44100*4 units for each second of this file.
    const int64_t second = 44100 * 4;
    // From the start, a jump forward lands at 5 seconds.
    SeekForward();
    EXPECT_EQ(bar.Value, 5 * second);
    EXPECT_EQ(main->StatusText(), u"Timejump 00:00:05");
    bar.Min = 3 * second; // the minimum is not consulted going back
    bar.Value = 2 * second;
    // From 2 seconds, a jump back stops at 0, which is below the 3-second minimum.
    SeekBackward();
    EXPECT_EQ(bar.Value, 0);
    EXPECT_EQ(main->StatusText(), u"Timejump 00:00:00");
    // One second before the end, a jump forward stops at Max instead of passing it.
    bar.Value = bar.Max - second;
    SeekForward();
    EXPECT_EQ(bar.Value, bar.Max);
    system->Stop(true);
}

} // namespace
} // namespace ktest
