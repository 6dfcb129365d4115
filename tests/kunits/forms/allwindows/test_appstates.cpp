// The application states and the display routines they share.
#include <QAction>
#include <QMenu>

#include "core/playlist/kplaylistprocs.h"
#include "core/text/kstrings.h"
#include "core/text/ktemplates.h"
#include "forms/allwindows/appstates.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "forms/mediacontrols/mediacontrolsform.h"
#include "forms/playlist/playlistform.h"
#include "forms/video/videoform.h"
#include "mainformfixture.h"

using namespace kolvarin;

namespace ktest {
namespace {

// Covers two helpers: one splits a time into six digits for display, the other formats a number of
// seconds as text.
TEST(AppStatesTest, TimeDigitsShowTheFirstTwoDigitsOrBlanks)
{
    // 123 hours shows only its first two digits, 1 and 2, followed by 04 minutes and 59 seconds,
    // one digit per slot.
    EXPECT_EQ(TimeDigits(123, 4, 59), (std::array<int, 6>{1, 2, 0, 4, 5, 9}));
    // A negative minute count turns all six slots into -1, the blank digit, whatever the hours and
    // seconds are.
    EXPECT_EQ(TimeDigits(1, -1, 0), (std::array<int, 6>{-1, -1, -1, -1, -1, -1}));
    // 3725 seconds is 1 hour (3600), 2 minutes (120) and 5 seconds, each padded to two digits.
    EXPECT_EQ(SecondsToTimeText(3725), u"01:02:05");
}

TEST(AppStatesTest, TheOpenDialogFilterListsEveryKindThenThePlaylists)
{
    const std::u16string filter = OpenDialogFilter();
    // rfind from position 0 is a starts-with test, so the combined entry for all media must come
    // first.
    EXPECT_EQ(filter.rfind(u"All media files|*.", 0), 0u);
    for (const char16_t* kind : {u"|Audio streams|*.", u"|Music CD files|*.", u"|DirectX Audio files|*.",
                                 u"|DirectX Video files|*.", u"|DVD files|*."})
        EXPECT_NE(filter.find(kind), std::u16string::npos) << Utf16ToUtf8(kind);
    // A ';' directly before a '|' would mean a pattern list ended with an empty pattern.
    EXPECT_EQ(filter.find(u";|"), std::u16string::npos) << "no list ends with a separator";
    const std::u16string tail = u"|Playlist files|*.kpl;*.pls;*.m3u;*.cue";
    // The playlist entry must close the filter, with exactly these four patterns.
    EXPECT_EQ(filter.substr(filter.size() - tail.size()), tail);
    // QtFileDialogFilter turns the pipe-separated description and pattern pairs into Qt's
    // ';;'-joined form. The seven entries are the combined one, the five kinds and the playlists.
    const QStringList entries = QtFileDialogFilter(filter).split(QStringLiteral(";;"));
    ASSERT_EQ(entries.size(), 7);
    // In Qt's form each extension is listed once in lower case and once in upper case, separated
    // by spaces.
    EXPECT_EQ(entries.last(), QStringLiteral("Playlist files (*.kpl *.KPL *.pls *.PLS *.m3u *.M3U *.cue *.CUE)"));
    // The formats FFmpeg plays that users have are offered with the others.
    for (const char* pattern :
         {"*.opus *.OPUS", "*.mka *.MKA", "*.webm *.WEBM", "*.oga *.OGA", "*.spx *.SPX", "*.dsf *.DSF", "*.dff *.DFF"})
        EXPECT_TRUE(entries.first().contains(QLatin1String(pattern))) << pattern;
}

// Adds the video, playlist and media-controls windows to the main window the base fixture makes,
// so the state routines get a full set of windows.
class AppStatesWindowsTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        video = std::make_unique<TfrmVideo>();
        playlist = std::make_unique<TfrmPlaylist>();
        controls = std::make_unique<TfrmMediaControls>();
    }
    void TearDown() override
    {
        // The three windows go first, in reverse order of creation, before the base fixture tears
        // down the main window they are used with.
        controls.reset();
        playlist.reset();
        video.reset();
        MainFormTest::TearDown();
    }
    // Built fresh on each call from references to the current windows; the fifth member is left
    // null.
    TKPlayerWindows windows() const { return {*main, *video, *playlist, *controls, nullptr}; }
    std::unique_ptr<TfrmVideo> video;
    std::unique_ptr<TfrmPlaylist> playlist;
    std::unique_ptr<TfrmMediaControls> controls;
};

