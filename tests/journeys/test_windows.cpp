// The player's windows under a window manager: one taskbar entry that
// minimises and restores them together, the wheel over the playlist, and the
// dialogs coming back and going away as a user expects.
#include <thread>

#include <signal.h>

#include <QImage>

#include "journey.h"
#include "media_fixtures.h"

namespace ktest {
namespace {

using namespace std::chrono_literals;

class WindowsJourney : public Journey {
protected:
    // Starts with the three skinned windows showing; false on a failure.
    bool StartShowing(std::vector<std::string> args = {})
    {
        if (!Start(std::move(args)))
            return false;
        main_ = Main().Id;
        const auto playlist = X().WaitForWindow(kPlaylistTitle);
        const auto controls = X().WaitForWindow(kMediaControlsTitle);
        if (!playlist || !controls)
            return false;
        playlist_ = playlist->Id;
        controls_ = controls->Id;
        return true;
    }

    // The player's windows the window manager lists, by id.
    std::optional<TXWindowInfo> Info(XWindow window)
    {
        for (const TXWindowInfo& w : X().Windows())
            if (w.Id == window)
                return w;
        return std::nullopt;
    }

    // Waits until each window is minimised (or each shows, not minimised).
    ::testing::AssertionResult AllMinimised(const std::vector<XWindow>& windows, bool minimised)
    {
        if (WaitUntil(
                [&] {
                    for (XWindow window : windows) {
                        const auto info = Info(window);
                        if (!info || info->Minimised != minimised || info->Viewable == minimised)
                            return false;
                    }
                    return true;
                },
                5s))
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure();
        for (XWindow window : windows)
            if (const auto info = Info(window))
                failure << "\n" << info->Title << ": minimised " << info->Minimised << ", viewable " << info->Viewable;
        return failure;
    }

    std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        for (const TXWindowInfo& w : X().Windows())
            if (!w.SkipsTaskbar || !w.SkipsPager)
                entries.push_back(w.Title + (w.SkipsTaskbar ? " (in the pager)" : ""));
        return entries;
    }

    // Chooses the main menu's item reached with that many key steps
    // ("Down" from the top, "Up" from the bottom).
    void MainMenu(const std::string& key, int steps)
    {
        const kolvarin::TKSMain& skin = BuiltinSkin().Main;
        ASSERT_TRUE(OpenMenu(main_, skin.CaptionBar.FormPos.X + 8,
                             skin.CaptionBar.FormPos.Y + skin.CaptionBar.Size.Height / 2));
        for (int i = 0; i < steps; ++i)
            X().Press(key);
        X().Press("Return");
    }

    // A part of a window as the screen shows it, kept for a person to look at.
    QImage Part(XWindow window, QRect part, const std::string& label)
    {
        const TXRect at = X().Geometry(window);
        return QImage(QString::fromStdString(Shot(label).string())).copy(part.translated(at.X, at.Y));
    }

    // Whether the window's skinned caption shows its active picture (true),
    // its inactive one (false), or neither (nothing: not painted yet). The
    // playlist's caption stands centred in its window.
    std::optional<bool> CaptionLit(XWindow window, bool playlist)
    {
        const kolvarin::TKGUI& skin = BuiltinSkinPictures();
        const kolvarin::TKSCaptionBar& bar = playlist ? skin.Playlist.CaptionBar : skin.Main.CaptionBar;
        const int x = playlist ? (X().Geometry(window).Width - bar.Size.Width) / 2 : bar.FormPos.X;
        const int shown = ShownPicture(window, x, bar.FormPos.Y, bar.Bitmaps);
        return shown < 0 ? std::nullopt : std::optional<bool>(shown == 1);
    }

    // Pauses what plays, jumps forward and sees the time display change.
    void SeekWhilePaused();
    // Starts with sixty tracks, the first playing; it lasts longer than a
    // journey, so no other entry starts by itself.
    bool StartWithSixtyTracks()
    {
        std::vector<std::string> names;
        for (int i = 0; i < 60; ++i)
            names.push_back("Track" + std::to_string(100 + i));
        // Until the first entry's start has ended: its end shows the
        // playing entry, which would undo a scroll made before it.
        return StartShowing(Arguments(MakeTracks(names, 30))) && WaitForLog("TKSystem.Play - Play stream ok");
    }
    // Double-clicks the first row the playlist shows; the log line of the
    // play that started (empty when none but the first entry's did).
    std::string PlayedFromFirstRow();

