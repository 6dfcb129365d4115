// The command table: what each hot key, option and menu item runs, on the
// real windows.
#include <QAction>
#include <QMenu>
#include <QTest>

#include <cmath>
#include <functional>
#include <iterator>

#include "audio/offline.h"
#include "audio_fixtures.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/khotkeys.h"
#include "core/system/kcmdparameter.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "forms/playlist/playlistform.h"
#include "forms/video/videoform.h"
#include "keyhook/keyhook.h"
#include "mainformfixture.h"
#include "video/dskitvideowindow.h"

using namespace kolvarin;

namespace ktest {
namespace {

using C = TKCommand;

// Every action number of hotkeys.kkeys against the command the design's
// action table gives it: a swapped or shifted number is a key that does
// something else after an update.
TEST(CommandTable, EveryHotKeyActionRunsItsCommand)
{
    const TKCommandCall actions[] = {
        {},
        {C::Next},
        {C::Previous},
        {C::Stop},
        {C::Pause},
        {C::Play},
        {C::VolumeUp},
        {C::VolumeDown},
        {C::BrightnessUp},
        {C::BrightnessDown},
        {C::SeekForward}, // 10
        {C::SeekBackward},
        {C::ToggleFullscreen},
        {C::VideoMode, 1}, // window
        {C::VideoMode, 3}, // desktop
        {C::VideoMode, 2}, // full screen
        {C::FindItem},
        {C::ToggleMute},
        {C::Screenshot, video::smOriginal},
        {C::Screenshot, video::smFitted},
        {C::Sort, 0}, // 20: caption
        {C::Sort, 1}, // file name
        {C::Sort, 2}, // time
        {C::Sort, 3}, // track
        {C::Sort, 5}, // audio
        {C::Sort, 4}, // video
        {C::Sort, 6}, // random
        {C::Sort, 7}, // reverse
        {C::AddFiles},
        {C::AddDirectory},
        {C::AddMedium}, // 30
        {C::AddURL},
        {C::Speed, 1},
        {C::Speed, 2},
        {C::Speed, 3},
        {C::Speed, 4},
        {C::Speed, 5},
        {C::Speed, 6},
        {C::Speed, 7},
        {C::Speed, 8},
        {C::Speed, 9}, // 40
        {C::Speed, 10},
        {C::DigitalZoom, 0},
        {C::DigitalZoom, 25},
        {C::DigitalZoom, 50},
        {C::DigitalZoom, 75},
        {C::DigitalZoom, 80},
        {C::RecordStream},
        {C::StopRecording},
        {C::ToFront},
        {C::Close}, // 50
        {C::NextAspectRatio},
        {C::NextAudioStream},
        {C::NextSubtitleStream},
        {C::NextMonitorOutput},
        {C::StopAfterCurrent}, // 55: the first after the design's
        {C::ToggleNowPlaying},
    };
    ASSERT_EQ(HotKeyActionCount(), std::ssize(actions));
    for (int action = 0; action < HotKeyActionCount(); ++action)
        EXPECT_EQ(HotKeyCommand(action), actions[action]) << "action " << action;
    for (int none : {-1, 255})
        EXPECT_EQ(HotKeyCommand(none).Command, C::None) << none;
}

TEST(CommandTable, MediaKeysAreTheirCommandsComparedWhole)
{
    EXPECT_EQ(MediaKeyCommand(keyhook::kAppCommandNext), C::Next);
    EXPECT_EQ(MediaKeyCommand(keyhook::kAppCommandPrevious), C::Previous);
    EXPECT_EQ(MediaKeyCommand(keyhook::kAppCommandStop), C::Stop);
    EXPECT_EQ(MediaKeyCommand(keyhook::kAppCommandPlayPause), C::PlayPause);
    EXPECT_EQ(MediaKeyCommand(keyhook::kAppCommandPlayPause | 1), C::None);
    EXPECT_EQ(MediaKeyCommand(0x2E0000), C::None) << "play, which no media key of the design sends";
}

// The main window with the playlist and video windows beside it.
class CommandsTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        playlist = std::make_unique<TfrmPlaylist>(GUI);
        video = std::make_unique<TfrmVideo>(GUI);
    }
    void TearDown() override
    {
        video.reset();
        playlist.reset();
        MainFormTest::TearDown();
    }
    // The captions of the playlist, in order.
    static std::vector<std::u16string> Captions()
    {
        std::vector<std::u16string> captions;
        for (int i = 0; i < PlaylistCount(); ++i)
            captions.push_back(PlaylistGetItem(i)->Caption);
        return captions;
    }

