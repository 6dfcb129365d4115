// The video window as the video side's host: a clip played by the play
// system shows in the window, fills its stream, filter and monitor menus,
// and a stop hides it again; the built graph and its events reach the trace
// log, the sound the analyser, and the picture a screenshot.
#include <algorithm>
#include <array>
#include <filesystem>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/kstrings.h"
#include "forms/allwindows/appstates.h"
#include "forms/commands/useractions.h"
#include "forms/video/videoform.h"
#include "media/core/controlif.h"
#include "media/video/videorenderer.h"
#include "media_fixtures.h"
#include "playback/ksystem.h"
#include "skin/kgui.h"
#include "tracefile.h"
#include "video/dskitvideowindow.h"
#include "video/kdirectshowside.h"
#include "video/videoshots.h"
#include "videoplay_fixture.h"

using namespace kolvarin;
namespace fx = ktest::media;

namespace {

// Fixture for these tests: every test starts with the video form already attached to the play
// system, so playing a clip drives the form through the same path a real start takes.
class VideoPlayTest : public ktest::VideoPlayFixture {
protected:
    // The base SetUp runs first. StartSystem then hands the form to the fixture and returns a
    // reference to it, which is kept in form. Last, the fixture's system is published in the
    // global PlaySystem, so code that reaches the system through that global acts on this test's
    // system.
    void SetUp() override
    {
        VideoPlayFixture::SetUp();
        form = &StartSystem(std::make_unique<TfrmVideo>());
        PlaySystem = system.get();
    }
    // The clip is added and the index Add returns is played. Processing events afterwards lets
    // queued handlers run (showing the window, filling menus) before the test asserts anything.
    void Play(const std::filesystem::path& clip)
    {
        system->Play(Add(clip));
        QCoreApplication::processEvents();
    }
    // Item texts in menu order, as UTF-16 so they compare directly with the u"" literals the tests
    // expect.
    static std::vector<std::u16string> Captions(const QMenu& menu)
    {
        std::vector<std::u16string> captions;
        for (QAction* a : MenuItems(menu))
            captions.push_back(a->text().toStdU16String());
        return captions;
    }

    // Set in SetUp from the reference StartSystem returns; the form itself belongs to the fixture,
    // not to this pointer.
    TfrmVideo* form = nullptr;
};

// The same with the program's graph scripts and their table, which put the
// subtitle filter in.
class VideoScriptPlayTest : public VideoPlayTest {
protected:
    // UseSourceScripts is called before the base SetUp starts the system, and the default filter
    // table is written only once that SetUp has run.
    void SetUp() override
    {
        UseSourceScripts();
        VideoPlayTest::SetUp();
        Config->SetDefaultFilters();
    }
};

} // namespace

