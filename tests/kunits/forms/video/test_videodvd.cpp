// A DVD played by the play system in the video window: the mouse highlights
// and fires the menu's buttons through the picture's place in the window,
// the chapter, title and time events fill the audio, subtitle and "Jump to"
// menus, the time digits and the progress bar, and the menus' clicks reach
// the disc.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "dvd_fixture.h"
#include "forms/commands/useractions.h"
#include "forms/video/videoform.h"
#include "media/core/controlif.h"
#include "media/core/notify.h"
#include "media/dvd/dvdif.h"
#include "media_fixtures.h"
#include "playback/ksystem.h"
#include "skin/kgui.h"
#include "temphome.h"
#include "tracefile.h"
#include "video/dskitfiltergraph.h"
#include "video/dskitvideowindow.h"
#include "video/dvdevents.h"
#include "video/graphbuilder.h"
#include "video/kdirectshowside.h"
#include "video/videogeometry.h"
#include "videoplay_fixture.h"

using namespace kolvarin;
using enum video::TKRatioMode;
namespace fx = ktest::media;

namespace {

// What the main window would show of the play system, from its properties
// and events.
class RecordingView {
public:
    void Follow(TKSystem& system)
    {
        TKPlayProperties& p = system.Properties();
        connections_.push_back(p.Progress.Observe([this](const TKProgress& progress) {
            ProgressTag = progress.Tag;
            ProgressMax = progress.Max;
        }));
        connections_.push_back(p.Time.Observe([this](const TKTimeShown& t) {
            Seconds = t.Seconds;
            Elapsed = (t.Hours * 60 + t.Minutes) * 60 + t.Seconds;
        }));
        connections_.push_back(p.Menus.Follow([this](const TKMediumMenus& menus) {
            AudioMenus = menus.Audio || menus.LiveStream;
            VideoMenu = menus.Video;
        }));
        connections_.push_back(
            system.Events().Problem.Connect([this](const std::u16string& text) { Balloons.push_back(text); }));
    }
    int ProgressTag = 0, Seconds = -1, Elapsed = -1;
    int64_t ProgressMax = 0;
    bool AudioMenus = true, VideoMenu = false;
    std::vector<std::u16string> Balloons;

private:
    std::vector<TKConnection> connections_;
};

// Holds the graph's event notices back, as a window busy elsewhere would,
// until opened.
class NoticeGate : public QObject {
public:
    NoticeGate() { QCoreApplication::instance()->installEventFilter(this); }
    ~NoticeGate() override { QCoreApplication::instance()->removeEventFilter(this); }
    // Lets the notices through and sends one for those held back.
    void Open()
    {
        open_ = true;
        if (receiver_)
            QCoreApplication::postEvent(receiver_, new media::WindowMessageEvent(message_, wParam_, lParam_));
    }
    bool eventFilter(QObject* to, QEvent* event) override
    {
        if (open_ || event->type() != media::WindowMessageEvent::EventType())
            return false;
        const auto* notice = static_cast<const media::WindowMessageEvent*>(event);
        receiver_ = to;
        message_ = notice->Message();
        wParam_ = notice->WParam();
        lParam_ = notice->LParam();
        return true;
    }

private:
    bool open_ = false;
    QPointer<QObject> receiver_;
    int32_t message_ = 0;
    intptr_t wParam_ = 0, lParam_ = 0;
};

class VideoDvdTest : public ktest::VideoPlayFixture {
protected:
    void SetUp() override
    {
        VideoPlayFixture::SetUp();
        Config->OSD.Enabled = true;
        UseSourceScripts();
        form = &StartSystem(std::make_unique<TfrmVideo>());
        view.Follow(*system);
        PlaySystem = system.get();
    }
    void PlayDisc(const std::filesystem::path& disc = fx::DvdFixture())
    {
        system->Play(Add(disc / "VIDEO_TS" / "VIDEO_TS.IFO"));
        QCoreApplication::processEvents();
    }