    std::unique_ptr<TfrmPlaylist> playlist;
    std::unique_ptr<TfrmVideo> video;
};

TEST_F(CommandsTest, HotKeysAndMenuItemsRunTheSameCommandOnTheirWindow)
{
    for (const char16_t* name : {u"a.mp3", u"b.mkv", u"c.mp3", u"d.mkv"})
        PlaylistAdd(name, u"/m/" + std::u16string(name), "00:00:01", false, "00");
    RunHotKeyAction(25); // video first
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"b.mkv", u"d.mkv", u"a.mp3", u"c.mp3"}));
    RunHotKeyAction(27); // reverse
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"c.mp3", u"a.mp3", u"d.mkv", u"b.mkv"}));
    // The sort menu's "Video" item is that command's action.
    QAction* videoSort = nullptr;
    for (QAction* item : NamedPart<QMenu>(*playlist, "popmPlaylist").actions())
        if (QMenu* sort = item->menu())
            for (QAction* sortItem : sort->actions())
                if (sortItem->objectName() == QLatin1String("Video1"))
                    videoSort = sortItem;
    ASSERT_NE(videoSort, nullptr);
    EXPECT_EQ(videoSort, Action(C::Sort, 4));
    RunHotKeyAction(20); // caption
    videoSort->trigger();
    EXPECT_EQ(Captions().front(), u"b.mkv");

    RunHotKeyAction(46);
    EXPECT_EQ(video->VideoDisplay().DigitalZoom(), 80);
    EXPECT_TRUE(video->Menus().N2001->isChecked());
    video->Menus().Off1->trigger();
    EXPECT_EQ(video->VideoDisplay().DigitalZoom(), 0);
    EXPECT_TRUE(video->Menus().Off1->isChecked()) << "the command ticks what it set";
    EXPECT_FALSE(video->Menus().N2001->isChecked());
}

// A command runs while the window that registered it lives: once it is
// gone, its hot keys and options do nothing, and the program's own commands
// still run.
TEST_F(CommandsTest, TheCommandsOfAWindowThatIsGoneDoNothing)
{
    for (const char16_t* name : {u"b.mp3", u"a.mp3"})
        PlaylistAdd(name, u"/m/" + std::u16string(name), "00:00:01", false, "00");
    EXPECT_TRUE(Commands().Handled(C::Sort));
    playlist.reset();
    video.reset();
    EXPECT_FALSE(Commands().Handled(C::Sort));
    RunHotKeyAction(20); // sort by caption
    RunHotKeyAction(46); // the video's zoom
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"b.mp3", u"a.mp3"}));
    main->ShowVolume({0, 10000, 5000});
    RunHotKeyAction(6);
    EXPECT_EQ(main->ShownVolume().Value, 5100);
}

TEST_F(CommandsTest, TheCommandLinesOptionsRunTheirCommands)
{
    Config->AutoFullscreen = false;
    Config->VideoFSForceDisplay = -1;
    RunOptionCommand(optFullscreen, 0);
    RunOptionCommand(optMonitor, 2);
    EXPECT_TRUE(Config->AutoFullscreen);
    EXPECT_EQ(Config->VideoFSForceDisplay, 2);
    main->ShowVolume({0, 10000, 5000});
    RunOptionCommand(optVolumeUp, 0);
    EXPECT_EQ(main->ShownVolume().Value, 5100);
    RunOptionCommand(optNone, 0);
}