TEST_F(VideoPlayTest, APlayedClipShowsInTheWindowWithItsMenus)
{
    Play(fx::MkvFixture());
    ASSERT_TRUE(SysActive);
    EXPECT_TRUE(form->isVisible());
    // Playing a clip puts the form in window mode, ticks the matching menu item and moves the
    // display into the form's video panel.
    EXPECT_EQ(form->Controller().Modes().Display, video::vdmWindow);
    EXPECT_TRUE(form->Menus().Windowmode1->isChecked());
    EXPECT_EQ(side->Display().parentWidget(), form->pnlVideo);

    // The stream text of the media information: the container's bit rate
    // tag of the sound, and no made-up number for what it does not store.
    const std::u16string streams = BuildStreamInfoText(system->StreamInfos());
    // The sound's line must carry the 96 kbit bit rate tag of the container. The streamed message
    // prints the whole text when it is missing.
    EXPECT_NE(streams.find(u" channels, 96 kbits, 44.100 khz\r\n"), std::u16string::npos)
        << QString::fromStdU16String(streams).toStdString();

    const std::vector<std::u16string> audio{u"English - Main", u"German - Комментарий"};
    EXPECT_EQ(Captions(*form->Menus().Audio1), audio);
    // With no preferred language set, the first audio stream is the one ticked.
    EXPECT_TRUE(MenuItems(*form->Menus().Audio1)[0]->isChecked()) << "no language set: the first is chosen";
    EXPECT_EQ(MenuItems(*form->Menus().Filter1).size() > 2, true);
    // One monitor output item per screen Qt reports.
    EXPECT_EQ(MenuItems(*form->Menus().MonitorOutput1).size(), size_t(QGuiApplication::screens().size()));
    // The disc-only items and their separator stay hidden for a file, while Next stays visible.
    EXPECT_FALSE(form->Menus().Showmenu1->menuAction()->isVisible());
    EXPECT_FALSE(form->Menus().N8->isVisible()) << "the separator under the disc's items";
    EXPECT_TRUE(form->Menus().Next1->isVisible());

    // The German track: the splitter switches to its stream.
    MenuItems(*form->Menus().Audio1)[1]->trigger();
    // Ticking the second track unticks the first: the audio items act as one exclusive choice.
    EXPECT_TRUE(MenuItems(*form->Menus().Audio1)[1]->isChecked());
    EXPECT_FALSE(MenuItems(*form->Menus().Audio1)[0]->isChecked());

    // Waits up to 3000 ms for the position to pass 3,000,000 units, 0.3 s at 100 ns each, so a
    // decoded picture exists before the window is grabbed.
    ASSERT_TRUE(WaitFor(
        [&] {
            int64_t position = 0;
            return side->Position(position) && position > 3000000;
        },
        3000));
    const QImage shown = media::GrabVideoWindow(side->Display().GetFilter().get());
    EXPECT_FALSE(shown.isNull());

    // A double click on the video toggles full screen and back.
    QTest::mouseDClick(&side->Display(), Qt::LeftButton, {}, side->Display().rect().center());
    // The first double click on the display switches to full screen; the second, further down,
    // returns to window mode.
    EXPECT_EQ(form->Controller().Modes().Display, video::vdmFullscreen);
    EXPECT_TRUE(side->Display().FullScreen());
    QTest::mouseDClick(&side->Display(), Qt::LeftButton, {}, side->Display().rect().center());
    EXPECT_EQ(form->Controller().Modes().Display, video::vdmWindow);

    // A full stop hides the form and clears the display mode to none.
    system->Stop(true);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Controller().Modes().Display, video::vdmNone);
    // Stopped, a sound item selects nothing, and so ticks nothing either.
    MenuItems(*form->Menus().Audio1)[0]->trigger();
    // Triggering the first item while stopped leaves the tick where it was, on the second track
    // chosen earlier.
    EXPECT_FALSE(MenuItems(*form->Menus().Audio1)[0]->isChecked());
    EXPECT_TRUE(MenuItems(*form->Menus().Audio1)[1]->isChecked());
}

TEST_F(VideoPlayTest, APlayingVideoKeepsTheScreenSaverAwayInAnyModeWhileTheSettingAsks)
{
    // Fake screensaver: each Inhibit is counted and answers cookie 7, and each UnInhibit records
    // the cookie it was given.
    struct Recording : TKScreensaver {
        std::optional<uint32_t> Inhibit() override
        {
            ++inhibits;
            return 7u;
        }
        void UnInhibit(uint32_t cookie) override { released.push_back(cookie); }
        int inhibits = 0;
        std::vector<uint32_t> released;
    } screensaver;
    form->SetScreensaver(screensaver);
    // Waits up to 2000 ms for the form's inhibited state to equal on.
    auto held = [&](bool on) { return WaitFor([&] { return form->ScreensaverInhibited() == on; }, 2000); };
    Config->NoScreensaver = false;
    Play(fx::MkvFixture());
    ASSERT_TRUE(SysActive);
    QTest::qWait(200);
    // While NoScreensaver is off, 200 ms of playing must not inhibit at all.
    EXPECT_EQ(screensaver.inhibits, 0) << "the setting is off";
    Config->NoScreensaver = true;
    // Turning the setting on during play inhibits without a restart.
    EXPECT_TRUE(held(true)) << "in window mode";
    system->Pause();
    EXPECT_TRUE(held(false)) << "paused";
    system->Pause();
    EXPECT_TRUE(held(true)) << "playing again";
    form->Controller().SetMode(video::vdmFullscreen);
    form->Controller().SetMode(video::vdmWindow);
    QTest::qWait(200);
    // Two inhibits in all: one when the setting was turned on, one on resuming. The round trip
    // through full screen adds none.
    EXPECT_EQ(screensaver.inhibits, 2) << "the mode changes nothing";
    system->Stop(true);
    EXPECT_FALSE(form->ScreensaverInhibited());
    // Cookie 7 is released twice: once on pause and once on stop.
    EXPECT_EQ(screensaver.released, (std::vector<uint32_t>{7u, 7u}));
}

