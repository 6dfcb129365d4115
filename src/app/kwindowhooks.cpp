#include "kforms.h"

#include <QAction>
#include <QMenu>
#include <string_view>

#include "core/playlist/kplaylistprocs.h"
#include "dialogs/aboutform.h"
#include "dialogs/configform.h"
#include "dialogs/newsform.h"
#include "forms/allwindows/appstates.h"
#include "forms/commands/commands.h"
#include "forms/commands/mprisadapter.h"
#include "forms/commands/useractions.h"
#include "forms/main/debugmenu.h"
#include "forms/main/mainform.h"
#include "forms/mediacontrols/mediacontrolsform.h"
#include "forms/nowplaying/nowplayingform.h"
#include "forms/playlist/playlistform.h"
#include "forms/playlistdialogs/adddiscform.h"
#include "forms/playlistdialogs/addurlform.h"
#include "forms/playlistdialogs/edititemform.h"
#include "forms/playlistdialogs/searchform.h"
#include "forms/video/fullscreencontrol.h"
#include "forms/video/videoform.h"
#include "shell/windows.h"
#include "skin/windowevents.h"

namespace kolvarin {

void TKForms::InstallDialogHooks()
{
    if (auto* about = static_cast<TfrmAbout*>(forms_[frmAbout].get()))
        Commands().Handle(TKCommand::About, about, [about, main = QPointer<TfrmMain>(&Main())](int) {
            if (main)
                about->ShowOn(main);
        });
    if (auto* news = static_cast<TfrmNews*>(forms_[frmNews].get()))
        Commands().Handle(TKCommand::News, news, [news](int) { news->ShowNews(true); });
    Playlist().Dialogs = {
        static_cast<TfrmSearch*>(forms_[frmSearch].get()), static_cast<TfrmAddURL*>(forms_[frmAddURL].get()),
        static_cast<TfrmAddDVDVCD*>(forms_[frmAddDVDVCD].get()), static_cast<TfrmEditItem*>(forms_[frmEditItem].get())};
}

void TKForms::ConnectPlaySystem(TKSystem& system)
{
    Main().FollowPlaySystem(system);
    Playlist().FollowPlaySystem(system);
    mpris_->Follow(system);
    NowPlaying().Follow(system);
}

void TKForms::InstallHooks()
{
    TfrmMain& main = Main();
    TfrmVideo& video = Video();
    TfrmPlaylist& playlist = Playlist();
    // The main window carries the program's one taskbar entry; the tray mode
    // shows or hides it.
    shell::CarryTaskbarEntry(&main);
    // The video window fills the main menu's monitor menu with its own.
    video.SetMainMonitorMenu(main.Submenu("MonitorOutput1"));
    // The configuration command (menu item and button) builds the dialog on
    // first use.
    Commands().Handle(TKCommand::Configuration, &main, [this](int) { ConfigDialog().ShowOn(nullptr); });
    // The main menu's Debug submenu; its menu owns it.
    new TKDebugMenu(*main.Submenu("Debug1"));
    // The cursor follows the setting from the start, not only after an Apply.
    video.ApplyCursorHiding();
    // The main menu's check marks follow the windows; the media controls'
    // caption opens the main menu.
    playlist.OnShowHide =
        While(main, [](TfrmMain&, bool visible) { Action(TKCommand::TogglePlaylistWindow)->setChecked(visible); });
    TfrmMediaControls& controls = MediaControls();
    controls.OnShowHide =
        While(main, [](TfrmMain&, bool visible) { Action(TKCommand::ToggleMediaControls)->setChecked(visible); });
    controls.OpenOnCaption(main.MainMenu());
    TfrmNowPlaying& nowPlaying = NowPlaying();
    nowPlaying.OnShowHide =
        While(main, [](TfrmMain&, bool visible) { Action(TKCommand::ToggleNowPlaying)->setChecked(visible); });
    nowPlaying.OpenOnCaption(main.MainMenu());
    video.SetFullscreenBar(&FullscreenBar());
    playlistRefresh_ = PlaylistHooks().RefreshPlaylist.Connect([] { emit WindowEvents().PlaylistChanged(); });
    playlistStatus_ = PlaylistHooks().ShowStatus.Connect(
        While(main, [](TfrmMain& m, const std::u16string& text) { m.SetStatusText(text); }));

    SetActionView(&main);
    mpris_ = std::make_unique<TKMprisAdapter>();
    TKUserActionHooks& actions = UserActionHooks();
    actions.PlaylistActive = While(playlist, [](TfrmPlaylist& p) { return p.TakesWheel(); });
    actions.ScrollPlaylist = While(playlist, [](TfrmPlaylist& p, int rows) {
        if (rows > 0)
            p.ScrollDown();
        else if (rows < 0)
            p.ScrollUp();
    });
    actions.ScrollPlaylistTo = While(playlist, [](TfrmPlaylist& p, int index) { p.ScrollToIndex(index); });
}

} // namespace kolvarin
