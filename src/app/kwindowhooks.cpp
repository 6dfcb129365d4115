#include "kforms.h"

#include <QAction>
#include <QMenu>
#include <string_view>

#include "core/playlist/kplaylistprocs.h"
#include "dialogs/aboutform.h"
#include "dialogs/configform.h"
#include "dialogs/newsform.h"
#include "dialogs/windowevents.h"
#include "forms/adddiscform.h"
#include "forms/addurlform.h"
#include "forms/appstates.h"
#include "forms/debugmenu.h"
#include "forms/edititemform.h"
#include "forms/fullscreencontrol.h"
#include "forms/mainform.h"
#include "forms/mediacontrolsform.h"
#include "forms/playlistform.h"
#include "forms/searchform.h"
#include "forms/useractions.h"
#include "forms/videoform.h"
#include "forms/videomenus.h"
#include "playback/ksystem.h"
#include "shell/windows.h"

namespace kolvarin {

namespace {

// The main window's video menu shows the video window's commands: each
// display-mode item the command of its name, each ratio item the command of
// the same stored mode (their tags), never the one at the same place.
void ConnectVideoMenu(TfrmMain& main, TfrmVideo& video)
{
    TKVideoPopupMenu& menu = video.Menu;
    ShowCommand(main.Fullscreen1, menu.Fullscreen1);
    ShowCommand(main.Desktop1, menu.Desktopmode1);
    ShowCommand(main.Window1, menu.Windowmode1);
    for (QAction* item : MenuItems(*main.Ratio1))
        for (QAction* command : MenuItems(*menu.Ratio1))
            if (ItemTag(command) == ItemTag(item))
                ShowCommand(item, command);
    video.MainMonitorOutput = main.MonitorOutput1;
}

} // namespace

void TKForms::InstallDialogHooks()
{
    TfrmMain& main = Main();
    auto& about = static_cast<TfrmAbout&>(*forms_[frmAbout]);
    TfrmNews& news = *News();
    QObject::connect(main.AboutKolvarin1, &QAction::triggered, &about, [&about, &main] { about.ShowOn(&main); });
    QObject::connect(main.News1, &QAction::triggered, &news, [&news] { news.ShowNews(true); });
    Playlist().Dialogs = {
        static_cast<TfrmSearch*>(forms_[frmSearch].get()), static_cast<TfrmAddURL*>(forms_[frmAddURL].get()),
        static_cast<TfrmAddDVDVCD*>(forms_[frmAddDVDVCD].get()), static_cast<TfrmEditItem*>(forms_[frmEditItem].get())};
}

void TKForms::InstallHooks()
{
    TfrmMain& main = Main();
    TfrmVideo& video = Video();
    TfrmPlaylist& playlist = Playlist();
    ConnectVideoMenu(main, video);
    // The main window carries the program's one taskbar entry; the tray mode
    // shows or hides it.
    shell::CarryTaskbarEntry(&main);
    FullscreenBar().OnClose = While(video, [](TfrmVideo& v) { v.Windowmode1Click(); });
    // The configuration item (and the button that triggers it) builds the
    // dialog on first use.
    QObject::connect(main.Configuration1, &QAction::triggered, &main, [this] { ConfigDialog().ShowOn(nullptr); });
    // The main menu's Debug submenu; its menu owns it.
    new TKDebugMenu(*main.Debug1);
    // The cursor follows the setting from the start, not only after an Apply.
    video.ApplyCursorHiding();
    // The playlist menu's add items run the main window's add actions.
    playlist.OnAddFiles = While(main, [](TfrmMain& m) { m.AddFromPlaylistExecute(); });
    playlist.OnAddDirectory = While(main, [](TfrmMain& m) { m.AddDirExecute(); });
    // The main menu's check marks follow the windows; the media controls'
    // caption opens the main menu.
    playlist.OnShowHide = While(main, [](TfrmMain& m, bool visible) { m.Playlistwindow1->setChecked(visible); });
    TfrmMediaControls& controls = MediaControls();
    controls.OnShowHide = While(main, [](TfrmMain& m, bool visible) { m.Mediacontrols1->setChecked(visible); });
    QObject::connect(
        controls.imgCaptionbar, &QWidget::customContextMenuRequested, &main,
        [&main, caption = controls.imgCaptionbar](QPoint at) { main.popmMain->popup(caption->mapToGlobal(at)); });
    video.FullscreenBar = &FullscreenBar();
    PlaylistHooks().RefreshPlaylist = [] { emit WindowEvents().PlaylistChanged(); };
    // The next entry may be open already, for a join without a gap.
    QObject::connect(&WindowEvents(), &TKWindowEvents::SettingChanged, &main, [](const char* control, int) {
        if (PlaySystem && std::string_view(control) == "rgPlaymode")
            PlaySystem->PlayModeChanged();
    });

    SetActionView(&main);
    TKUserActionHooks& actions = UserActionHooks();
    actions.PlaylistActive = While(playlist, [](TfrmPlaylist& p) { return p.IsActive; });
    actions.ScrollPlaylist = While(playlist, [](TfrmPlaylist& p, int rows) {
        if (rows > 0)
            p.ScrollDown();
        else if (rows < 0)
            p.ScrollUp();
    });
    actions.ScrollPlaylistTo = While(playlist, [](TfrmPlaylist& p, int index) { p.ScrollToIndex(index); });
    actions.SortPlaylist = While(playlist, [](TfrmPlaylist& p, int mode) { p.SortPlaylist(mode); });
    actions.Screenshot =
        While(video, [](TfrmVideo& v, bool original) { (original ? v.Menu.Original1 : v.Menu.Angepasst1)->trigger(); });
}

} // namespace kolvarin