    bool Gone(const std::string& title)
    {
        return WaitUntil([&] {
            const auto window = X().Find(title);
            return !window || !window->Viewable;
        });
    }

    XWindow main_ = 0;
    XWindow playlist_ = 0;
    XWindow controls_ = 0;
};

TEST_F(WindowsJourney, OneTaskbarEntryMinimisesAndRestoresEveryWindow)
{
    ASSERT_TRUE(StartShowing(Arguments(MakeTracks({"Amber", "Cobalt"}, 60))));
    ASSERT_TRUE(OpenConfiguration());
    const XWindow config = X().Find("Configuration")->Id;
    // The panel lists the main window alone; the others stay out of the
    // taskbar and the pager.
    ASSERT_TRUE(WaitUntil([&] { return Entries().size() == 1; }, 5s));
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_TRUE(Entries()[0].starts_with(kMainTitle)) << Entries()[0];
    Shot("four windows");

    // A click on the entry of the active window minimises it: all go.
    ASSERT_TRUE(X().Activate(main_));
    X().Minimise(main_);
    EXPECT_TRUE(AllMinimised({main_, playlist_, controls_, config}, true));
    // A click on the entry again brings them all back.
    ASSERT_TRUE(X().Activate(main_));
    EXPECT_TRUE(AllMinimised({main_, playlist_, controls_, config}, false));
    // The main menu's "Minimize" and the window manager's restore, too; the
    // menu's "Restore" is greyed again and "Minimize" works once more. The
    // configuration window covers the main one, and how the window manager
    // stacks windows coming back together is its own: the user brings the
    // main one up before reaching its caption.
    ASSERT_TRUE(X().Activate(main_));
    MainMenu("Up", 2); // "Close", then "Minimize"
    EXPECT_TRUE(AllMinimised({main_, playlist_, controls_, config}, true));
    ASSERT_TRUE(X().Activate(main_));
    EXPECT_TRUE(AllMinimised({main_, playlist_, controls_, config}, false));
    EXPECT_EQ(Entries().size(), 1u);
}

// The title the window manager shows is the status title alone, without
// the application's name appended by the toolkit.
TEST_F(WindowsJourney, TheMainWindowsTitleIsTheStatusTitleAlone)
{
    ASSERT_TRUE(StartShowing());
    std::string title;
    EXPECT_TRUE(WaitUntil([&] { return (title = X().Title(main_)) == "Kolvarin - Ready"; }, 5s)) << title;
    EXPECT_EQ(Info(playlist_)->Title, kPlaylistTitle);
}

TEST_F(WindowsJourney, TheTrayModeHidesTheOneEntry)
{
    kolvarin::TKConfig config = StoredConfig();
    config.ShowKolvarinIn = 1; // the tray icon alone
    StoreConfig(config);
    ASSERT_TRUE(StartShowing());
    EXPECT_TRUE(WaitUntil([&] { return Entries().empty(); }, 5s));
    for (const std::string& entry : Entries())
        ADD_FAILURE() << "an entry: " << entry;
}

// The index the double click on the first row shown plays.
std::string WindowsJourney::PlayedFromFirstRow()
{
    const kolvarin::TKSPlaylist& skin = BuiltinSkin().Playlist;
    const int firstRow = skin.ResizeForm.Edges[kolvarin::eTop].Height + skin.PlaylistEditor.Borders.Top + 5;
    std::string played;
    // A loaded machine may deliver the two clicks too far apart for a double
    // click: then it is tried again.
    for (int attempt = 0; attempt < 3 && played.empty(); ++attempt) {
        std::this_thread::sleep_for(300ms);
        X().DoubleClick(playlist_, X().Geometry(playlist_).Width / 3, firstRow);
        WaitUntil(
            [&] {
                for (const std::string& line : Log())
                    if (line.find("TKSystem.Play - Enter with Index=") != std::string::npos &&
                        line.find("Index=\"0\"") == std::string::npos)
                        played = line;
                return !played.empty();
            },
            5s);
    }
    return played;
}

TEST_F(WindowsJourney, OneWheelNotchOverThePlaylistScrollsTenRows)
{
    ASSERT_TRUE(StartWithSixtyTracks());
    ASSERT_TRUE(X().Activate(playlist_));
    const TXRect area = X().Geometry(playlist_);
    X().Wheel(playlist_, area.Width / 2, area.Height / 2, -1);
    const std::string played = PlayedFromFirstRow();
    EXPECT_NE(played.find("Index=\"10\""), std::string::npos) << played;
    Shot("scrolled");
}

// The desktop sends the wheel to the window under the mouse, active or not:
// over the playlist while the main window is active it scrolls the list and
// leaves the volume alone.
TEST_F(WindowsJourney, TheWheelOverThePlaylistWhileTheMainWindowIsActiveOnlyScrollsIt)
{
    ASSERT_TRUE(StartWithSixtyTracks());
    ASSERT_TRUE(X().Activate(main_));
    const TXRect area = X().Geometry(playlist_);
    X().Wheel(playlist_, area.Width / 2, area.Height / 2, -1);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(X().Title(main_).find("Volume"), std::string::npos) << X().Title(main_);
    const std::string played = PlayedFromFirstRow();
    EXPECT_NE(played.find("Index=\"10\""), std::string::npos) << played;
    ASSERT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredConfig().Volume, 5000) << "the volume stayed at 50 %";
}