TEST_F(VideoPlayTest, TheOnScreenTextIsAsManyPointsHighAsTheWindowHeightGives)
{
    // The OSD font size of 20 is the 20 in the 50 - 20 divisor below.
    Config->OSD.Font.Size = 20;
    Play(fx::MkvFixture());
    ASSERT_TRUE(SysActive);
    form->resize(400, 400);
    QCoreApplication::processEvents();
    OSDText = u"Timejump 00:00:01";
    OSDShown = true;
    form->PaintOSD();
    const QWidget* osd = form->findChild<QWidget*>(QStringLiteral("OSD"));
    ASSERT_NE(osd, nullptr);
    ASSERT_TRUE(osd->isVisible());
    // The window's client height div (50 - 20) points, at 96 pixels per inch.
    const int points = form->height() / 30;
    EXPECT_EQ(osd->font().pixelSize(), (points * 96 + 36) / 72);
    system->Stop(true);
}

TEST_F(VideoScriptPlayTest, TheMenusFollowPauseAndOfferEachSubtitleStreamOnce)
{
    Play(fx::MkvFixture());
    ASSERT_TRUE(SysActive);
    // The subtitle menu lists Off and English once each, although both the splitter and the
    // subtitle filter expose the English stream.
    EXPECT_EQ(Captions(*form->Menus().Subtitles1), (std::vector<std::u16string>{u"Off", u"English"}))
        << "the splitter's stream and the filter's language it feeds are one choice";
    struct Step {
        bool paused;
        bool pauseOffered, playOffered;
    };
    // Each Pause call toggles. The first step pauses, so Play is offered and Pause is not; the
    // second resumes and reverses both.
    for (const Step step : {Step{true, false, true}, Step{false, true, false}}) {
        system->Pause();
        ASSERT_EQ(SysPaused, step.paused);
        EXPECT_EQ(form->Menus().Pause1->isEnabled(), step.pauseOffered) << step.paused;
        EXPECT_EQ(form->Menus().Play1->isEnabled(), step.playOffered) << step.paused;
    }
    system->Stop(true);
}

TEST_F(VideoPlayTest, AnAnamorphicClipShowsInItsOwnShape)
{
    Play(fx::AnamorphicFixture());
    ASSERT_TRUE(SysActive);
    // The controller reports the stored frame size, but the renderer's window must take the
    // display shape.
    ASSERT_EQ(form->Controller().VideoSize(), QSize(fx::kWidth, fx::kHeight));
    // Height starts at 1, so the ratio below stays defined even if GetWindowPosition writes
    // nothing.
    int32_t left = 0, top = 0, width = 0, height = 1;
    side->Display().GetFilter().as<media::IVideoWindow>()->GetWindowPosition(&left, &top, &width, &height);
    // The window's width over height must be within 0.02 of 16:9.
    EXPECT_NEAR(double(width) / height, 16.0 / 9, 0.02) << "letter box fits the picture as it is meant to show";
    system->Stop(true);
}

TEST_F(VideoPlayTest, APlayedClipsMediaInformationNamesItsVideoAudioAndSubtitleStreams)
{
    Play(fx::MkvFixture());
    ASSERT_TRUE(SysActive);
    const std::vector<TKStreamInfo>& infos = system->StreamInfos();
    // Three streams: video, audio and subtitle. The first two must be valid.
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_TRUE(infos[0].Valid && infos[1].Valid);
    EXPECT_EQ(infos[2].Kind, 3);
    // Lines are split on CRLF with empty parts dropped, so the trailing line break adds no entry.
    const QStringList lines =
        QString::fromStdU16String(BuildStreamInfoText(infos)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"Video stream: ") && lines[0].endsWith(u", 160x120 24 bits"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"Audio stream: ") && lines[1].endsWith(u" khz")) << lines[1].toStdString();
    // The subtitle shows when a filter took it, else its decoder is reported missing.
    EXPECT_TRUE(lines[2].startsWith(infos[2].Valid ? u"Subtitle stream: " : u"No subtitle decoder for format '"))
        << lines[2].toStdString();
}

