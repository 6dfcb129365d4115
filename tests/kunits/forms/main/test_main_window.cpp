// The main window's buttons, check boxes, hook messages, timers and status.
#include <fstream>
#include <utility>

#include <QEvent>
#include <QTest>
#include <QTimer>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/khotkeys.h"
#include "forms/allwindows/appstates.h"
#include "forms/commands/useractions.h"
#include "forms/playlist/playlistform.h"
#include "keyhook/keyhook.h"
#include "mainformfixture.h"
#include "skin/kskinapply.h"
#include "skin/kskinelements.h"
#include "skin/spectrum_vis.h"

using namespace kolvarin;

namespace ktest {
namespace {

// A timer host that records which timers the play system's handlers switch.
class TimerLog : public TKPlayTimerHost {
public:
    void SetTimer(TKPlayTimer timer, bool, int) override { Switched.push_back(timer); }
    std::vector<TKPlayTimer> Switched;
};

TEST_F(MainFormTest, ThePlayButtonStartsTheFirstEntryOnlyWhenReleasedOverIt)
{
    Config->OFACheckIsValidFile = true;
    Config->Notifications.ShowBalloonOnProblems = true;
    PlaylistAdd(u"gone", (home() / "gone.mp3").u16string(), "00:00:00", false, "00");
    PressAndLeave(Centre(GUI.Main.PlayButton));
    EXPECT_EQ(PlaylistItemIndex, -1);
    EXPECT_TRUE(main->TrayIcon().Balloons().empty());

    ClickAt(Centre(GUI.Main.PlayButton));
    EXPECT_EQ(PlaylistItemIndex, 0) << "no entry focused: the first";
    ASSERT_EQ(main->TrayIcon().Balloons().size(), 1u) << "the missing file was reported once";
}

TEST_F(MainFormTest, AReleaseWhereAnotherControlCoversTheButtonIsNoClick)
{
    PlaylistAdd(u"gone", (home() / "gone.mp3").u16string(), "00:00:00", false, "00");
    const TKSButton& play = GUI.Main.PlayButton;
    // A control over the button's right half, in the main window.
    QWidget cover(main.get());
    cover.setGeometry(play.FormPos.X + play.Size.Width / 2, play.FormPos.Y, play.Size.Width, play.Size.Height);
    cover.show();
    QWidget* button = &NamedPart<THoverImage>(*main, "imgPlayButton");
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(1, play.Size.Height / 2));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(play.Size.Width - 2, play.Size.Height / 2));
    EXPECT_EQ(PlaylistItemIndex, -1) << "released inside its rectangle, but not over it";
    EXPECT_EQ(play.State, 1);
}

// After the playlist's sorting or a drop on it, the status icon shows Play
// while a medium plays and Ready otherwise, paused too.
TEST_F(MainFormTest, AfterAPlaylistStepTheStatusIconIsPlayOnlyWhilePlaying)
{
    TfrmPlaylist playlist;
    const std::filesystem::path file = home() / "silence.wav", dropped = home() / "dropped.wav";
    WriteSilence(file, 20);
    WriteSilence(dropped, 20);
    PlaylistAdd(u"silence", file.u16string(), "00:00:20", false, "00");
    Config->PLOnDragDropMode = 1; // a drop adds
    const auto sortThenDrop = [&](const char* when, TKStatusIcon icon, const TKSImage& image) {
        playlist.SortPlaylist(0);
        EXPECT_EQ(main->StatusIcon(), icon) << when << ", sorted";
        const int count = PlaylistCount();
        playlist.DropFiles({dropped.u16string()});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !playlist.Adding(); }, 10000)) << when;
        ASSERT_EQ(PlaylistCount(), count + 1) << when << ": the dropped file was added";
        EXPECT_EQ(main->StatusIcon(), icon) << when << ", dropped";
        EXPECT_TRUE(NamedPart<TKImage>(*main, "imgStatus").Picture() == image.Bitmap) << when;
    };
    sortThenDrop("idle", TKStatusIcon::Ready, GUI.Main.StatusIconReady);
    system->Play(0);
    ASSERT_TRUE(Started());
    sortThenDrop("playing", TKStatusIcon::Play, GUI.Main.StatusIconPlay);
    system->Pause();
    ASSERT_TRUE(SysPaused);
    sortThenDrop("paused", TKStatusIcon::Ready, GUI.Main.StatusIconReady);
    system->Stop(true);
}

