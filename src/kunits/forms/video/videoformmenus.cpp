// The video window's part of preparing a medium, its menus of tracks,
// modes, filters and monitors as the controller's lists and modes show
// them, the stepping hot keys and the on-screen text.
#include <functional>

#include <QGuiApplication>
#include <QScreen>

#include "core/desktop/kshellutils.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kglobals.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "forms/commands/useractions.h"
#include "forms/video/videoform.h"
#include "forms/video/videoosd.h"
#include "gdi/canvas.h"
#include "playback/ksystem.h"
#include "skin/kskinapply.h"
#include "video/dskitvideowindow.h"
#include "video/videogeometry.h"

namespace kolvarin {

using video::TKTrack;
using video::TKTrackList;
using video::TKTrackMenu;
using video::vdmDesktop;
using video::vdmFullscreen;
using video::vdmNone;
using video::vdmWindow;

namespace {

// Status texts (from 1).
constexpr int kTextMonitor = 45, kTextPrimaryMonitor = 46, kTextAspectRatio = 47;

// Without a play system the type is None, which FileOrStream and the DVD checks reject, so the
// menus and the on-screen text leave it alone.
TSystemType CurrentType() { return PlaySystem ? PlaySystem->SystemType() : TSystemType::None; }

bool FileOrStream(TSystemType type) { return type == TSystemType::DirectXVideo || type == TSystemType::DirectXStream; }

// Accepts null, which NextMonitorOutput can pass when no item follows.
void Click(QAction* item)
{
    if (item)
        item->trigger();
}

// Whether the menu holds the list as ShowList made it (captions, ids and
// submenus); then only its ticks may differ.
bool Shows(const QMenu& menu, const TKTrackList& list)
{
    const QList<QAction*> actions = menu.actions();
    // A different count means a different list, and the menu is rebuilt.
    if (size_t(actions.size()) != list.size())
        return false;
    for (size_t i = 0; i < list.size(); ++i) {
        const QAction* a = actions[qsizetype(i)];
        const TKTrack& t = list[i];
        // An entry with Id 0 must be a separator, and any other entry's caption must match; for
        // example, the list {5 "English", 0, 7 "French"} must show as item, separator, item.
        if (a->isSeparator() != (t.Id == 0) || (t.Id != 0 && a->text().toStdU16String() != t.Caption))
            return false;
        // An entry without items must be a plain action tagged with its Id. An entry with items
        // must have a submenu that shows those items, checked recursively.
        if (t.Items.empty() ? a->menu() || ItemTag(a) != t.Id : !a->menu() || !Shows(*a->menu(), t.Items))
            return false;
    }
    return true;
}

void Tick(const QMenu& menu, const TKTrackList& list)
{
    const QList<QAction*> actions = menu.actions();
    // The indexes line up only because Shows matched first; entries with Id 0 are separators and
    // are skipped.
    for (size_t i = 0; i < list.size(); ++i) {
        if (QMenu* sub = actions[qsizetype(i)]->menu())
            Tick(*sub, list[i].Items);
        else if (list[i].Id)
            actions[qsizetype(i)]->setChecked(list[i].Checked);
    }
}

// The list's choices as checkable items carrying their ids, a title's
// chapters in its submenu; click(id) follows a click.
void Fill(QMenu& menu, const TKTrackList& list, const std::function<void(int)>& click)
{
    for (const TKTrack& t : list) {
        // Id 0 marks a separator. An entry with items becomes a submenu, and its own Id is not
        // used.
        if (!t.Id) {
            menu.addSeparator();
            continue;
        }
        const QString caption = QString::fromStdU16String(t.Caption);
        if (!t.Items.empty()) {
            Fill(*menu.addMenu(caption), t.Items, click);
            continue;
        }
        QAction* item = menu.addAction(caption);
        item->setCheckable(true);
        item->setChecked(t.Checked);
        SetItemTag(item, t.Id);
        // The click function is copied into the connection so it outlives this call; because the
        // connection's context is the menu, it ends when the menu is deleted.
        QObject::connect(item, &QAction::triggered, &menu, [click, id = t.Id] { click(id); });
    }
}

// The menu shows the list: only the ticks change while it holds the same
// choices, else it is filled anew. A click may fill its own menu anew, so
// the old items go once the event loop has them back.
void ShowList(QMenu& menu, const TKTrackList& list, const std::function<void(int)>& click)
{
    if (Shows(menu, list)) {
        Tick(menu, list);
        return;
    }
    // Each action is removed at once, but only objects this menu owns are deleted, and only later.
    // This keeps the action whose click started the rebuild alive until its signal returns;
    // actions owned elsewhere just leave the menu.
    for (QAction* a : menu.actions()) {
        menu.removeAction(a);
        if (QMenu* sub = a->menu(); sub && sub->parent() == &menu)
            sub->deleteLater();
        else if (a->parent() == &menu)
            a->deleteLater();
    }
    Fill(menu, list, click);
}

} // namespace

// --- the video side's calls ------------------------------------------------------

void TfrmVideo::VideoPrepared(TKSystem& system, bool hasVideo, bool dvd)
{
    // Each Log line below carries this name.
    const char* proc = "TKSystem.PrepareVideo";
    controller_->Prepare(dvd);
    Log(proc, "Clear monitor output menuitem");
    ClearMonitorItems();
    Log(proc, "Get directshow media properties...");
    controller_->ReadTracks();
    Log(proc, "Set video color control...");
    controller_->ApplyColorControls();
    video::DisablePlayerMenus(system);
    Log(proc, "Check if video is present...");
    // Without video the window hides, but the filter menu is still filled and the on-screen text
    // timer still starts.
    if (!hasVideo) {
        Log(proc, "Check if video is present failed!");
        Log(proc, "Disable video window");
        hide();
        Log(proc, "-- Video disabled");
    } else {
        ShowVideo(system, dvd);
    }
    Log(proc, "Get filters from graph...");
    ShowFilters();
    controller_->Prepared();
    osdTimer_.start();
}

void TfrmVideo::ShowVideo(TKSystem& system, bool dvd)
{
    const char* proc = "TKSystem.PrepareVideo";
    Log(proc, "Show video window...");
    Log(proc, "Set window zoom...");
    controller_->SetWindowZoom(100, false);
    Log(proc, dvd ? "DVD mode, assign menu image" : "Media mode, assign menu image");
    SkinApplyPopup(Skin(), *menu_.popmVideo, dvd ? Skin().Video.DVDPopupBackground : Skin().Video.VideoPopupBackground);
    video::EnablePlayerVideoMenu(system);
    Log(proc, "Refresh output monitors...");
    RefreshOutputMonitors();
    Log(proc, "Set video menu...");
    UpdateVideoMenu();
    const bool autoFullscreen = Config && Config->AutoFullscreen;
    const uint8_t mode = controller_->Modes().Display;
    // For the first video (no mode yet), AutoFullscreen chooses full screen or window and digital
    // zoom is reset. Later, AutoFullscreen forces full screen. Otherwise full-screen and desktop
    // modes are kept, and any other mode becomes window.
    if (mode == vdmNone) {
        Log(proc, "Videomode is none");
        Log(proc, autoFullscreen ? "-- Autofullscreen active" : "-- Autofullscreen inactive");
        controller_->SetMode(autoFullscreen ? vdmFullscreen : vdmWindow);
        Log(proc, "Disable digital zoom...");
        controller_->SetDigitalZoom(0);
    } else if (autoFullscreen) {
        controller_->SetMode(vdmFullscreen);
    } else {
        Log(proc, "Handle video mode...");
        controller_->SetMode(mode == vdmFullscreen || mode == vdmDesktop ? mode : uint8_t(vdmWindow));
    }
    Log(proc, "Set video menu states...");
    const bool hasAudio = !controller_->Tracks(TKTrackMenu::Audio).empty();
    const bool hasSubtitles = !controller_->Tracks(TKTrackMenu::Subtitles).empty();
    // The show-menu and jump menus and their separator appear only for a disc; the audio and
    // subtitle menus also appear when the medium has such tracks.
    menu_.Showmenu1->menuAction()->setVisible(dvd);
    menu_.Jumpto1->menuAction()->setVisible(dvd);
    menu_.N8->setVisible(dvd);
    menu_.Audio1->menuAction()->setVisible(dvd || hasAudio);
    menu_.Subtitles1->menuAction()->setVisible(dvd || hasSubtitles);
    Log(proc, "-- Video enabled");
}

void TfrmVideo::WriteFilterGraphToLog() { controller_->WriteGraphLog(); }

void TfrmVideo::VideoReset(bool fullStop)
{
    // A partial reset leaves the window, the timer and the screen saver as they are.
    if (!fullStop)
        return;
    osdTimer_.stop();
    screensaverInhibit_.Release();
    osdLabel_->ShowText({}, {}, {}, {}, {}, 0);
    // The display leaves full screen or the desktop before the window hides, and is fitted back
    // into the panel for the next video.
    if (display_->FullScreen() || display_->DesktopPlayback()) {
        display_->LeaveFullScreen();
        display_->setGeometry(pnlVideo->rect());
    }
    hide();
    controller_->Reset();
}

void TfrmVideo::VideoSizeChanged(int, int) { controller_->ApplyRatio(); }

void TfrmVideo::CalculateVideoRatio() { controller_->ApplyRatio(); }

void TfrmVideo::ResetSpeedItems() { controller_->ResetDvdSpeed(); }

void TfrmVideo::SetVideoDefaults() { controller_->SelectDefaultTracks(); }

void TfrmVideo::ToForeground()
{
    if (!isVisible())
        return;
    raise();
    activateWindow();
}

bool TfrmVideo::ChooseScript(const std::vector<std::string>& candidates, std::string& chosen, bool& dontAskAgain)
{
    std::vector<std::u16string> items;
    for (const std::string& name : candidates)
        items.push_back(Utf8ToUtf16(name));
    std::u16string choice;
    // When the dialog is cancelled, chosen is left untouched and false is returned.
    if (!ShowDontAskAgainDialog(u"Choose video filter script", u"Filterscript:", items, choice, dontAskAgain))
        return false;
    chosen = Utf16ToUtf8(choice);
    return true;
}

// --- menus ---------------------------------------------------------------------------

void TfrmVideo::ShowTracks(TKTrackMenu menu)
{
    // Any menu kind other than Audio or Subtitles is shown in the jump menu.
    QMenu* shown = menu == TKTrackMenu::Audio       ? menu_.Audio1
                   : menu == TKTrackMenu::Subtitles ? menu_.Subtitles1
                                                    : menu_.Jumpto1;
    // A click ticks its item itself: the list ticks it again as it stands.
    ShowList(*shown, controller_->Tracks(menu), [this, menu](int id) {
        // Triggering the item has already flipped its check. After the selection, ShowTracks
        // resets every tick from the controller's list.
        controller_->SelectTrack(menu, id);
        ShowTracks(menu);
    });
}

void TfrmVideo::ShowModes(const video::TKVideoModes& modes)
{
    // The item whose tag equals the value is ticked, and every other item is unticked.
    const auto tickTagged = [](const QMenu& menu, int tag) {
        for (QAction* item : MenuItems(menu))
            item->setChecked(ItemTag(item) == tag);
    };
    // No mode after a stop: the mode and monitor items keep the last until
    // a video enters one.
    if (modes.Display != vdmNone) {
        tickTagged(*menu_.Mode1, modes.Display);
        TickMonitors();
    }
    tickTagged(*menu_.Ratio1, modes.Ratio);
    tickTagged(*menu_.Zoom1, modes.WindowZoom);
    tickTagged(*menu_.DigitalZoom1, modes.DigitalZoom);
    // Only the menu of the current direction is ticked with DvdSpeed; the other is ticked against
    // -1. For example, forward at speed 2 ticks the forward item tagged 2.
    for (QMenu* speeds : {menu_.Forwardspeed1, menu_.Backwardspeed1})
        tickTagged(*speeds, (speeds == menu_.Forwardspeed1) == modes.DvdForward ? modes.DvdSpeed : -1);
}

void TfrmVideo::TickMonitors()
{
    const QScreen* monitor = display_->Monitor();
    // The item tag is the screen's index in the screen list; with no monitor, every item is
    // unticked.
    const int number = monitor ? static_cast<int>(QGuiApplication::screens().indexOf(monitor)) : -1;
    for (QAction* item : MenuItems(*menu_.MonitorOutput1))
        item->setChecked(monitor && ItemTag(item) == number);
}

void TfrmVideo::ShowFilters()
{
    // The filter list is rebuilt from scratch on each preparation.
    menu_.Filter1->clear();
    for (const video::TKGraphFilterEntry& filter : controller_->GraphFilters()) {
        QAction* item = menu_.Filter1->addAction(QString::fromStdU16String(filter.Name));
        item->setCheckable(true);
        item->setChecked(filter.PropertyPages);
        // No property frame exists here: a click only keeps the tick.
        QObject::connect(item, &QAction::triggered, item, [item](bool checked) { item->setChecked(!checked); });
    }
}

void TfrmVideo::PopupOpens()
{
    for (QMenu* sub : {menu_.Audio1, menu_.Subtitles1, menu_.Jumpto1, menu_.Filter1})
        sub->setEnabled(!sub->isEmpty());
}

void TfrmVideo::ClearMonitorItems()
{
    // An item leaves every menu showing it as it goes.
    qDeleteAll(menu_.MonitorOutput1->actions());
}

void TfrmVideo::RefreshOutputMonitors()
{
    ClearMonitorItems();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QRect r = screens[i]->geometry();
        // Items are numbered from 0 and carry the screen's width and height; the primary screen
        // uses its own text.
        const int text = screens[i] == QGuiApplication::primaryScreen() ? kTextPrimaryMonitor : kTextMonitor;
        QAction* item = menu_.MonitorOutput1->addAction(
            QString::fromStdU16String(Language.Format(TLanguageSection::Status, text, i, r.width(), r.height())));
        item->setCheckable(true);
        SetItemTag(item, i);
        QObject::connect(item, &QAction::triggered, this, [this, i] { SelectMonitorOutput(i); });
        // The same action joins the main window's menu, so ClearMonitorItems deleting it removes
        // it from both menus. If the main menu no longer exists, the null QPointer skips this
        // step.
        if (mainMonitorOutput_)
            mainMonitorOutput_->addAction(item);
    }
    TickMonitors();
}