TEST_F(WindowsJourney, TheConfigurationComesBackAfterMinimiseAndClose)
{
    ASSERT_TRUE(StartShowing());
    auto dialog = OpenConfiguration();
    ASSERT_TRUE(dialog);
    // Minimised by the window manager, then chosen again from the menu.
    X().Minimise(dialog->Id);
    ASSERT_TRUE(WaitUntil([&] { return !X().Viewable(dialog->Id); }));
    dialog = OpenConfiguration();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(Info(dialog->Id)->Minimised);
    // Closed by the window manager, then chosen again.
    X().Close(dialog->Id);
    ASSERT_TRUE(Gone("Configuration"));
    dialog = OpenConfiguration();
    ASSERT_TRUE(dialog);
    Shot("reopened");
    // Esc closes it.
    X().Press("Escape");
    EXPECT_TRUE(Gone("Configuration"));
}

TEST_F(WindowsJourney, TheAboutWindowComesCentredOnTheMainWindowAndEscClosesIt)
{
    ASSERT_TRUE(StartShowing());
    MainMenu("Down", 1); // "About"
    const auto about = X().WaitForWindow("About");
    ASSERT_TRUE(about);
    ASSERT_TRUE(X().Activate(about->Id));
    Shot("about");
    const TXRect shown = X().Geometry(about->Id);
    const TXRect main = X().Geometry(main_);
    // Centred on the main window, as far as the screen allows.
    const int x = std::clamp(main.X + main.Width / 2 - shown.Width / 2, 0, 1280 - shown.Width);
    const int y = std::clamp(main.Y + main.Height / 2 - shown.Height / 2, 0, 800 - shown.Height);
    EXPECT_NEAR(shown.X, x, 2);
    EXPECT_NEAR(shown.Y, y, 2);
    X().Press("Escape");
    EXPECT_TRUE(Gone("About"));
}

// A press on a window's caption bar lights its caption and dims the others';
// the configuration dialog coming to the front dims them all.
TEST_F(WindowsJourney, TheActiveCaptionFollowsTheWindowPressed)
{
    ASSERT_TRUE(StartShowing());
    const kolvarin::TKSCaptionBar& mainBar = BuiltinSkin().Main.CaptionBar;
    const int playlistCaptionY = BuiltinSkin().Playlist.CaptionBar.Size.Height / 2;
    // Each caption shows its active picture or its inactive one; what the
    // screen shows is waited for, as a slow machine paints late.
    const auto captions = [&](bool mainLit, bool playlistLit, const char* when) {
        const bool shown = WaitUntil(
            [&] { return CaptionLit(main_, false) == mainLit && CaptionLit(playlist_, true) == playlistLit; }, 5s);
        Shot(when);
        return shown ? ::testing::AssertionSuccess()
                     : ::testing::AssertionFailure() << when << ": main lit " << CaptionLit(main_, false).value_or(-1)
                                                     << ", playlist lit " << CaptionLit(playlist_, true).value_or(-1);
    };
    // A press on the main caption's left end, clear of its buttons.
    X().Click(main_, mainBar.FormPos.X + 30, mainBar.FormPos.Y + mainBar.Size.Height / 2);
    EXPECT_TRUE(captions(true, false, "main pressed"));
    X().Click(playlist_, 20, playlistCaptionY);
    EXPECT_TRUE(captions(false, true, "playlist pressed"));

    const auto dialog = OpenConfiguration();
    ASSERT_TRUE(dialog);
    // Below the two captions, which stay in sight.
    const TXRect playlistAt = X().Geometry(playlist_);
    X().Move(dialog->Id, 0, playlistAt.Y + 2 * playlistCaptionY + 10);
    ASSERT_TRUE(WaitUntil([&] { return X().Geometry(dialog->Id).Y > playlistAt.Y + 2 * playlistCaptionY; }));
    EXPECT_TRUE(captions(false, false, "configuration"));
}