// A press on the playlist's caption bar lights its caption and dims the
// main window's, as a press on the main caption does the other way round.
TEST_F(MainFormTest, APressOnACaptionLightsItAndDimsTheOthers)
{
    TfrmPlaylist playlist;
    TKSkinWindows windows;
    windows.Playlist = &playlist;
    ApplySkin(windows);
    playlist.show();
    TKImage& playlistCaption = NamedPart<TKImage>(playlist, "imgCaptionBar");
    TKImage& mainCaption = NamedPart<TKImage>(*main, "imgCaptionbar");
    const auto lit = [&] {
        return std::pair(mainCaption.Picture() == GUI.Main.CaptionBar.Bitmaps[1],
                         playlistCaption.Picture() == GUI.Playlist.CaptionBar.Bitmaps[1]);
    };
    const auto press = [](TKImage& caption) {
        QTest::mousePress(&caption, Qt::LeftButton, {}, QPoint(4, caption.height() / 2));
        QTest::mouseRelease(&caption, Qt::LeftButton, {}, QPoint(4, caption.height() / 2));
    };
    press(mainCaption);
    EXPECT_EQ(lit(), std::pair(true, false));
    press(playlistCaption);
    EXPECT_EQ(lit(), std::pair(false, true));
    press(mainCaption);
    EXPECT_EQ(lit(), std::pair(true, false));
}

TEST_F(MainFormTest, CheckBoxesSwitchTheirSettingAndShowIt)
{
    TfrmPlaylist playlist;
    Config->PlaylistVis = false;
    ClickAt(Centre(GUI.Main.PlaylistCheckbox));
    EXPECT_TRUE(Config->PlaylistVis);
    EXPECT_EQ(GUI.Main.PlaylistCheckbox.State, 3);
    EXPECT_TRUE(playlist.isVisible());
    ClickAt(Centre(GUI.Main.PlaylistCheckbox));
    EXPECT_FALSE(Config->PlaylistVis);
    EXPECT_EQ(GUI.Main.PlaylistCheckbox.State, 1);
    EXPECT_FALSE(playlist.isVisible());

    Config->Mute = false;
    ClickAt(Centre(GUI.Main.MuteCheckbox));
    EXPECT_TRUE(Config->Mute);
    EXPECT_EQ(NamedPart<TKImage>(*main, "imgMuteCheckbox").Tag, 1);
    Config->PlayMode.Enabled = false;
    ClickAt(Centre(GUI.Main.PlaymodeCheckbox));
    EXPECT_TRUE(Config->PlayMode.Enabled);
}

TEST_F(MainFormTest, TheBalanceThumbDragsToASideAndARightClickCentresIt)
{
    TKSSeekBar& balance = GUI.Main.Balance;
    balance.Min = 0;
    balance.Max = 200;
    balance.Value = 100;
    SkinPlaceSeekBarThumb(GUI, NamedPart<TKImage>(*main, "imgBalanceBackground"),
                          NamedPart<TKImage>(*main, "imgBalanceBar"), balance);
    TKImage& thumb = NamedPart<TKImage>(*main, "imgBalanceBar");
    const QPoint centre = thumb.rect().center();
    QTest::mousePress(&thumb, Qt::LeftButton, {}, centre);
    QTest::mouseMove(&thumb, centre + QPoint(NamedPart<TKImage>(*main, "imgBalanceBackground").width(), 0));
    QTest::mouseRelease(&thumb, Qt::LeftButton, {},
                        centre + QPoint(NamedPart<TKImage>(*main, "imgBalanceBackground").width(), 0));
    EXPECT_EQ(balance.Value, 200);
    EXPECT_EQ(Config->Balance, 200);
    EXPECT_EQ(main->StatusText(), u"[ Balance Right 100 % ]");

    QTest::mouseClick(&NamedPart<TKImage>(*main, "imgBalanceBar"), Qt::RightButton, {},
                      NamedPart<TKImage>(*main, "imgBalanceBar").rect().center());
    EXPECT_EQ(balance.Value, 100);
    EXPECT_EQ(Config->Balance, 100);
    EXPECT_EQ(main->StatusText(), u"[ Balance Center ]");
}