TEST_F(AppStatesWindowsTest, OnlyTheThreeStatesDoAnything)
{
    main->move(40, 50);
    Config->MainPos = {1, 2};
    // State names match only exactly: a misspelt name and a lower-case name both leave the stored
    // position at 1,2.
    SetApplicationState(windows(), "PROGRAMMEND");
    SetApplicationState(windows(), "programend");
    EXPECT_EQ(Config->MainPos.X, 1);
    // Only the exact name stores where the main window is now.
    SetApplicationState(windows(), "PROGRAMEND");
    EXPECT_EQ(Config->MainPos.X, 40);
    EXPECT_EQ(Config->MainPos.Y, 50);
}

TEST_F(AppStatesWindowsTest, ArrangingFollowsTheSettingsAndTheEndStoresThem)
{
    Config->MainVis = true;
    Config->PlaylistVis = false;
    Config->MediaConVis = true;
    Config->Mute = true;
    Config->PlayMode.Enabled = false;
    Config->MainPos = {30, 40};
    Config->PlaylistPos = {30, 200};
    Config->PlaylistSize = {320, 260};
    Config->MediaControlsPos = {400, 40};
    // ArrangeWindows reads visibility, positions, the playlist's size and the mute and play-mode
    // settings from Config.
    ArrangeWindows(windows());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(playlist->isVisible());
    EXPECT_TRUE(controls->isVisible());
    EXPECT_EQ(main->pos(), QPoint(30, 40));
    EXPECT_EQ(playlist->geometry(), QRect(30, 200, 320, 260));
    EXPECT_EQ(controls->pos(), QPoint(400, 40));
    // A muted setting shows as checkbox state 3; unmuted is state 1, as the mute test in the
    // actions tests shows.
    EXPECT_EQ(GUI.Main.MuteCheckbox.State, 3);
    // The hidden playlist leaves its checkbox image's Tag at 0.
    EXPECT_EQ(NamedPart<TKImage>(*main, "imgPlaylistCheckbox").Tag, 0);
    EXPECT_EQ(GUI.Main.PlaymodeCheckbox.State, 1);
    // The menu actions' check marks follow the same visibility settings as the windows.
    EXPECT_FALSE(Action(TKCommand::TogglePlaylistWindow)->isChecked());
    EXPECT_TRUE(Action(TKCommand::ToggleMediaControls)->isChecked());

    // Moves made after arranging are what the end stores, not the values Config held before.
    playlist->setGeometry(10, 300, 350, 280);
    main->move(15, 25);
    SetApplicationState(windows(), "PROGRAMEND");
    EXPECT_EQ(Config->MainPos.X, 15);
    EXPECT_EQ(Config->PlaylistPos.Y, 300);
    EXPECT_EQ(Config->PlaylistSize.Width, 350);
    EXPECT_EQ(Config->PlaylistSize.Height, 280);
}

// The design moved the windows back to where the last run ended.
TEST_F(AppStatesWindowsTest, ASkinChangeLeavesTheWindowsWhereTheUserHasThem)
{
    Config->MainPos = {1, 2};
    Config->PlaylistPos = {3, 4};
    main->move(70, 80);
    playlist->setGeometry(70, 300, 330, 240);
    // A skin change keeps the current window positions instead of those in Config, and copies them
    // into Config.
    SetApplicationState(windows(), "SKINCHANGE");
    EXPECT_EQ(main->pos(), QPoint(70, 80));
    EXPECT_EQ(playlist->geometry().topLeft(), QPoint(70, 300));
    EXPECT_EQ(Config->MainPos.X, 70);
}