    media::IDvdInfo2& Info() { return *side->GraphBuilder().DvdInfo; }
    // Where the navigator reads in its title, in seconds.
    int TitleSeconds()
    {
        media::DVD_PLAYBACK_LOCATION2 where;
        if (media::Failed(Info().GetCurrentLocation(&where)))
            return -1;
        return (where.TimeCode.bHours * 60 + where.TimeCode.bMinutes) * 60 + where.TimeCode.bSeconds;
    }
    uint32_t CurrentButton()
    {
        uint32_t available = 0, current = 0;
        Info().GetCurrentButton(&available, &current);
        return available ? current : 0;
    }
    static bool WaitFor(const std::function<bool()>& done, int ms = 8000) { return VideoPlayer::WaitFor(done, ms); }
    static std::vector<std::u16string> Captions(const QMenu& menu)
    {
        std::vector<std::u16string> captions;
        for (QAction* a : MenuItems(menu))
            captions.push_back(a->text().toStdU16String());
        return captions;
    }
    // Where a pixel of the DVD's picture shows in the display.
    QPoint InDisplay(QPoint pixel)
    {
        const auto renderer = side->Display().GetFilter();
        int32_t left = 0, top = 0, width = 0, height = 0, sl = 0, st = 0, sw = 0, sh = 0;
        renderer.as<media::IVideoWindow>()->GetWindowPosition(&left, &top, &width, &height);
        renderer.as<media::IBasicVideo>()->GetSourcePosition(&sl, &st, &sw, &sh);
        const QPoint window = QPoint(left, top) - side->Display().pos();
        return window + QPoint((pixel.x() - sl) * width / sw, (pixel.y() - st) * height / sh);
    }
    static QPoint Centre(const int (&r)[4]) { return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2}; }
    // The audio and subtitle menus list the fixture's title streams.
    void ExpectTheTitlesStreams()
    {
        EXPECT_EQ(Captions(*form->Menus().Audio1), (std::vector<std::u16string>{u"English", u"German"}));
        ASSERT_TRUE(Checked(*form->Menus().Audio1));
        EXPECT_EQ(Checked(*form->Menus().Audio1)->text(), "English");
        EXPECT_EQ(Captions(*form->Menus().Subtitles1),
                  (std::vector<std::u16string>{u"Show subtitles", u"English", u"French"}));
        ASSERT_EQ(form->Menus().Subtitles1->actions().size(), 4);
        EXPECT_TRUE(form->Menus().Subtitles1->actions()[1]->isSeparator());
        EXPECT_FALSE(MenuItems(*form->Menus().Subtitles1)[0]->isChecked());
    }
    // Stop once the play system has let the disc go.
    media::DVD_DOMAIN Domain()
    {
        media::DVD_DOMAIN domain = media::DVD_DOMAIN_Stop;
        if (side->GraphBuilder().DvdInfo)
            Info().GetCurrentDomain(&domain);
        return domain;
    }
    static QAction* Checked(const QMenu& menu)
    {
        for (QAction* a : MenuItems(menu))
            if (a->isChecked())
                return a;
        return nullptr;
    }

    RecordingView view;
    TfrmVideo* form = nullptr;
};

} // namespace