TEST_F(MainFormTest, HookKeysReachTheHotKeyTableOnceAndOnlyGoingDown)
{
    HotKeys = new TKHotKeys();
    std::vector<int> actions;
    HotKeys->OnAction = [&](int action) { actions.push_back(action); };
    HotKeys->KeyFocus = [] { return TKKeyFocus{false, true}; };
    main->HookMessage(keyhook::kHookKeyMessage, 0x58, keyhook::kKeyUpBit, 0); // X going up
    EXPECT_TRUE(actions.empty());
    main->HookMessage(keyhook::kHookKeyMessage, 0x58, 0, 0);
    EXPECT_EQ(actions, std::vector<int>{5});
    actions.clear();
    // Alt comes from the message, Ctrl and Shift from the keyboard state.
    main->HookMessage(keyhook::kHookKeyMessage, 0x73, keyhook::kKeyAltBit, 0);
    main->HookMessage(keyhook::kHookKeyMessage, 0x50, 0, hkShift | hkCtrl);
    EXPECT_EQ(actions, (std::vector<int>{50, 5}));
    // Posted like the hook library does, through the event loop.
    actions.clear();
    keyhook::KSetKolvHandler(main.get());
    ASSERT_TRUE(keyhook::KPostHookMessage(keyhook::kHookKeyMessage, 0x43, 0));
    QCoreApplication::processEvents();
    keyhook::KSetKolvHandler(nullptr);
    EXPECT_EQ(actions, std::vector<int>{4});
    delete HotKeys;
    HotKeys = nullptr;
}

// The setting decides what the hook grabs; a media key that reaches the
// window acts.
TEST_F(MainFormTest, MediaKeysActOnTheExactCommandWhateverTheSetting)
{
    Config->OFACheckIsValidFile = true;
    PlaylistAdd(u"gone", (home() / "gone.mp3").u16string(), "00:00:00", false, "00");
    const struct {
        bool enabled;
        int64_t command;
        int index; // PlaylistItemIndex afterwards: play/pause starts the first entry
    } cases[] = {
        {false, keyhook::kAppCommandPlayPause, 0},
        {true, keyhook::kAppCommandPlayPause + 1, -1},
        {true, keyhook::kAppCommandPlayPause, 0},
    };
    for (const auto& c : cases) {
        PlaylistItemIndex = -1;
        Config->EnableMediaKeys = c.enabled;
        main->HookMessage(keyhook::kHookAppCommandMessage, 0, c.command, 0);
        EXPECT_EQ(PlaylistItemIndex, c.index) << c.enabled << " " << std::hex << c.command;
    }
}

TEST_F(MainFormTest, TheWheelByteIsSigned)
{
    std::vector<int> scrolled;
    UserActionHooks().PlaylistActive = [] { return true; };
    UserActionHooks().ScrollPlaylist = [&](int rows) { scrolled.push_back(rows); };
    for (int64_t low : {0x80, 0x00, 0x01, 0x1FF})
        main->HookMessage(keyhook::kHookMouseMessage, keyhook::kMouseWheelMessage, low, 0);
    main->HookMessage(keyhook::kHookMouseMessage, 0x200, 0x01, 0); // not a wheel message
    EXPECT_EQ(scrolled, (std::vector<int>{10, -10, 10}));
}

// The sync timers and the command-play timer wait, like every other handler,
// for a program that has started and is not being shut down.
TEST_F(MainFormTest, SyncAndCommandPlayTimersActOnlyWhileTheProgramMayAct)
{
    TimerLog log;
    system->SetTimerHost(&log);
    PlaylistAdd(u"gone", (home() / "gone.mp3").u16string(), "00:00:00", false, "00");
    Config->OFACheckIsValidFile = true;
    // Until the timers of 1 and 10 ms have run (a later one fires after them).
    const auto settle = [] {
        bool passed = false;
        QTimer::singleShot(100, [&passed] { passed = true; });
        return QTest::qWaitFor([&passed] { return passed; }, 10000);
    };
    const struct {
        bool initialized, killed, acts;
    } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    for (const auto& c : cases) {
        AppInitialized = c.initialized;
        AppKilled = c.killed;
        log.Switched.clear();
        PlaylistItemIndex = -1;
        main->PlayTimers().StartTimerFromSync(TKPlayTimer::SyncFadeOutProcStartTimer);
        main->PlayTimers().StartTimerFromSync(TKPlayTimer::SyncEndProcStartTimer);
        main->StartCommandPlay();
        ASSERT_TRUE(settle());
        const std::vector<TKPlayTimer> expected = {TKPlayTimer::SyncFadeOutProcStartTimer,
                                                   TKPlayTimer::SyncEndProcStartTimer};
        EXPECT_EQ(log.Switched, c.acts ? expected : std::vector<TKPlayTimer>{}) << c.initialized << c.killed;
        EXPECT_EQ(PlaylistItemIndex, c.acts ? 0 : -1) << "the command-play timer started the first entry";
    }
}