TEST_F(AppStatesWindowsTest, TheStartSelectsTheEntryPlayedLastWhenItExists)
{
    Config->LastPlayed.Remember = true;
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i)
        PlaylistAdd(u"entry", u"/" + Utf8ToUtf16(std::to_string(i)) + u".mp3", "00:00:00", true, "00");
    // An index equal to the count points past the last entry. The start must then leave the list
    // scrolled to the top, with all 300 entries still selected as they were added.
    LastPlayedIndex = kCount; // the count: no entry
    SetApplicationState(windows(), "PROGRAMMSTART");
    EXPECT_EQ(GUI.Playlist.Scrollbar.Position, 0);
    EXPECT_EQ(PlaylistSelectedCount(), kCount) << "nothing changed";

    // With a valid index, the start selects only that entry and scrolls so the scrollbar lies
    // between the top and the entry.
    LastPlayedIndex = 250;
    SetApplicationState(windows(), "PROGRAMMSTART");
    EXPECT_GT(GUI.Playlist.Scrollbar.Position, 0) << "the entry is scrolled into view";
    EXPECT_LE(GUI.Playlist.Scrollbar.Position, 250);
    EXPECT_EQ(PlaylistSelectedCount(), 1);
    EXPECT_TRUE(PlaylistIsSelected(250));
    // The start also sets the status text, the add-files filter and a balance range whose top is
    // 200.
    EXPECT_EQ(main->StatusText(), u"Ready");
    EXPECT_FALSE(main->AddFilesFilter().isEmpty());
    EXPECT_EQ(GUI.Main.Balance.Max, 200);
}

TEST_F(AppStatesWindowsTest, MediaThatFailedShowTheProblemButNoInformation)
{
    Config->Notifications.ShowMediaInfoBalloon = true;
    Config->Notifications.ShowBalloonOnProblems = true;
    TKPlaylistEntry entry;
    entry.FileName = u"/music/song.mp3";
    entry.Caption = u"Song";
    std::vector<TKStreamInfo> infos(1);
    // The single stream record is not Valid, so only the problem balloon appears, naming the file
    // without its folder.
    ShowMediaInfo(*main, infos, entry, false);
    ASSERT_EQ(main->TrayIcon().Balloons().size(), 1u);
    EXPECT_EQ(main->TrayIcon().Balloons()[0].Text.rfind(u"File 'song.mp3' could not be played!", 0), 0u);

    infos[0].Valid = true;
    infos[0].Kind = 2;
    infos[0].Codec = "MPEG layer 3";
    infos[0].Channels = 2;
    // Setting the global template makes the information balloon use it. The text shown begins
    // without the template's two leading spaces.
    BalloonTemplate = new TKTemplateLoader();
    BalloonTemplate->Text = u"  %CAPTION% (%FILENAME%)\r\n%STREAMINFOS%\r\n";
    ShowMediaInfo(*main, infos, entry, false);
    ASSERT_EQ(main->TrayIcon().Balloons().size(), 2u);
    EXPECT_EQ(
        main->TrayIcon().Balloons()[1].Text.rfind(u"Song (song.mp3)\r\nAudio stream: MPEG layer 3, 2 channels", 0), 0u);

    // A stream that failed to open is a problem even beside one that plays.
    ShowMediaInfo(*main, infos, entry, true);
    // The global template is freed before the assertions, so a failing ASSERT cannot leave it set
    // for later tests.
    delete BalloonTemplate;
    BalloonTemplate = nullptr;
    // The call with the failure flag added two balloons; the later one is the problem balloon with
    // the error icon.
    ASSERT_EQ(main->TrayIcon().Balloons().size(), 4u);
    EXPECT_EQ(main->TrayIcon().Balloons()[3].IconType, TKTrayIcon::biError);
    EXPECT_EQ(main->TrayIcon().Balloons()[3].Text.rfind(u"File 'song.mp3' could not be played!", 0), 0u);
}

} // namespace
} // namespace ktest