void TfrmVideo::SelectMonitorOutput(int monitor)
{
    // The index is saved before the mode cycles through window to full screen, so
    // EnterFullscreenOrDesktop reads the new monitor.
    if (Config)
        Config->VideoFSForceDisplay = static_cast<int8_t>(monitor);
    controller_->SetMode(vdmWindow);
    controller_->SetMode(vdmFullscreen);
}

void TfrmVideo::UpdateVideoMenu()
{
    const TSystemType type = CurrentType();
    const bool dvd = type == TSystemType::DVD;
    // Other system types leave every item as it stands.
    if (!FileOrStream(type) && !dvd)
        return;
    menu_.PreviosChapter1->setVisible(dvd);
    menu_.Previous1->setVisible(!dvd);
    for (QMenu* menu : {menu_.Mode1, menu_.Ratio1, menu_.DigitalZoom1})
        menu->setEnabled(true);
    menu_.Stop1->setEnabled(true);
    // Pause is enabled while playing and Play while paused.
    menu_.Pause1->setEnabled(!SysPaused);
    menu_.Play1->setEnabled(SysPaused);
    menu_.Next1->setVisible(!dvd);
    menu_.NextChapter1->setVisible(dvd);
    for (QMenu* menu : {menu_.Forwardspeed1, menu_.Backwardspeed1, menu_.Showmenu1})
        menu->menuAction()->setVisible(dvd);
    menu_.N1->setVisible(dvd);
}