TEST_F(VideoDvdTest, TheMouseHighlightsAndFiresTheMenusButtonsWhereThePictureShowsThem)
{
    PlayDisc();
    ASSERT_TRUE(SysActive);
    ASSERT_TRUE(side->GraphBuilder().DvdInfo);
    ASSERT_TRUE(WaitFor([&] { return CurrentButton() == 1 && !form->Controller().VideoSize().isEmpty(); }));
    EXPECT_TRUE(form->Menus().Showmenu1->menuAction()->isVisible());
    // Mapping: picture pixels through the scaled, letter-boxed picture and
    // back, with and without digital zoom.
    for (const int zoom : {0, 50}) {
        form->Controller().SetDigitalZoom(zoom);
        for (const QPoint pixel : {QPoint(176, 144), QPoint(120, 100), QPoint(230, 200)}) {
            const auto back = form->VideoDisplay().PicturePixel(InDisplay(pixel));
            ASSERT_TRUE(back) << zoom;
            EXPECT_NEAR(back->x(), pixel.x(), 2) << zoom;
            EXPECT_NEAR(back->y(), pixel.y(), 2) << zoom;
        }
    }
    form->Controller().SetDigitalZoom(0);
    if (InDisplay({0, 0}).y() > 0) {
        EXPECT_FALSE(form->VideoDisplay().PicturePixel({5, InDisplay({0, 0}).y() - 2})) << "above the picture";
    }

    QWidget& display = side->Display();
    QTest::mouseMove(&display, InDisplay(Centre(fx::kDvdButton2)));
    EXPECT_TRUE(WaitFor([&] { return CurrentButton() == 2; }, 2000));
    QTest::mouseMove(&display, InDisplay({5, 5}));
    QTest::mouseRelease(&display, Qt::RightButton, {}, InDisplay(Centre(fx::kDvdButton1)));
    EXPECT_EQ(CurrentButton(), 2u) << "beside the buttons nothing changes; the right button fires nothing";
    // Twice the speed, from the speed menu.
    auto rate = std::make_shared<float>(0.0f);
    form->Controller().FilterGraph()->OnDVDPlaybackRateChange = [rate](float r) { *rate = r; };
    QAction* twice = MenuItems(*form->Menus().Forwardspeed1)[4];
    ASSERT_EQ(twice->text(), "2X");
    twice->trigger();
    EXPECT_TRUE(twice->isChecked());
    EXPECT_TRUE(WaitFor([&] { return *rate == 2.0f; }));

    QTest::mouseMove(&display, InDisplay(Centre(fx::kDvdButton1)));
    QTest::mouseRelease(&display, Qt::LeftButton, {}, InDisplay(Centre(fx::kDvdButton1)));
    ASSERT_TRUE(WaitFor([&] { return form->Controller().DvdState().DvdCurrentTitle == 1; }));
}

TEST_F(VideoDvdTest, ADiscsStartEntersItsTraceAndShowsItsOwnMenuItems)
{
    const ktest::TraceFile trace(dir().path() / "trace.log");
    PlayDisc();
    ASSERT_TRUE(SysActive);
    const std::string text = trace.Text();
    const size_t enter = text.find("TKSystem.Play.Play_DVD - Enter\r\n");
    EXPECT_NE(enter, std::string::npos);
    EXPECT_LT(enter, text.find("TKSystem.Play.Play_DVD - Initialize video engine..."));
    EXPECT_EQ(text.find("Refresh media filter graph types"), std::string::npos) << "a disc has no graph types";
    // The main window's video menu serves the disc's picture; its audio
    // menus are not for a disc. The video window has the disc's items, and
    // the separator under them.
    EXPECT_TRUE(view.VideoMenu);
    EXPECT_FALSE(view.AudioMenus);
    EXPECT_TRUE(form->Menus().Showmenu1->menuAction()->isVisible());
    EXPECT_TRUE(form->Menus().Jumpto1->menuAction()->isVisible());
    EXPECT_TRUE(form->Menus().N8->isVisible());
}

