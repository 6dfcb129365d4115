// The desktop's media-player interface as the play system and the commands
// make it: what it shows of a playing file, and what a client's requests do
// to the real main window.
#include <fstream>
#include <functional>
#include <limits>

#include <QTest>
#include <QUrl>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/khotkeys.h"
#include "forms/commands/commands.h"
#include "forms/commands/mprisadapter.h"
#include "forms/mediacontrols/mediacontrolsform.h"
#include "keyhook/keyhook.h"
#include "mainformfixture.h"

using namespace kolvarin;

namespace ktest {
namespace {

// Checks the mapping both ways. A disabled play mode always shows loop "None" without shuffle,
// whatever its Mode, and only Mode 2 shows as shuffle. Mode 2 and Mode 4 both loop the playlist,
// so the shuffle flag alone tells them apart.
TEST(MprisPlayModes, LoopAndShuffleFollowThePlayModeBothWays)
{
    const struct {
        bool Enabled;
        int Mode;
        const char* Loop;
        bool Shuffle;
    } shown[] = {
        {false, 4, "None", false}, {true, 1, "Track", false},    {true, 2, "Playlist", true},
        {true, 3, "None", false},  {true, 4, "Playlist", false},
    };
    for (const auto& c : shown) {
        const TKMprisPlayMode m = MprisPlayMode(c.Enabled, c.Mode);
        EXPECT_EQ(m.LoopStatus, QLatin1String(c.Loop)) << c.Enabled << c.Mode;
        EXPECT_EQ(m.Shuffle, c.Shuffle) << c.Enabled << c.Mode;
        // Setting what is shown changes nothing.
        const int kept = c.Enabled ? c.Mode : 0;
        // Setting back the loop status or shuffle that is shown must return the mode unchanged:
        // Mode when enabled, else 0. For example, {false, 4} shows "None", and setting "None"
        // gives 0, so the play mode stays off.
        EXPECT_EQ(PlayModeOfLoopStatus(m.LoopStatus, c.Enabled, c.Mode), kept) << c.Enabled << c.Mode;
        EXPECT_EQ(PlayModeOfShuffle(m.Shuffle, c.Enabled, c.Mode), kept) << c.Enabled << c.Mode;
    }
    // Asking for a loop switches an enabled mode over and turns a disabled one on: "Track" from a
    // disabled 4 gives 1, "Playlist" from 3 gives 4, and "None" from 4 gives 3.
    EXPECT_EQ(PlayModeOfLoopStatus(QStringLiteral("Track"), false, 4), 1);
    EXPECT_EQ(PlayModeOfLoopStatus(QStringLiteral("Playlist"), true, 3), 4);
    EXPECT_EQ(PlayModeOfLoopStatus(QStringLiteral("None"), true, 4), 3);
    // Shuffle on from a disabled mode gives 2. Shuffle off from 2 keeps the playlist loop and
    // gives 4.
    EXPECT_EQ(PlayModeOfShuffle(true, false, 1), 2);
    EXPECT_EQ(PlayModeOfShuffle(false, true, 2), 4) << "the list loops on without random";
}

// The expected rates fit step / 4: step 1 is 0.25, step 4 is 1.0 and step 10 is 2.5. A step past
// 10 gives the top rate.
TEST(MprisPlayModes, RatesAreTheSpeedSlidersSteps)
{
    EXPECT_DOUBLE_EQ(MprisRate(4), 1.0);
    EXPECT_DOUBLE_EQ(MprisRate(1), 0.25);
    EXPECT_DOUBLE_EQ(MprisRate(10), 2.5);
    EXPECT_DOUBLE_EQ(MprisRate(12), 2.5) << "beyond the slider";
    for (int step = 1; step <= 10; ++step)
        EXPECT_EQ(SpeedOfRate(MprisRate(step)), step);
    // Rates between steps go to the nearest one: 1.1 is 4.4 steps, so it gives 4. Rates below the
    // slider give 1, and rates above it, infinity too, give 10.
    EXPECT_EQ(SpeedOfRate(1.1), 4);
    EXPECT_EQ(SpeedOfRate(0.01), 1);
    EXPECT_EQ(SpeedOfRate(9), 10);
    for (double huge : {1e9, 1e20, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(SpeedOfRate(huge), 10) << huge;
}

// Builds the main window, media controls and a playlist of two 20-second silent files. The adapter
// follows the play system that MainFormTest::SetUp creates, so it must be called after that.
class MprisAdapterTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // The media controls must exist for SetRate, which moves their speed slider.
        controls = std::make_unique<TfrmMediaControls>(GUI); // the speed's slider
        adapter.Follow(*system);
        first = home() / "first.wav";
        second = home() / "second.wav";
        WriteSilence(first, 20);
        WriteSilence(second, 20);
        // The length given, 20 s, matches the written file, so the track length read back is
        // 20'000'000 µs.
        PlaylistAdd(u"first", first.u16string(), "00:00:20", false, "00");
        PlaylistAdd(u"second", second.u16string(), "00:00:20", false, "00");
    }
    void TearDown() override
    {
        // Stops play before the controls and the main window are torn down.
        system->Stop(true);
        controls.reset();
        MainFormTest::TearDown();
    }

    std::unique_ptr<TfrmMediaControls> controls;
    TKMprisAdapter adapter;
    std::filesystem::path first, second;
};

TEST_F(MprisAdapterTest, APlayingFileShowsItsTrackAndCanBeMoved)
{
    // Before any play, nothing can pause or seek, and the track id is empty.
    keyhook::TMprisState s = adapter.State();
    EXPECT_EQ(s.PlaybackStatus, QStringLiteral("Stopped"));
    EXPECT_TRUE(s.Track.Id.isEmpty());
    EXPECT_TRUE(s.CanPlay);
    EXPECT_FALSE(s.CanPause);
    EXPECT_FALSE(s.CanSeek);
    EXPECT_EQ(s.DesktopEntry, QStringLiteral("kolvarin"));
    EXPECT_EQ(s.UriSchemes, (QStringList{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")}));
    EXPECT_TRUE(s.MimeTypes.contains(QStringLiteral("audio/mpeg")));

    // Play starts the first entry. The wav carries no tags, so the title falls back to the
    // playlist caption.
    adapter.Play();
    ASSERT_TRUE(Started());
    s = adapter.State();
    ASSERT_EQ(s.PlaybackStatus, QStringLiteral("Playing"));
    EXPECT_EQ(s.Track.Title, QStringLiteral("first")) << "no tags: the caption";
    EXPECT_EQ(s.Track.Url, QUrl::fromLocalFile(QString::fromStdString(first.string())).toString());
    EXPECT_EQ(s.Track.LengthUs, 20'000'000);
    EXPECT_TRUE(s.CanSeek);
    EXPECT_TRUE(s.CanPause);

    // A position given for any track id but the current one is ignored, and the position stays
    // near the start. With the current id it moves to 5 s, within 0.1 s.
    adapter.SetPosition(QStringLiteral("/another/track"), 5'000'000);
    EXPECT_LT(adapter.PositionUs(), 1'000'000) << "a stale track's position is ignored";
    adapter.SetPosition(s.Track.Id, 5'000'000);
    EXPECT_NEAR(static_cast<double>(adapter.PositionUs()), 5e6, 1e5);
    // Seek is relative to the current position. From 5 s, -10 s stops at the start. Then +25 s
    // runs past the 20 s end, so play moves on to the second entry, waited for up to 10 s.
    adapter.Seek(-10'000'000);
    EXPECT_LT(adapter.PositionUs(), 100'000) << "not before the start";
    adapter.Seek(25'000'000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return adapter.State().Track.Title == QStringLiteral("second"); }, 10000));
    const keyhook::TMprisState next = adapter.State();
    EXPECT_EQ(next.Track.Title, QStringLiteral("second")) << "past the end is the next entry";
    EXPECT_NE(next.Track.Id, s.Track.Id);

    // Pause is not a toggle: a second pause stays paused, and only Play resumes.
    adapter.Pause();
    EXPECT_EQ(adapter.State().PlaybackStatus, QStringLiteral("Paused"));
    adapter.Pause();
    EXPECT_EQ(adapter.State().PlaybackStatus, QStringLiteral("Paused")) << "pause does not resume";
    adapter.Play();
    EXPECT_EQ(adapter.State().PlaybackStatus, QStringLiteral("Playing"));
}

TEST_F(MprisAdapterTest, ARequestMovesTheWindowsControlsAsTheUsersOwnWould)
{
    // The volume bar runs from 0 to 10000, so a volume of 0.5 puts it at 5000, and the state reads
    // 0.5 back.
    main->ShowVolume({0, 10000, 10000});
    adapter.SetVolume(0.5);
    EXPECT_EQ(main->ShownVolume().Value, 5000) << "the volume bar moved";
    EXPECT_DOUBLE_EQ(adapter.State().Volume, 0.5);

    // "Playlist" on a disabled mode 3 switches the mode on at 4 and ticks the menu's PlayMode 4
    // action. Shuffle then gives mode 2, which still shows loop "Playlist".
    Config->PlayMode = {.Enabled = false, .Mode = 3};
    adapter.SetLoopStatus(QStringLiteral("Playlist"));
    EXPECT_TRUE(Config->PlayMode.Enabled);
    EXPECT_EQ(Config->PlayMode.Mode, 4);
    EXPECT_TRUE(Action(TKCommand::PlayMode, 4)->isChecked());
    EXPECT_EQ(GUI.Main.PlaymodeCheckbox.State, 3);
    adapter.SetShuffle(true);
    EXPECT_EQ(adapter.State().LoopStatus, QStringLiteral("Playlist"));
    EXPECT_TRUE(adapter.State().Shuffle);

    // A rate of 1.5 is step 6 of the slider, and the state reads 1.5 back from it.
    adapter.SetRate(1.5);
    EXPECT_EQ(GUI.MediaControls.SpeedSeekBar.Value, 6);
    EXPECT_DOUBLE_EQ(adapter.State().Rate, 1.5);

    Config->EnableMediaKeys = false;
    EXPECT_TRUE(adapter.State().CanGoNext) << "the setting is the key grabs', not the interface's";
}

// A local file that the player opens is added as the third entry and played. The cdda URI and the
// unknown extension are refused, and both leave the playlist at three entries.
TEST_F(MprisAdapterTest, OpenUriAddsAndPlaysWhatThePlayerOpens)
{
    const std::filesystem::path third = home() / "third.wav";
    WriteSilence(third, 3);
    EXPECT_TRUE(adapter.OpenUri(QUrl::fromLocalFile(QString::fromStdString(third.string())).toString()));
    EXPECT_EQ(PlaylistCount(), 3);
    ASSERT_TRUE(Started());
    EXPECT_EQ(adapter.State().Track.Title, QStringLiteral("third"));
    EXPECT_FALSE(adapter.OpenUri(QStringLiteral("cdda://1")));
    EXPECT_FALSE(adapter.OpenUri(QStringLiteral("file:///no/such/kind.xyz")));
    EXPECT_EQ(PlaylistCount(), 3);
}

// The cover is looked up as a medium starts. The first file starts with no cover beside it, so a
// cover written to the same folder during play is not seen. The second entry's start finds it, and
// removing the file then keeps the URL already found.
TEST_F(MprisAdapterTest, TheCoverIsLookedUpOnceAsEachMediumStarts)
{
    adapter.Play();
    ASSERT_TRUE(Started());
    EXPECT_TRUE(adapter.State().Track.ArtUrl.isEmpty()) << "no cover";
    const std::filesystem::path cover = home() / "Cover.JPG";
    std::ofstream(cover, std::ios::binary) << "\xFF\xD8\xFF\xE0";
    EXPECT_TRUE(adapter.State().Track.ArtUrl.isEmpty()) << "not looked up again while the same medium plays";

    RunCommand(TKCommand::Next);
    ASSERT_TRUE(Started());
    ASSERT_EQ(adapter.State().Track.Title, QStringLiteral("second"));
    const QString url = QUrl::fromLocalFile(QString::fromStdString(cover.string())).toString(QUrl::FullyEncoded);
    EXPECT_EQ(adapter.State().Track.ArtUrl, url);
    std::filesystem::remove(cover);
    EXPECT_EQ(adapter.State().Track.ArtUrl, url);
}

// A play, a pause, a seek and a volume change, each made by a hot key, by a
// desktop client and by the main window's own controls: the window and the
// interface both show what the play system now holds.
TEST_F(MprisAdapterTest, ThePlayerMovedAnyWayShowsAlikeInTheWindowAndTheInterface)
{
    // Installs a hot-key table that runs its actions through RunHotKeyAction, with the command
    // table's numbers: 5 play, 4 pause, 10 seek forward, 6 volume up. It is deleted and nulled at
    // the end.
    HotKeys = new TKHotKeys();
    HotKeys->OnAction = RunHotKeyAction;
    // Ctrl with P play, A pause, F a jump forward, U the volume up.
    HotKeys->Add(0x50, hkCtrl, 5, 1);
    HotKeys->Add(0x41, hkCtrl, 4, 1);
    HotKeys->Add(0x46, hkCtrl, 10, 1);
    HotKeys->Add(0x55, hkCtrl, 6, 1);
    // Delivers the key through the main window's hook message with Ctrl held, the way a key grab
    // does.
    const auto key = [this](uint64_t vk) { main->HookMessage(keyhook::kHookKeyMessage, vk, 0, hkCtrl); };
    // Drags a control of the main window by dx pixels from its centre.
    const auto drag = [this](const char* part, int dx) {
        // Presses at the control's centre, moves dx pixels sideways and releases there.
        TKImage& control = NamedPart<TKImage>(*main, part);
        const QPoint from = control.rect().center();
        QTest::mousePress(&control, Qt::LeftButton, {}, from);
        QTest::mouseMove(&control, from + QPoint(dx, 0));
        QTest::mouseRelease(&control, Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    const struct {
        const char* Way;
        std::function<void()> Play, Pause, Seek, LouderOrSofter;
    } ways[] = {
        {"hot key", [&] { key(0x50); }, [&] { key(0x41); }, [&] { key(0x46); }, [&] { key(0x55); }},
        {"desktop client", [this] { adapter.Play(); }, [this] { adapter.Pause(); }, [this] { adapter.Seek(5'000'000); },
         [this] { adapter.SetVolume(0.25); }},
        // The skin shows each as a seek bar's thumb or as a bar.
        {"main window", [this] { ClickAt(Centre(GUI.Main.PlayButton)); },
         [this] { ClickAt(Centre(GUI.Main.PauseButton)); },
         [&] { drag(GUI.Main.ProgressSeekBar.Visible ? "imgProgressSeekbarBar" : "imgProgressBar", 40); },
         [&] { drag(GUI.Main.VolumeSeekBar.Visible ? "imgVolumeSeekbarBar" : "imgVolume", -30); }},
    };
    // Each way starts from the same state: stopped on the first entry, with the bar at 5000 of
    // 10000 and the volume share at 0.5.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        system->Stop(true);
        PlaylistItemIndex = 0;
        main->ShowVolume({0, 10000, 5000});
        SetVolumeShare(0.5);

        way.Play();
        ASSERT_TRUE(Started());
        ASSERT_EQ(adapter.State().PlaybackStatus, QStringLiteral("Playing"));
        EXPECT_EQ(main->StatusText(), u"[ first is playing ]");
        EXPECT_EQ(main->StatusIcon(), TKStatusIcon::Play);

        way.Pause();
        ASSERT_EQ(adapter.State().PlaybackStatus, QStringLiteral("Paused"));
        EXPECT_EQ(main->StatusText(), u"Paused");
        EXPECT_EQ(main->StatusIcon(), TKStatusIcon::Paused);

        // Every way of seeking must move the position by more than 1 s: the hot key's jump, the
        // client's 5 s, or a 40-pixel drag.
        const qint64 before = adapter.PositionUs();
        way.Seek();
        EXPECT_GT(adapter.PositionUs(), before + 1'000'000);
        // The bar shows where the medium now plays, and the digits its time.
        const TKSMain& m = GUI.Main;
        // The bar that the skin shows, seek bar or plain bar, holds the system's progress
        // position. The time digits, as minutes * 60 + seconds, equal the whole seconds of the
        // position.
        EXPECT_EQ(m.ProgressSeekBar.Visible ? m.ProgressSeekBar.Value : m.ProgressBar.Value,
                  system->Properties().Progress.Value().Position);
        const int64_t seconds = adapter.PositionUs() / 1'000'000;
        const TKTimeShown& time = system->Properties().Time.Value();
        EXPECT_EQ(time.Minutes * 60 + time.Seconds, seconds);

        // A hot key raises the volume, the client sets 0.25 and the drag moves 30 px left. Each
        // must change the volume and leave it equal to the system's.
        const double volume = adapter.State().Volume;
        way.LouderOrSofter();
        EXPECT_NE(adapter.State().Volume, volume);
        EXPECT_DOUBLE_EQ(adapter.State().Volume, system->Volume());
        // The shown value, rounded down to a hundred, must equal the system's bar position; for
        // example, 5137 compares as 5100.
        EXPECT_EQ(main->ShownVolume().Value - main->ShownVolume().Value % 100, system->VolumeBar().Position)
            << "the bar shows the volume that plays";
    }
    // Nulled after the delete, so later code never reaches the freed table.
    delete HotKeys;
    HotKeys = nullptr;
}

} // namespace
} // namespace ktest