TEST_F(VideoPlayTest, ATimeJumpMovesTheVideoByTheInterval)
{
    // The jump interval is in milliseconds. At 100 ns per unit, 1000 ms is 10,000,000 units.
    Config->JumpInterval = 1000;
    Play(fx::MkvFixture());
    ASSERT_TRUE(SysActive);
    ASSERT_TRUE(system->Seekable());
    // No main window here to give the bar the clip's length.
    TKSSeekBar& seek = GUI.Main.ProgressSeekBar;
    (seek.Visible ? seek.Max : GUI.Main.ProgressBar.Max) = 20000000;
    // A reference into the same bar, so the checks below read what SeekForward wrote.
    int64_t& value = seek.Visible ? seek.Value : GUI.Main.ProgressBar.Value;
    value = 0;
    SeekForward();
    EXPECT_EQ(value, 10000000) << "one second in the video side's 100 ns units";
    EXPECT_TRUE(WaitFor(
        [&] {
            int64_t position = 0;
            return side->Position(position) && position >= 10000000;
        },
        3000));
    // The step is whole seconds, halves to even.
    (seek.Visible ? seek.Max : GUI.Main.ProgressBar.Max) = 100000000;
    // 1600 ms rounds to 2 s, 2500 ms halves to even 2 s, 3500 ms halves to even 4 s, and 400 ms
    // rounds to 0.
    for (const auto& [interval, seconds] : {std::pair{1600, 2}, {2500, 2}, {3500, 4}, {400, 0}}) {
        Config->JumpInterval = interval;
        value = 0;
        SeekForward();
        EXPECT_EQ(value, seconds * int64_t{10000000}) << interval;
    }
    system->Stop(true);
}

TEST_F(VideoPlayTest, APlayedClipsGraphEventsSoundAndPictureReachTheLogTheAnalyserAndAScreenshot)
{
    const ktest::TraceFile trace(dir().path() / "trace.log");
    // The DSP filter is enabled and attached before playing, so the clip's samples reach the
    // spectrum.
    Config->QxDSPFilterActive = true;
    form->Controller().AttachDSP(&side->DSPFilter());
    Play(fx::MkvFixture());
    ASSERT_TRUE(SysActive);

    std::array<float, 512> values{};
    // Waits up to 5000 ms for any of the 512 spectrum values to rise above zero.
    ASSERT_TRUE(WaitFor(
        [&] { return system->GetSpectrumData(values) && *std::max_element(values.begin(), values.end()) > 0; }, 5000))
        << "the clip's tone in the main window's analyser";

    // A screenshot leaves a paused clip paused and a playing one playing.
    auto shot = [](const char* counter) {
        return std::filesystem::exists(UserPath + "data/images/" + fx::MkvFixture().filename().string() + "." +
                                       counter + ".bmp");
    };
    // The first shot is taken while paused and must leave the clip paused. Pause is then called
    // again to resume, and the second shot must leave it playing.
    system->Pause();
    form->Menus().Angepasst1->trigger();
    EXPECT_TRUE(shot("001"));
    EXPECT_TRUE(SysPaused);
    system->Pause();
    form->Menus().Original1->trigger();
    EXPECT_TRUE(shot("002"));
    EXPECT_FALSE(SysPaused);

    // The test waits for the clip to end on its own, so the completion event has been logged
    // before the trace is read.
    ASSERT_TRUE(WaitFor([] { return !SysActive; }, 5000));
    const std::string text = trace.Text();
    EXPECT_NE(text.find("TfrmVideo.WriteFilterGraphToLog - Find not connected filters ok, got: "), std::string::npos);
    for (const char* line :
         {"-- Video width: 160", "-- Video height: 120", "-- Audio streams (2)", "-- Audio [1]: German - Комментарий"})
        EXPECT_NE(text.find(std::string("TKSystem.PrepareVideo - ") + line + "\r\n"), std::string::npos) << line;
    // The source is named by its file; its video chain runs through the decoder.
    const size_t chain = text.find("TfrmVideo.WriteFilterGraphToLog - " + fx::MkvFixture().string() + " [Video, ");
    ASSERT_NE(chain, std::string::npos);
    // The search is cut at the next '\r', so the decoder must appear on the source's own line.
    EXPECT_NE(text.substr(chain, text.find('\r', chain) - chain).find("] Video Decoder [Out, "), std::string::npos);
    EXPECT_NE(text.find("TfrmVideo.FilterGraphDSEvent - Graph Event: EC_COMPLETE - All data from a particular stream "
                        "has been rendered."),
              std::string::npos);
}