TEST_F(VideoDvdTest, TheDiscsEventsFillTheMenusWhoseClicksReachTheDisc)
{
    // A speed chosen on the last disc does not carry over to this one.
    MenuItems(*form->Menus().Backwardspeed1)[5]->setChecked(true);
    PlayDisc();
    ASSERT_TRUE(SysActive);
    for (QMenu* speeds : {form->Menus().Forwardspeed1, form->Menus().Backwardspeed1}) {
        const std::vector<QAction*> items = MenuItems(*speeds);
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->isChecked(), speeds == form->Menus().Forwardspeed1 && items[i]->text() == "1X")
                << speeds->objectName().toStdString() << " " << items[i]->text().toStdString();
    }
    ASSERT_TRUE(WaitFor([&] { return CurrentButton() == 1; }));
    EXPECT_TRUE(form->Menus().Jumpto1->isEmpty()) << "no chapter has started in the disc's menu";
    ASSERT_EQ(side->GraphBuilder().DvdControl->PlayTitle(1, 0), media::S_OK);

    // The first chapter: the menus of the title's streams and the disc's
    // titles (the window may take the chapter's event late, even after
    // the short title has ended).
    ASSERT_TRUE(WaitFor([&] { return !form->Menus().Jumpto1->isEmpty(); }));
    ExpectTheTitlesStreams();
    ASSERT_EQ(Captions(*form->Menus().Jumpto1), (std::vector<std::u16string>{u"Title 1", u"Title 2"}));
    const QMenu* chapters = form->Menus().Jumpto1->actions()[0]->menu();
    ASSERT_TRUE(chapters);
    EXPECT_EQ(Captions(*chapters), (std::vector<std::u16string>{u"Chapter 1", u"Chapter 2", u"Chapter 3"}));
    EXPECT_TRUE(Checked(*chapters));
    EXPECT_EQ(form->Menus().Jumpto1->actions()[1]->menu(), nullptr) << "one chapter: the title jumps itself";
    form->Menus().popmVideo->aboutToShow();
    EXPECT_TRUE(form->Menus().Jumpto1->isEnabled());
    EXPECT_TRUE(form->Menus().Audio1->isEnabled());

    // German sound and shown subtitles, kept over a jump to the third chapter.
    // The disc's stream events name the language of the stream they choose.
    std::vector<std::pair<int, std::u16string>> audioChanges, subpictureChanges;
    form->Controller().FilterGraph()->OnDVDAudioStreamChange = [&](int stream, int lcid, const std::u16string& name) {
        EXPECT_NE(lcid, 0);
        audioChanges.emplace_back(stream, name);
    };
    form->Controller().FilterGraph()->OnDVDSubpictureStreamChange = [&](int stream, int, const std::u16string& name) {
        subpictureChanges.emplace_back(stream, name);
    };
    MenuItems(*form->Menus().Audio1)[1]->trigger();
    EXPECT_EQ(Checked(*form->Menus().Audio1)->text(), "German");
    EXPECT_EQ(OSDText, u"DVD language 'German'");
    MenuItems(*form->Menus().Subtitles1)[0]->trigger();
    EXPECT_TRUE(MenuItems(*form->Menus().Subtitles1)[0]->isChecked());
    MenuItems(*chapters)[2]->trigger();
    EXPECT_EQ(OSDText, u"Chapter 3, title 1");
    EXPECT_EQ(Checked(*chapters), MenuItems(*chapters)[2]);
    ASSERT_TRUE(WaitFor([&] {
        media::DVD_PLAYBACK_LOCATION2 where;
        return media::Succeeded(Info().GetCurrentLocation(&where)) && where.ChapterNum == 3;
    }));
    EXPECT_TRUE(WaitFor([&] {
        return std::count(audioChanges.begin(), audioChanges.end(), std::pair<int, std::u16string>{1, u"German"}) &&
               std::count(subpictureChanges.begin(), subpictureChanges.end(),
                          std::pair<int, std::u16string>{0, u"English"});
    }));
    uint32_t available = 0, current = 0;
    bool disabled = true;
    Info().GetCurrentAudio(&available, &current);
    EXPECT_EQ(current, 1u);
    Info().GetCurrentSubpicture(&available, &current, &disabled);
    EXPECT_FALSE(disabled);

    // The title menu of the "Show menu" branch, and again from the menu's
    // still, where it waits on its buttons rather than running through.
    auto stills = std::make_shared<std::atomic<int>>(0);
    form->Controller().FilterGraph()->OnDVDStillOn = [stills](bool, int) { ++*stills; };
    form->Menus().Titlemenu1->trigger();
    ASSERT_TRUE(WaitFor([&] { return Domain() == media::DVD_DOMAIN_VideoManagerMenu && *stills > 0; }));
    const int before = *stills;
    form->Menus().Titlemenu1->trigger();
    ASSERT_TRUE(WaitFor([&] { return *stills > before; }));
    EXPECT_FALSE(WaitFor([&] { return Domain() != media::DVD_DOMAIN_VideoManagerMenu; }, 800));
}