// A window dragged and let go while the program is busy: the user's next
// press, on another window, goes to that window, which it moves.
TEST_F(WindowsJourney, APressRightAfterADragGoesToTheWindowPressed)
{
    ASSERT_TRUE(StartShowing());
    const TXRect m = X().Geometry(main_), p = X().Geometry(playlist_);
    const kolvarin::TKSCaptionBar& mainBar = BuiltinSkin().Main.CaptionBar;
    const int playlistCaptionY = BuiltinSkin().Playlist.CaptionBar.Size.Height / 2;
    // The playlist away from the main window, let go while the program
    // cannot run; the main window is dragged before it runs again.
    X().Drag(playlist_, 20, playlistCaptionY, 320, playlistCaptionY + 100, [&] { ASSERT_EQ(kill(Pid(), SIGSTOP), 0); });
    const int fromX = mainBar.FormPos.X + 30, fromY = mainBar.FormPos.Y + mainBar.Size.Height / 2;
    X().Drag(main_, fromX, fromY, fromX + 40, fromY + 30);
    ASSERT_EQ(kill(Pid(), SIGCONT), 0);
    TXRect main, playlist;
    EXPECT_TRUE(WaitUntil([&] {
        main = X().Geometry(main_);
        playlist = X().Geometry(playlist_);
        return main.X == m.X + 40 && main.Y == m.Y + 30 && playlist.X == p.X + 300 && playlist.Y == p.Y + 100;
    })) << "main at "
        << main.X - m.X << "," << main.Y - m.Y << ", the playlist at " << playlist.X - p.X << "," << playlist.Y - p.Y
        << " from where they were";
    Shot("moved");
}

// A jump while paused shows the new time at once, not when playing goes on:
// a sound file and a video.
TEST_F(WindowsJourney, ASeekWhilePausedShowsTheNewTime)
{
    ASSERT_TRUE(StartShowing(Arguments(MakeTracks({"Amber"}, 60))));
    SeekWhilePaused();
}

TEST_F(WindowsJourney, ASeekWhilePausedShowsTheNewTimeOfAVideo)
{
    ASSERT_TRUE(StartShowing({media::TimedClip("paused.mp4", 30, 160, 120, 25).string()}));
    ASSERT_TRUE(X().WaitForWindow("Video"));
    SeekWhilePaused();
}

void WindowsJourney::SeekWhilePaused()
{
    // The audio file's start ends once its file is open, the video's in the Play call.
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& line : Log())
            if (line.ends_with("TKSystem.Play - Play stream ok") ||
                line.ends_with("TKSystem.Play.Play_DirectX - Leave"))
                return true;
        return false;
    }));
    ASSERT_TRUE(X().Activate(main_));
    X().Press("space");
    ASSERT_TRUE(WaitForLog("TKSystem.Pause - Enter"));
    std::this_thread::sleep_for(500ms);
    const kolvarin::TKSTime& time = BuiltinSkin().Main.Time;
    const QRect digits(time.FormPos.X, time.FormPos.Y, 9 * (time.Chars[kolvarin::tcSpace].Width + time.FormBorder),
                       time.Chars[kolvarin::tcSpace].Height);
    // Each jump shows a time of its own: the place it jumped to.
    QImage shown = Part(main_, digits, "paused");
    ASSERT_FALSE(shown.isNull());
    for (const char* jump : {"jumped", "jumped again"}) {
        const QImage before = shown;
        X().Press("Right");
        EXPECT_TRUE(WaitUntil([&] { return (shown = Part(main_, digits, jump)) != before; }, 3s)) << jump;
    }
}

} // namespace
} // namespace ktest