TEST_F(VideoPlayTest, WithDebuggingOnAVideoRunWritesTheGraphLogAndEveryStepOfItsStartToTheTraceInOrder)
{
    const ktest::TraceFile trace(dir().path() / "trace.log");
    // Debugging on plus LogGraph(true) is what makes the graph log dxlog.txt get written.
    Config->DebugEnabled = true;
    form->Controller().LogGraph(true);
    Play(fx::MkvFixture());
    ASSERT_TRUE(SysActive);
    system->Stop(true);
    const std::string graphLog = ktest::readFile(UserPath + "dxlog.txt");
    EXPECT_NE(graphLog.find("Run\r\n"), std::string::npos) << graphLog;

    // A file no graph can be built for fails through the steps of a failed start.
    const std::filesystem::path broken = dir().write("broken.avi", "no video at all");
    Play(broken);
    ASSERT_FALSE(SysActive);

    const std::string text = trace.Text();
    const std::string clip = "\"" + fx::MkvFixture().string() + "\"";
    // Expected trace entries, in order. The clip's successful start comes first, then the broken
    // file's failure steps.
    const std::pair<const char*, std::string> steps[] = {
        {"TKSystem.Play.Play_DirectX", "Enter with IsStream=\"false\""},
        {"TKSystem.Play", "Save scrolllabel"},
        {"TKSystem.Play", "Change to wait status"},
        {"TKSystem.Play.Play_DirectX", "Initialize video engine..."},
        {"TKSystem.Play.InitVideoEngine", "Clear filtergraph..."},
        {"TKSystem.Play.InitVideoEngine", "Set filtergraph edit"},
        {"TKSystem.Play.InitVideoEngine", "Set filtergraph normal mode"},
        {"TKSystem.Play.InitVideoEngine", "Deactivate filtergraph..."},
        {"TKSystem.Play.InitVideoEngine", "Activate filtergraph..."},
        {"TKSystem.Play.InitVideoEngine", "Clear filtergraph volume"},
        {"TKSystem.Play.InitVideoEngine", "Initialize video engine ok"},
        {"TKSystem.Play.Play_DirectX", "Initialize video DSP"},
        {"TKSystem.Play.Play_DirectX", "Initialize video equalizer"},
        {"TKSystem.Play.Play_DirectX", "Refresh media filter graph types..."},
        {"TKSystem.Play.Play_DirectX", "Play video " + clip + "..."},
        {"FindMediaInfosFromGraph", "Find source filter from graph..."},
        {"FindMediaInfosFromGraph", "Get source streams from filter..."},
        {"FindMediaInfosFromGraph", "Copy source streams to current stream infos..."},
        {"TKSystem.Play.Play_DirectX", "Play video " + clip + " ok"},
        {"TKSystem.Play.Play_DirectX", "Prepare video with index \"0\"..."},
        {"TKSystem.PrepareVideo", "Enter with DVD \"false\", Index=\"0\""},
        {"TKSystem.PrepareVideo", "Check system type..."},
        {"TKSystem.PrepareVideo", "Query video interfaces..."},
        {"TKSystem.PrepareVideo", "Clear audio streams in menuitem"},
        {"TKSystem.PrepareVideo", "Clear subtitle streams in menuitem"},
        {"TKSystem.PrepareVideo", "Clear jump to in menuitem"},
        {"TKSystem.PrepareVideo", "Clear monitor output menuitem"},
        {"TKSystem.PrepareVideo", "Get directshow media properties..."},
        {"TKSystem.PrepareVideo", "Set video color control..."},
        {"TKSystem.PrepareVideo", "Disable video menu"},
        {"TKSystem.PrepareVideo", "Disable audio menu"},
        {"TKSystem.PrepareVideo", "Disable audio livestream menu"},
        {"TKSystem.PrepareVideo", "Check if video is present..."},
        {"TKSystem.PrepareVideo", "Show video window..."},
        {"TKSystem.PrepareVideo", "Set window zoom..."},
        {"TKSystem.PrepareVideo", "Media mode, assign menu image"},
        {"TKSystem.PrepareVideo", "Enable video menu"},
        {"TKSystem.PrepareVideo", "Refresh output monitors..."},
        {"TKSystem.PrepareVideo", "Set video menu..."},
        {"TKSystem.PrepareVideo", "Videomode is none"},
        {"TKSystem.PrepareVideo", "-- Autofullscreen inactive"},
        {"TKSystem.PrepareVideo", "Disable digital zoom..."},
        {"TKSystem.PrepareVideo", "Set video menu states..."},
        {"TKSystem.PrepareVideo", "-- Video enabled"},
        {"TKSystem.PrepareVideo", "Get filters from graph..."},
        {"TKSystem.PrepareVideo", "Get video size"},
        {"TKSystem.GetVideoSize", "Leave with result width=\"160\", height=\"120\""},
        {"TKSystem.PrepareVideo", "-- Video width: 160"},
        {"TKSystem.PrepareVideo", "-- Video height: 120"},
        {"TKSystem.PrepareVideo", "-- Audio streams (2)"},
        {"TKSystem.PrepareVideo", "-- Audio [0]: English - Main"},
        {"TKSystem.PrepareVideo", "-- Subtitle streams:"},
        {"TKSystem.PrepareVideo", "Set video defaults..."},
        {"TKSystem.PrepareVideo", "Leave"},
        {"TKSystem.Play.Play_DirectX", "Get duration from media seeking..."},
        {"TKSystem.Play.Play_DirectX", "Play filtergraph..."},
        {"TKSystem.Play.Play_DirectX", "Activate play system"},
        {"TKSystem.Play.Play_DirectX", "Video window to the foreground"},
        {"TKSystem.Play.Play_DirectX", "Calculate video ratio"},
        {"TKSystem.Play.Play_DirectX", "Leave"},
        {"TKSystem.Play.Play_DirectX", "Play video \"" + broken.string() + "\" failed!"},
        {"TKSystem.Play.Play_DirectX", "Change to ready status"},
        {"TKSystem.Play", "Change to ready icon"},
        {"TKSystem.Play", "Restore scrolllabel"},
        {"TKSystem.Play.Play_DirectX", "Show media problems 1001"},
        {"TKSystem.Play.Play_DirectX", "Stop full..."},
        {"TKSystem.Play.Play_DirectX", "Exiting"},
    };
    // Each step in its place: after the one before it.
    size_t at = 0;
    // Each search starts at the previous match, which enforces the order. A missing step leaves
    // the position unchanged, so the steps after it are still checked.
    for (const auto& [proc, line] : steps) {
        const size_t found = text.find(std::string(proc) + " - " + line + "\r\n", at);
        EXPECT_NE(found, std::string::npos) << proc << " - " << line << " (in order)";
        if (found != std::string::npos)
            at = found;
    }
    // The length value varies, so only the line's prefix is checked, and not as part of the
    // ordered steps.
    EXPECT_NE(text.find("TKSystem.Play.Play_DirectX - -- Video length: "), std::string::npos);
    // The broken file's start leaves error 1001 with its text in the system's stream error.
    EXPECT_EQ(system->StreamError().Code, 1001);
    EXPECT_EQ(system->StreamError().Text, "Could not play video!");
}