TEST_F(VideoDvdTest, TheStreamMenusAreTheTitlesThoughTheWindowTakesItsEventsBackInTheDiscsMenu)
{
    PlayDisc();
    ASSERT_TRUE(WaitFor([&] { return CurrentButton() == 1; }));
    // The window is busy: it takes no event until the one-second title has
    // played and the disc is back in its menu.
    NoticeGate gate;
    ASSERT_EQ(side->GraphBuilder().DvdControl->PlayTitle(2, 0), media::S_OK);
    ASSERT_TRUE(WaitFor([&] {
        media::DVD_PLAYBACK_LOCATION2 where;
        return media::Succeeded(Info().GetCurrentLocation(&where)) && where.TitleNum == 2 &&
               Domain() == media::DVD_DOMAIN_VideoManagerMenu;
    }));
    EXPECT_TRUE(form->Menus().Jumpto1->isEmpty());
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return !form->Menus().Jumpto1->isEmpty(); }));
    ExpectTheTitlesStreams();
    EXPECT_EQ(Checked(*form->Menus().Jumpto1), form->Menus().Jumpto1->actions()[1]);
}

TEST_F(VideoDvdTest, TheProgressBarAndTheTimeJumpsMoveTheDiscWithinItsTitle)
{
    Config->TimeMode = 0;
    PlayDisc(fx::WideDvdFixture());
    ASSERT_TRUE(SysActive);
    ASSERT_TRUE(WaitFor([&] { return system->Seekable(); })) << "the title's length is known";
    EXPECT_EQ(view.ProgressMax, fx::kWideDvdTitle1Seconds * 1000);
    ASSERT_LT(view.Elapsed, 5);
    // The navigator reads little ahead of what shows, so a seek starts from
    // the title that shows.
    ASSERT_TRUE(WaitFor([&] { return view.Elapsed >= 1; }));
    EXPECT_LE(TitleSeconds() - view.Elapsed, 2);

    // The bar let go at 0:20 (its range counts milliseconds): the disc's
    // time says it plays from there, give or take the unit it starts with.
    system->SetPosition(TKBar{view.ProgressMax, 20000});
    ASSERT_TRUE(WaitFor([&] { return view.Elapsed >= 19; }, 3000)) << view.Elapsed;

    // A jump back of five seconds from there, by the key's action.
    Config->JumpInterval = 5000;
    TKSSeekBar& seek = GUI.Main.ProgressSeekBar;
    (seek.Visible ? seek.Max : GUI.Main.ProgressBar.Max) = view.ProgressMax;
    int64_t& value = seek.Visible ? seek.Value : GUI.Main.ProgressBar.Value;
    value = 20000;
    SeekBackward();
    EXPECT_EQ(value, 15000);
    EXPECT_TRUE(WaitFor([&] { return view.Elapsed >= 14 && view.Elapsed <= 17; }, 3000)) << view.Elapsed;
}

TEST_F(VideoDvdTest, AWideTitleShowsInItsOwnShape)
{
    PlayDisc(fx::WideDvdFixture());
    ASSERT_TRUE(SysActive);
    ASSERT_TRUE(WaitFor([&] { return !form->Controller().VideoSize().isEmpty(); }));
    EXPECT_EQ(form->Controller().VideoSize(), QSize(720, 576));
    // The modes that keep the picture's own shape: letter box, and a user
    // ratio without values.
    for (const uint8_t mode : {uint8_t(rmLetterbox), uint8_t(rmUserdef)}) {
        Config->Ratio.User.X = Config->Ratio.User.Y = 0;
        form->Controller().SetRatio(mode);
        int32_t left = 0, top = 0, width = 0, height = 1;
        side->Display().GetFilter().as<media::IVideoWindow>()->GetWindowPosition(&left, &top, &width, &height);
        EXPECT_NEAR(double(width) / height, 16.0 / 9, 0.02) << int(mode);
    }
    // The disc's 4:3 menu, of the same size: its pictures say their own shape.
    form->Controller().SetRatio(rmLetterbox);
    ASSERT_EQ(side->GraphBuilder().DvdControl->ShowMenu(media::DVD_MENU_Title, 0), media::S_OK);
    EXPECT_TRUE(WaitFor([&] {
        const QSize shape = form->Controller().PictureShape();
        return Domain() == media::DVD_DOMAIN_VideoManagerMenu && shape.height() > 0 &&
               std::abs(double(shape.width()) / shape.height() - 4.0 / 3) < 0.02;
    }));
    EXPECT_EQ(form->Controller().VideoSize(), QSize(720, 576));
}