// Counts the paints a control receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* control) { control->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The timers repaint only what changed, and the 45 ms one rests while
// nothing of it can be seen.
TEST_F(MainFormTest, TheTimersRepaintWhatChangedAndTheAnalyzerRestsUnseen)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    int labelPaints = 0, analyzerPaints = 0, probePaints = 0;
    NamedPart<TKPaintbox>(*main, "imgScrolllabel").OnPaint = [&](TKPaintbox&) { ++labelPaints; };
    NamedPart<TKPaintbox>(*main, "imgAnalyzer").OnPaint = [&](TKPaintbox&) { ++analyzerPaints; };
    // The window paints every marked control in one go: once the probe has
    // painted, so has every control the tick marked. (The window's corners
    // may lie outside its shape.)
    TKPaintbox probe(main.get());
    probe.SetBounds(main->width() / 2, main->height() / 2, 1, 1);
    probe.show();
    probe.OnPaint = [&](TKPaintbox&) { ++probePaints; };
    auto tick = [&] {
        main->AnalyzerSLTimerTimer();
        const int before = probePaints;
        probe.Invalidate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return probePaints > before; }, 10000));
    };

    main->SetStatusText(u"Ready");
    tick();
    const int label = labelPaints, analyzer = analyzerPaints;
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(labelPaints, label) << "a label that fits stands still";
    EXPECT_EQ(analyzerPaints, analyzer) << "the idle analyzer keeps its background";

    PaintCounter time(&NamedPart<TKImage>(*main, "imgTime"));
    main->ShowTime(0, 1, 5, false);
    tick();
    const int timePaints = time.Paints;
    main->ShowTime(0, 1, 5, false);
    tick();
    EXPECT_EQ(time.Paints, timePaints) << "the same time is not drawn again";
    main->ShowTime(0, 1, 6, false);
    tick();
    EXPECT_GT(time.Paints, timePaints);

    GUI.Main.Scrolllabel.Mode = smLeft;
    main->SetStatusText(u"[ A title far too long for the label of the main window is playing ]");
    tick();
    const int scrolled = labelPaints;
    tick();
    EXPECT_GT(labelPaints, scrolled) << "a moving label paints every step";

    TSpectrum spectrum(main->AnalyzerSize().width(), main->AnalyzerSize().height());
    float level = 0.2f;
    main->SetSpectrum(&spectrum, [&](std::span<float> values) {
        level = level > 0.1f ? 0.05f : 0.2f;
        std::fill(values.begin(), values.end(), level);
        return true;
    });
    tick();
    const int frames = analyzerPaints;
    tick();
    EXPECT_GT(analyzerPaints, frames) << "a new frame shows";
    main->SetSpectrum(nullptr, nullptr);

    main->hide();
    main->AnalyzerSLTimerTimer();
    EXPECT_FALSE(main->AnalyzerRunning());
    main->show();
    EXPECT_TRUE(main->AnalyzerRunning());
    main->setWindowState(Qt::WindowMinimized);
    main->AnalyzerSLTimerTimer();
    EXPECT_FALSE(main->AnalyzerRunning());
    main->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(main->AnalyzerRunning());
}

// Nothing animates while nothing moves: the 45 ms timer rests once the
// analyzer stands still and the status text fits its label, a play starts
// it, and it runs on through a steady frame while playing; stopping and
// pausing let it rest again. A status text longer than the label keeps
// scrolling while nothing plays.
TEST_F(MainFormTest, TheAnalyzerTimerRestsOnlyWhenNothingMoves)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    const auto rests = [&] { return QTest::qWaitFor([&] { return !main->AnalyzerRunning(); }, 3000); };
    EXPECT_TRUE(rests()) << "idle since the start";

    Config->SLMoveProg = 1;
    ApplyScrollSetting(GUI.Main.Scrolllabel);
    main->SetStatusText(u"A status text far too long for the label, which scrolls it to be read whole");
    ASSERT_GT(GUI.Main.Scrolllabel.TextWidth, GUI.Main.Scrolllabel.Size.Width);
    const int start = GUI.Main.Scrolllabel.X1;
    QTest::qWait(400);
    EXPECT_TRUE(main->AnalyzerRunning()) << "the label scrolls";
    EXPECT_NE(GUI.Main.Scrolllabel.X1, start) << "the label scrolls";
    main->SetStatusText(u"Ready");
    EXPECT_TRUE(rests()) << "a text that fits";

    const std::filesystem::path file = home() / "silence.wav";
    WriteSilence(file, 20);
    PlaylistAdd(u"silence", file.u16string(), "00:00:20", false, "00");
    system->Play(0);
    ASSERT_TRUE(Started());
    EXPECT_TRUE(main->AnalyzerRunning()) << "the play started it";
    QTest::qWait(300); // silence: every frame the same
    EXPECT_TRUE(main->AnalyzerRunning()) << "a steady frame while playing";

    system->Pause();
    EXPECT_TRUE(rests()) << "paused";
    system->Pause();
    EXPECT_TRUE(main->AnalyzerRunning()) << "resumed";

    system->Stop(true);
    EXPECT_TRUE(rests()) << "stopped";
}

