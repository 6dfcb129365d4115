// The main window's popup menus.
#include <QAction>
#include <QMenu>
#include <algorithm>

#include "core/playlist/kplaylistprocs.h"
#include "core/text/klanguage.h"
#include "forms/commands/commands.h"
#include "forms/mediacontrols/mediacontrolsform.h"
#include "mainformfixture.h"

using namespace kolvarin;

namespace ktest {
namespace {

// Entry 1 of the play-mode menu switches play mode on with that mode, entry 0 switches it off but
// keeps the stored mode, and showing the menu re-checks the entries from the configuration.
TEST_F(MainFormTest, ThePlayModeMenuSwitchesTheModeAndTheCheckBox)
{
    // Starts from a value-initialised play mode so that the first trigger has to switch it on.
    Config->PlayMode = {};
    Action(TKCommand::PlayMode, 1)->trigger();
    EXPECT_TRUE(Config->PlayMode.Enabled);
    EXPECT_EQ(Config->PlayMode.Mode, 1);
    // The skin element's check-box state follows the enabled flag, so the main window shows the
    // change with no second step.
    EXPECT_EQ(GUI.Main.PlaymodeCheckbox.State, 3);
    Action(TKCommand::PlayMode, 0)->trigger();
    EXPECT_FALSE(Config->PlayMode.Enabled);
    EXPECT_EQ(Config->PlayMode.Mode, 1) << "None keeps the mode";
    // Off is checked on the image control's Tag, not on the skin element.
    EXPECT_EQ(NamedPart<TKImage>(*main, "imgPlaymodeCheckbox").Tag, 0);
    // The configuration is changed without the menu, so the checks can only come right if the menu
    // syncs itself when it is about to show.
    Config->PlayMode.Enabled = true;
    Config->PlayMode.Mode = 4;
    emit main->PlayModeMenu()->aboutToShow();
    // Only entry 4 of entries 0 to 4 may be checked afterwards.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Action(TKCommand::PlayMode, i)->isChecked(), i == 4);
}

TEST_F(MainFormTest, WindowItemsSwitchTheWindowAndItsCheckBox)
{
    // The media controls form has to exist for the toggle to show and hide it.
    TfrmMediaControls controls;
    Config->MediaConVis = false;
    Action(TKCommand::ToggleMediaControls)->trigger();
    EXPECT_TRUE(Config->MediaConVis);
    EXPECT_TRUE(Action(TKCommand::ToggleMediaControls)->isChecked());
    // The equalizer check box is the one that tracks the media controls window.
    EXPECT_EQ(GUI.Main.EqualizerCheckbox.State, 3);
    EXPECT_TRUE(controls.isVisible());
    Action(TKCommand::ToggleMediaControls)->trigger();
    EXPECT_FALSE(controls.isVisible());
    EXPECT_EQ(NamedPart<TKImage>(*main, "imgEqualizerCheckbox").Tag, 0);
}

TEST_F(MainFormTest, TellAFriendWritesTheRecommendationIntoAMailLink)
{
    // rfind from position 0 can only match at the start, so this is a starts-with test.
    const std::u16string link = TfrmMain::TellAFriendLink();
    EXPECT_EQ(link.rfind(u"mailto:<Enter the e-mail address of your friend here>?subject=Kolvarin Mediaplayer "
                         u"recommend&body=Hello!<br>",
                         0),
              0u);
    // The link ends with the site line and its two breaks, which are 33 characters long, so size
    // minus that position is 33 only when nothing follows them.
    EXPECT_EQ(link.size() - link.rfind(u"https://www.kolvarin.org/<br><br>"), 33u) << "eight lines, each ended";
}

TEST_F(MainFormTest, PausingAnAudioFileLeavesTheVideoMenuOff)
{
    const std::filesystem::path file = home() / "silence.wav";
    // Twenty seconds of silence keep the medium playing through both pauses.
    WriteSilence(file, 20);
    PlaylistAdd(u"silence", file.u16string(), "00:00:20", false, "00");
    system->Play(0);
    ASSERT_TRUE(Started());
    // Pause toggles: the first call pauses and the second resumes, so both states are checked.
    for (const bool paused : {true, false}) {
        system->Pause();
        ASSERT_EQ(SysPaused, paused);
        EXPECT_FALSE(main->Submenu("Video1")->menuAction()->isEnabled()) << paused;
    }
    system->Stop(true);
}

TEST_F(MainFormTest, TenMenuItemsShowTheirImagesEachItsOwn)
{
    // Ten items, including the help centre submenu and three video modes, each need a non-null
    // image that differs from every other item's image.
    const QAction* const items[] = {Action(TKCommand::About),         main->Submenu("Helpcenter1")->menuAction(),
                                    Action(TKCommand::Configuration), Action(TKCommand::Close),
                                    Action(TKCommand::LiveUpdate),    Action(TKCommand::Minimize),
                                    Action(TKCommand::ToFront),       Action(TKCommand::VideoMode, 2),
                                    Action(TKCommand::VideoMode, 3),  Action(TKCommand::VideoMode, 1)};
    std::vector<QImage> seen;
    for (const QAction* item : items) {
        // Rendering at 16 by 16 into a QImage lets equality compare the pixels.
        const QImage image = item->icon().pixmap(16, 16).toImage();
        ASSERT_FALSE(image.isNull()) << item->objectName().toStdString();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), image), 0) << item->objectName().toStdString();
        seen.push_back(image);
    }
    EXPECT_TRUE(Action(TKCommand::ToggleMainWindow)->icon().isNull()) << "items without an image keep none";
}

TEST_F(MainFormTest, TheLiveStreamItemsAreOneChoice)
{
    // Triggering either recording item checks it and unchecks the other.
    Action(TKCommand::RecordStream)->trigger();
    EXPECT_TRUE(Action(TKCommand::RecordStream)->isChecked());
    EXPECT_FALSE(Action(TKCommand::StopRecording)->isChecked());
    Action(TKCommand::StopRecording)->trigger();
    EXPECT_FALSE(Action(TKCommand::RecordStream)->isChecked());
    EXPECT_TRUE(Action(TKCommand::StopRecording)->isChecked());
}

} // namespace
} // namespace ktest
