// The main window's video menu and the full-screen bar reach the video
// window and the user actions.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include "app/kforms.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "forms/allwindows/appstates.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "forms/mediacontrols/mediacontrolsform.h"
#include "forms/playlist/playlistform.h"
#include "forms/video/videoform.h"
#include "forms/video/videomenus.h"
#include "skin/windowevents.h"
#include "video/videogeometry.h"

namespace kolvarin {
namespace {

class WindowHooksTest : public ::testing::Test {
protected:
    WindowHooksTest() : main(Created(forms, config).Main()), video(forms.Video()) {}
    ~WindowHooksTest() override
    {
        forms.DestroyAll();
        Config = nullptr;
    }
    static TKForms& Created(TKForms& windows, TKConfig& settings)
    {
        Config = &settings;
        settings.SetDefaults();
        windows.CreateSkinnedWindows();
        return windows;
    }

    TKConfig config;
    TKForms forms;
    TfrmMain& main;
    TfrmVideo& video;
};

// The main menu's Video items are the video window's: one action each, in
// both menus, so what the video window ticks the main menu shows.
TEST_F(WindowHooksTest, TheMainVideoItemsAreTheVideoWindowsItemsOfTheSameMeaning)
{
    const std::vector<QAction*> ratios = MenuItems(*main.Submenu("Ratio1"));
    ASSERT_EQ(ratios.size(), video.Menus().RatioItems.size());
    for (QAction* item : ratios) {
        const int mode = ItemTag(item);
        ASSERT_GE(mode, 0);
        EXPECT_EQ(item, video.Menus().RatioItems[static_cast<size_t>(mode)]) << item->text().toStdString();
        item->trigger();
        EXPECT_EQ(Config->Ratio.Mode, mode) << item->text().toStdString();
        // Without a video the command ticks nothing.
        EXPECT_FALSE(item->isChecked()) << item->text().toStdString();
    }
    const std::pair<const char*, QAction*> modes[] = {
        {"Fullscreen1", video.Menus().Fullscreen1},
        {"Desktop1", video.Menus().Desktopmode1},
        {"Window1", video.Menus().Windowmode1},
    };
    const std::vector<QAction*> mainModes = MenuItems(*main.Submenu("Mode1"));
    ASSERT_EQ(mainModes.size(), std::size(modes));
    for (size_t i = 0; i < mainModes.size(); ++i) {
        EXPECT_EQ(mainModes[i], modes[i].second) << modes[i].first;
        EXPECT_EQ(FindNamed(main, QString::fromLatin1(modes[i].first)), modes[i].second) << modes[i].first;
    }
    EXPECT_EQ(FindNamed(video, QStringLiteral("Desktopmode1")), video.Menus().Desktopmode1);
    // Without a video the full-screen command refuses and ticks nothing.
    video.Menus().Windowmode1->setChecked(true);
    mainModes[0]->trigger();
    EXPECT_FALSE(mainModes[0]->isChecked());
    EXPECT_TRUE(mainModes[2]->isChecked());
}

// One item per monitor, which both monitor menus show.
TEST_F(WindowHooksTest, BothMonitorMenusShowOneItemPerMonitor)
{
    video.RefreshOutputMonitors();
    QMenu& mainMonitors = *main.Submenu("MonitorOutput1");
    const std::vector<QAction*> mains = MenuItems(mainMonitors), videos = MenuItems(*video.Menus().MonitorOutput1);
    ASSERT_EQ(mains.size(), size_t(QGuiApplication::screens().size()));
    ASSERT_EQ(mains.size(), videos.size());
    for (size_t i = 0; i < mains.size(); ++i) {
        EXPECT_EQ(mains[i], videos[i]);
        EXPECT_EQ(ItemTag(mains[i]), int(i));
    }
    config.VideoFSForceDisplay = -1;
    mains.back()->trigger();
    EXPECT_EQ(config.VideoFSForceDisplay, int(mains.size()) - 1);
    video.RefreshOutputMonitors();
    EXPECT_EQ(MenuItems(mainMonitors).size(), mains.size()) << "filled afresh, not appended";
}

// The main menu ticks the playlist and media-controls windows as they show
// and hide, and the media controls' caption opens it.
TEST_F(WindowHooksTest, TheMainMenuFollowsTheDockedWindows)
{
    AppInitialized = true;
    const std::pair<QWidget*, QAction*> windows[] = {{&forms.Playlist(), Action(TKCommand::TogglePlaylistWindow)},
                                                     {&forms.MediaControls(), Action(TKCommand::ToggleMediaControls)}};
    for (const auto& [window, item] : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        EXPECT_TRUE(item->isChecked());
        window->hide();
        EXPECT_FALSE(item->isChecked());
    }
    AppInitialized = false;
    QWidget& caption = NamedPart<TKImage>(forms.MediaControls(), "imgCaptionbar");
    QContextMenuEvent onCaption(QContextMenuEvent::Mouse, QPoint(5, 5), caption.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&caption, &onCaption);
    EXPECT_TRUE(main.MainMenu()->isVisible());
    main.MainMenu()->hide();
}

TEST_F(WindowHooksTest, TheHooksOutliveTheirWindowsHarmlessly)
{
    // Shutdown destroys the windows while the hooks stay installed.
    forms.DestroyAll();
    TKUserActionHooks& actions = UserActionHooks();
    EXPECT_FALSE(actions.PlaylistActive());
    actions.ScrollPlaylist(10);
    actions.ScrollPlaylistTo(3);
    // The commands of windows that are gone do nothing.
    for (const TKCommandCall call : {TKCommandCall{TKCommand::Sort, 1},
                                     {TKCommand::Screenshot, 0},
                                     {TKCommand::DigitalZoom, 25},
                                     {TKCommand::FindItem},
                                     {TKCommand::AddFiles},
                                     {TKCommand::ToggleMainWindow},
                                     {TKCommand::NextAudioStream},
                                     {TKCommand::Configuration},
                                     {TKCommand::About},
                                     {TKCommand::News},
                                     {TKCommand::DefaultPreset}})
        RunCommand(call.Command, call.Argument);
    // Nor do the events the windows heard.
    emit WindowEvents().ConfigurationApplied(TConfigArea::StatusBar);
    emit WindowEvents().LanguageApplied();
    PlaylistHooks().RefreshPlaylist.Emit();
}

} // namespace
} // namespace kolvarin