// --- stepping hot keys ---------------------------------------------------------------

void TfrmVideo::NextAspectRatio()
{
    // Stepping needs a picture size; with none, the hot key does nothing.
    if (controller_->VideoSize().isEmpty())
        return;
    QAction* next = NextChecked(*menu_.Ratio1);
    if (!next)
        return;
    next->trigger();
    // The new ratio's caption is shown for 2000 ms.
    ShowText(Language.Format(TLanguageSection::Status, kTextAspectRatio, ItemCaption(next)), 2000);
}

void TfrmVideo::NextMonitorOutput()
{
    const std::vector<QAction*> items = MenuItems(*menu_.MonitorOutput1);
    if (controller_->VideoSize().isEmpty() || items.empty())
        return;
    QAction* next = NextChecked(*menu_.MonitorOutput1);
    // When no next item is found, the first monitor is chosen.
    Click(next ? next : items.front());
}

// --- on-screen text ------------------------------------------------------------------

void TfrmVideo::PaintOSD()
{
    const TSystemType type = CurrentType();
    const bool applies = Config && Config->OSD.Enabled && OSDShown && (FileOrStream(type) || type == TSystemType::DVD);
    QWidget* owner = display_->parentWidget();
    // Without a parent for the display, or when the on-screen text does not apply, the label is
    // cleared instead of drawn.
    if (!applies || !owner) {
        osdLabel_->ShowText({}, {}, {}, {}, {}, 0);
        return;
    }
    if (osdLabel_->parentWidget() != owner)
        osdLabel_->setParent(owner);
    const bool windowed = !display_->FullScreen() && !display_->DesktopPlayback();
    const QScreen* monitor = display_->Monitor();
    // The font scales with the window's height in window mode or when the monitor is unknown, and
    // otherwise with the monitor's height.
    const int height = windowed || !monitor ? this->height() : monitor->geometry().height();
    const QFont font = gdi::ToQFont({.name = AnsiToUtf16(Config->OSD.Font.Name),
                                     .size = std::max(1, video::OSDFontSize(height, Config->OSD.Font.Size))});
    const TColor c = Config->OSD.Font.Color; // 0x00BBGGRR
    // The channels are unpacked from the low byte up; for example, 0x00336699 gives red 0x99,
    // green 0x66 and blue 0x33.
    osdLabel_->ShowText(OSDText, font, QColor(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF),
                        display_->palette().color(QPalette::Window), display_->geometry(), Config->OSD.Position);
}

} // namespace kolvarin