// A long status text after a short one (the reason of an error after
// "Ready") runs round in the label whole: its two copies stay a text width
// apart at every step of the 45 ms timer, scrolling right (the default) and
// left.
TEST_F(MainFormTest, ALongStatusTextScrollsWithoutOverlappingItself)
{
    const TKSScrollLabel& label = GUI.Main.Scrolllabel;
    for (const int16_t prog : {2, 1}) {
        SCOPED_TRACE(prog == 2 ? "right" : "left");
        Config->SLMoveProg = prog;
        ApplyScrollSetting(GUI.Main.Scrolllabel);
        main->SetStatusText(u"Ready");
        main->RestartScrollLabels();
        main->AnalyzerSLTimerTimer();
        main->SetStatusText(u"The certificate of https://radio.example.org/stream is not trusted: the stream was "
                            u"not played");
        ASSERT_GT(label.TextWidth, label.Size.Width);
        int moved = 0;
        for (int step = 0; step < 2 * (label.TextWidth + 1); ++step) {
            const int before = label.X1;
            main->AnalyzerSLTimerTimer();
            moved += label.X1 != before;
            ASSERT_EQ(std::abs(label.X2 - label.X1), label.TextWidth + 1) << "step " << step;
        }
        EXPECT_GT(moved, label.TextWidth) << "it scrolled";
    }
}

TEST_F(MainFormTest, TheStatusTextGoesToTheLabelTheTrayHintAndTheCaption)
{
    main->SetStatusText(u"Ready");
    EXPECT_EQ(GUI.Main.Scrolllabel.Text, u"Ready");
    EXPECT_EQ(main->TrayIcon().Hint(), u"Kolvarin - Ready");
    EXPECT_TRUE(main->TrayIcon().ShowHint());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Kolvarin - Ready"));
}

TEST_F(MainFormTest, ATemporaryStatusReturnsToTheIdleText)
{
    main->SetStatusText(u"Ready");
    ShowStatus(u"[ Volume 50.0 % ]");
    EXPECT_EQ(main->StatusText(), u"[ Volume 50.0 % ]");
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->StatusText() == u"Ready"; }, 10000)) << "a second later";
    EXPECT_FALSE(StatusResetPending);
}

// A medium that cannot start leaves the next start to the window's event
// loop: Play returns at once, and the main window's timer moves on.
TEST_F(MainFormTest, AFailedStartMovesOnThroughTheEventLoop)
{
    Config->PlayMode.Enabled = true;
    Config->PlayMode.Mode = 3;
    Config->Fader.Enabled = false;
    const auto junk = home() / "junk.mp3";
    std::ofstream(junk, std::ios::binary) << std::string(4096, '\x5a');
    const auto silence = home() / "silence.wav";
    WriteSilence(silence, 5);
    PlaylistAdd(u"junk", junk.u16string(), "00:00:00", false, "00");
    PlaylistAdd(u"silence", silence.u16string(), "00:00:00", false, "00");
    system->Play(0);
    EXPECT_FALSE(SysActive) << "the next entry waits for the event loop";
    ASSERT_TRUE(QTest::qWaitFor([] { return SysActive; }, 5000));
    EXPECT_EQ(PlaylistPlayingIndex(), 1);
    system->Stop(true);
}

// The playlist window follows the play system itself: a started medium's
// entry scrolls into view, whoever started it.
TEST_F(MainFormTest, ThePlaylistScrollsToTheEntryOfAStartedMedium)
{
    TfrmPlaylist playlist(GUI);
    playlist.show();
    playlist.FollowPlaySystem(*system);
    const std::filesystem::path file = home() / "silence.wav";
    WriteSilence(file, 2);
    for (int i = 0; i < 100; ++i)
        PlaylistAdd(u"entry", i == 80 ? file.u16string() : u"/m/missing.mp3", "00:00:02", false, "00");
    NamedPart<TKPaintbox>(playlist, "imgPlaylist").Paint();
    ASSERT_EQ(GUI.Playlist.Scrollbar.Position, 0);
    system->Play(80);
    ASSERT_TRUE(Started());
    const int64_t top = GUI.Playlist.Scrollbar.Position;
    EXPECT_GT(top, 0);
    EXPECT_LE(top, 80);
    system->Stop(true);
}

} // namespace
} // namespace ktest