// A disc whose own navigation breaks the disc library's machine, in a
// title it runs into by itself or in one the user's click on a menu button
// starts: the window reports the disc, and the play mode goes on to the
// next entry.
TEST_F(VideoDvdTest, ADiscWhoseNavigationBreaksIsReportedAndTheNextEntryPlays)
{
    Config->Notifications.ShowBalloonOnProblems = true;
    Config->PlayMode.Enabled = true;
    Config->PlayMode.Mode = 3; // next until the end
    const struct {
        const char* name;
        bool click; // on the menu's second button
    } cases[] = {{"breaks-while-playing", false}, {"breaks-at-a-click", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto disc = fx::DvdCopy(c.name);
        if (c.click) {
            fx::PatchDvdCommand(disc, fx::DvdCommandAt::Title2Pre, fx::DvdJumpToTitle(1));
        } else {
            fx::PatchDvdCommand(disc, fx::DvdCommandAt::FirstPlay, fx::DvdJumpToTitle(2));
            fx::PatchDvdCommand(disc, fx::DvdCommandAt::Title2Post, fx::DvdJumpToTitle(1));
        }
        view.Balloons.clear();
        PlayDisc(disc);
        const int next = Add(fx::Mp4Fixture());
        ASSERT_TRUE(SysActive);
        if (c.click) {
            ASSERT_TRUE(WaitFor([&] { return CurrentButton() == 1 && !form->Controller().VideoSize().isEmpty(); }));
            QWidget& display = side->Display();
            QTest::mouseMove(&display, InDisplay(Centre(fx::kDvdButton2)));
            QTest::mouseRelease(&display, Qt::LeftButton, {}, InDisplay(Centre(fx::kDvdButton2)));
        }
        ASSERT_TRUE(WaitFor([&] { return SysActive && PlaylistPlayingIndex() == next; }, 15000));
        EXPECT_EQ(system->SystemType(), TSystemType::DirectXVideo);
        ASSERT_EQ(view.Balloons.size(), 1u);
        EXPECT_EQ(view.Balloons[0], u"DVD \"VIDEO_TS.IFO\" could not be played!");
        system->Stop(true);
    }
}

// A disc whose machine broke is not opened again: a play mode that repeats
// it reports it once more, at its start, and stops rather than breaking a
// new machine (each keeps its files and memory) over and over.
TEST_F(VideoDvdTest, ADiscWhoseNavigationBrokeIsRefusedWhenThePlayModeRepeatsIt)
{
    Config->Notifications.ShowBalloonOnProblems = true;
    Config->PlayMode.Enabled = true;
    Config->PlayMode.Mode = 1; // repeat the entry
    const auto disc = fx::DvdCopy("breaks-on-repeat");
    fx::PatchDvdCommand(disc, fx::DvdCommandAt::FirstPlay, fx::DvdJumpToTitle(2));
    fx::PatchDvdCommand(disc, fx::DvdCommandAt::Title2Post, fx::DvdJumpToTitle(2));
    PlayDisc(disc);
    ASSERT_TRUE(SysActive);
    ASSERT_TRUE(WaitFor([&] { return view.Balloons.size() == 2 && !SysActive; }, 15000));
    EXPECT_FALSE(WaitFor([&] { return SysActive || view.Balloons.size() > 2; }, 3000));
}