// A menu's item of the command, by its design name; null when it shows none.
QAction* MenuAction(const QMenu& menu, const char* name)
{
    for (QAction* item : menu.actions())
        if (item->objectName() == QLatin1String(name))
            return item;
    return nullptr;
}

// "Stop after current track", checked from the main (and tray) menu or by a
// hot key bound to it while the first of two entries plays: that track
// sounds to its end, nothing of the next one sounds, the player stops with
// the next entry waiting for a play, and the check clears.
TEST_F(CommandsTest, StopAfterCurrentTrackStopsAtTheEndOfThePlayingTrack)
{
    namespace media = ktest::audio;
    constexpr int kRate = 44100, kFirstFrames = kRate * 3 / 2;
    Config->Fader.Enabled = false;
    Config->PlayMode.Enabled = true;
    Config->PlayMode.Mode = 3;
    const auto level = [](const char* name, double value, int frames) {
        const std::filesystem::path file = media::mediaDir() / name;
        media::writeWav(file, kRate, 2, media::makeSamples(frames, 2, [value](int, int) { return value; }));
        return file.u16string();
    };
    PlaylistAdd(u"first", level("stop-first.wav", 0.5, kFirstFrames), "00:00:02", false, "01");
    PlaylistAdd(u"second", level("stop-second.wav", -0.5, 2 * kRate), "00:00:02", false, "02");

    QAction* item = MenuAction(*main->MainMenu(), "StopAfterCurrent1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdU16String(), u"Stop after current track");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_EQ(MenuAction(*video->Menus().popmVideo, "StopAfterCurrent1"), item) << "the video menu's is the same";
    HotKeys = new TKHotKeys();
    HotKeys->OnAction = RunHotKeyAction;
    HotKeys->Add(0x4B, hkCtrl, 55, 1); // Ctrl+K, global
    const struct {
        const char* Way;
        std::function<void()> Check;
    } ways[] = {
        {"menu", [item] { item->trigger(); }},
        {"hot key", [this] { main->HookMessage(keyhook::kHookKeyMessage, 0x4B, 0, hkCtrl); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        PlaylistItemIndex = 0;
        system->StartPlay();
        ASSERT_TRUE(Started());
        ASSERT_EQ(system->Status(), TKPlayStatus::Playing);
        std::vector<float> out;
        const auto play = [&](int ms) {
            for (int step = 0; step < ms / 10; ++step) {
                const std::vector<float> part = kolvarin::audio::offlineRender(kRate / 100);
                out.insert(out.end(), part.begin(), part.end());
                kolvarin::audio::waitForSyncs();
                QTest::qWait(2);
            }
        };
        play(500);
        way.Check();
        EXPECT_TRUE(item->isChecked());
        play(2000);
        EXPECT_EQ(system->Status(), TKPlayStatus::Stopped);
        EXPECT_FALSE(SysActive);
        EXPECT_FALSE(item->isChecked()) << "the check clears once it stopped";
        EXPECT_FALSE(system->StopAfterCurrent());
        EXPECT_EQ(PlaylistItemIndex, 1) << "a play starts the next entry";
        size_t sounding = 0;
        for (size_t frame = 0; frame < out.size() / 2; ++frame) {
            ASSERT_GE(out[2 * frame], -1e-4) << "frame " << frame << " sounds of the next entry";
            sounding += out[2 * frame] > 1e-4;
        }
        EXPECT_NEAR(static_cast<double>(sounding), kFirstFrames, kRate / 50.0) << "the first track to its end";
    }
    delete HotKeys;
    HotKeys = nullptr;
}

TEST_F(CommandsTest, TheTrayIconsLeftClickBringsThePlayerBack)
{
    main->showMinimized();
    ASSERT_TRUE(main->isMinimized());
    main->TrayIcon().OnMouseDown(TMouseButton::mbLeft, {}, 0, 0);
    EXPECT_FALSE(main->isMinimized());
}

} // namespace
} // namespace ktest
