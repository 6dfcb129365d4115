// The main window's popup menus, tray icon, window events and caption bars.
#include <filesystem>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QProcess>

#include "core/desktop/kshellutils.h"
#include "core/settings/kconfig.h"
#include "core/system/kerrors.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "forms/commands/menutable.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "forms/video/videomenus.h"
#include "playback/ksystem.h"
#include "skin/kskinelements.h"
#include "skin/kskinnedmediacontrols.h"
#include "skin/kskinnedplaylist.h"
#include "skin/kskinnedvideo.h"
#include "skin/windowevents.h"
#include "video/videogeometry.h"

namespace kolvarin {

namespace {

using C = TKCommand;
using enum video::TKRatioMode;

// The main popup menu (popmMain, also the tray icon's) by the design's
// names; picture indexes as MainMenuImages. The video items are the video
// window's commands, shown in both menus (video modes: 1 window, 2 full
// screen, 3 desktop).
constexpr TKMenuItem kMainMenu[] = {
    MenuItem("AboutKolvarin1", nullptr, u"About Kolvarin", C::About, 0, 0),
    Submenu("Helpcenter1", nullptr, u"Help center", 0, 1),
    MenuItem("Tellafriend1", "Helpcenter1", u"Tell a friend...", C::TellAFriend),
    Separator("Helpcenter1"),
    MenuItem("News1", "Helpcenter1", u"News", C::News),
    MenuItem("Homepage1", "Helpcenter1", u"Homepage", C::Homepage),
    MenuItem("OnlineFAQ1", "Helpcenter1", u"Online FAQ", C::OnlineFAQ),
    MenuItem("Onlinefeedback1", "Helpcenter1", u"Online feedback", C::OnlineFeedback),
    Separator("Helpcenter1"),
    MenuItem("LiveUpdate1", "Helpcenter1", u"LiveUpdate!", C::LiveUpdate, 0, 4),
    Separator(nullptr),
    MenuItem("Configuration1", nullptr, u"Configuration...", C::Configuration, 0, 2),
    Separator(nullptr),
    MenuItem("Main1", nullptr, u"Main window", C::ToggleMainWindow, 0),
    MenuItem("Mediacontrols1", nullptr, u"Mediacontrols window", C::ToggleMediaControls, 0),
    MenuItem("Playlistwindow1", nullptr, u"Playlist window", C::TogglePlaylistWindow, 0),
    MenuItem("NowPlaying1", nullptr, u"", C::ToggleNowPlaying, 0),
    Separator(nullptr),
    Submenu("Video1", nullptr, u"Video"),
    Submenu("Mode1", "Video1", u"Mode"),
    MenuItem("Fullscreen1", "Mode1", u"Fullscreen", C::VideoMode, 2, 7),
    MenuItem("Desktop1", "Mode1", u"Desktop", C::VideoMode, 3, 8),
    MenuItem("Window1", "Mode1", u"Window", C::VideoMode, 1, 9),
    Submenu("Ratio1", "Video1", u"Ratio"),
    MenuItem("RatStretched", "Ratio1", u"Stretched", C::Ratio, rmStretched),
    MenuItem("RatLetterbox", "Ratio1", u"Letter Box", C::Ratio, rmLetterbox),
    MenuItem("RatCrop", "Ratio1", u"Crop", C::Ratio, rmCrop),
    Separator("Ratio1"),
    MenuItem("Rat43", "Ratio1", u"4:3", C::Ratio, rm43),
    MenuItem("Rat54", "Ratio1", u"5:4", C::Ratio, rm54),
    MenuItem("Rat169", "Ratio1", u"16:9", C::Ratio, rm169),
    MenuItem("Rat1610", "Ratio1", u"16:10", C::Ratio, rm1610),
    MenuItem("Rat2351", "Ratio1", u"2.35:1", C::Ratio, rm2351),
    MenuItem("RatUserDef", "Ratio1", u"Userdefinied", C::Ratio, rmUserdef),
    Submenu("MonitorOutput1", "Video1", u"Monitor output"),
    Submenu("Audio1", nullptr, u"Audio"),
    Submenu("AudioLiveStream", "Audio1", u"Livestream"),
    MenuItem("AudioLiveStreamRecord", "AudioLiveStream", u"Record", C::RecordStream, 0),
    MenuItem("AudioLiveStreamStop", "AudioLiveStream", u"Stop", C::StopRecording, 0),
    MenuItem("StopAfterCurrent1", nullptr, u"", C::StopAfterCurrent),
    Separator(nullptr),
    MenuItem("Restore1", nullptr, u"Restore", C::ToFront, 0, 6),
    MenuItem("Minimize1", nullptr, u"Minimize", C::Minimize, 0, 5),
    Separator(nullptr),
    MenuItem("Close1", nullptr, u"Close", C::Close, 0, 3),
    MenuItem("Autoliveupdate1", nullptr, u"Autoliveupdate (invis)", C::AutoLiveUpdate),
    Submenu("Debug1", nullptr, u"Debug"),
};

// The play-mode menu (popmPlaymode): modes 0 (off) to 4.
constexpr TKMenuItem kPlayModeMenu[] = {
    MenuItem("None1", nullptr, u"None", C::PlayMode, 0),
    MenuItem("Repeat1", nullptr, u"Repeat", C::PlayMode, 1),
    MenuItem("Random1", nullptr, u"Random", C::PlayMode, 2),
    MenuItem("Jumptonextuntilend1", nullptr, u"Jump to next until end", C::PlayMode, 3),
    MenuItem("JumptonextuntilendLoop1", nullptr, u"Jump to next until end (Loop)", C::PlayMode, 4),
};

// The updater's file name, joined straight onto ApplicationPath in LiveUpdate1Click with no
// separator added in between.
constexpr char kLiveUpdate[] = "kolvupdate.exe";

// Checks the play-mode item of the mode (0: off), none other.
void CheckPlayMode(int mode)
{
    // A mode outside 0 to 4 has no item, so passing one leaves every item unchecked. An item that
    // Action does not return is skipped.
    for (int m = 0; m <= 4; ++m)
        if (QAction* item = Action(TKCommand::PlayMode, m))
            item->setChecked(m == mode);
}

} // namespace

void TfrmMain::CreateMenus()
{
    // The built menu is kept in mainMenu_ so that Item and Submenu can later find entries by the
    // design's names. Picture indexes in kMainMenu point into the array that MainMenuImages
    // returns.
    mainMenu_ = BuildMenu(*popmMain, *this, kMainMenu, MainMenuImages());
    // Video and Audio start disabled, and Stop starts checked. The auto-update item and Debug are
    // hidden but still built, so their commands exist.
    Submenu("Video1")->menuAction()->setEnabled(false);
    Submenu("Audio1")->menuAction()->setEnabled(false);
    Action(C::StopRecording)->setChecked(true);
    mainMenu_.Item("Autoliveupdate1")->setVisible(false);
    Submenu("Debug1")->menuAction()->setVisible(false);

    popmPlaymode_ = new QMenu(this);
    popmPlaymode_->setObjectName(QStringLiteral("popmPlaymode"));
    BuildMenu(*popmPlaymode_, *this, kPlayModeMenu);
    // The checks are refreshed just before each showing, from the stored setting. A disabled play
    // mode shows None (0) checked, whatever mode is stored.
    QObject::connect(popmPlaymode_, &QMenu::aboutToShow, this,
                     [] { CheckPlayMode(Config && Config->PlayMode.Enabled ? Config->PlayMode.Mode : 0); });

    // The background and the caption open the main menu on a right click.
    for (TKControl* surface : {static_cast<TKControl*>(imgForm), static_cast<TKControl*>(imgCaptionbar)}) {
        // The handler already set on the surface is kept and runs first for every button, so its
        // behaviour stays; only after it does a right click add the menu.
        TKControl::MouseButtonEvent mover = surface->OnMouseDown;
        surface->OnMouseDown = [this, mover](TKControl& c, TMouseButton button, TShiftState shift, int x, int y) {
            mover(c, button, shift, x, y);
            if (button == TMouseButton::mbRight)
                popmMain->popup(QCursor::pos());
        };
    }
    // Qt emits customContextMenuRequested only under this policy.
    imgPlaymodeCheckbox->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(imgPlaymodeCheckbox, &QWidget::customContextMenuRequested, this,
                     [this] { popmPlaymode_->popup(QCursor::pos()); });
    // Only the left button brings the program to the front; other buttons do nothing here.
    TrayIcon().OnMouseDown = [](TMouseButton button, TShiftState, int, int) {
        if (button == TMouseButton::mbLeft)
            RunCommand(TKCommand::ToFront);
    };
}

// Forwards to mainMenu_, so it finds nothing useful before CreateMenus has built the menu.
QMenu* TfrmMain::Submenu(std::string_view name) const { return mainMenu_.Submenu(name); }

// --- menu items ------------------------------------------------------------------

void TfrmMain::Main1Click()
{
    // When Config exists, its stored visibility decides the toggle rather than the widget. For
    // example, MainVis true gives on = false and the window hides. Without Config, the window's
    // current visibility is flipped.
    const bool on = !(Config ? Config->MainVis : isVisible());
    if (Config)
        Config->MainVis = on;
    Action(C::ToggleMainWindow)->setChecked(on);
    setVisible(on);
}

void TfrmMain::Mediacontrols1Click()
{
    QAction* item = Action(C::ToggleMediaControls);
    // Same toggle as Main1Click, but without Config the menu check serves as the state. The main
    // window's equalizer checkbox image mirrors the media controls window.
    const bool on = Config ? !Config->MediaConVis : !item->isChecked();
    if (Config)
        Config->MediaConVis = on;
    item->setChecked(on);
    SetMediaControlsVisible(on);
    SetCheckbox(*imgEqualizerCheckbox, Skin().Main.EqualizerCheckbox, on);
}

void TfrmMain::Playlistwindow1Click()
{
    QAction* item = Action(C::TogglePlaylistWindow);
    // The playlist window toggle, with the same Config-or-check rule; the playlist checkbox image
    // on the main window follows it.
    const bool on = Config ? !Config->PlaylistVis : !item->isChecked();
    if (Config)
        Config->PlaylistVis = on;
    item->setChecked(on);
    SetPlaylistVisible(on);
    SetCheckbox(*imgPlaylistCheckbox, Skin().Main.PlaylistCheckbox, on);
}

std::u16string TfrmMain::TellAFriendLink()
{
    auto text = [](int n) { return Language.Text(TLanguageSection::MainTellafriend, n); };
    std::u16string link = u"mailto:" + text(2) + u"?subject=" + text(1) + u"&body=";
    for (int line = 3; line <= 10; ++line)
        link += text(line) + u"<br>";
    return link;
}

void TfrmMain::LiveUpdate1Click(bool autoStart)
{
    const std::string program = ApplicationPath + kLiveUpdate;
    std::error_code ec;
    // The error_code overload does not throw; on any error it returns false and is handled like a
    // missing file, showing LiveUpdateMissing.
    if (!std::filesystem::is_regular_file(program, ec)) {
        ShowError(TKErrorCode::LiveUpdateMissing, u"TKLiveUpdate", u"", false);
        return;
    }
    QStringList arguments;
    if (autoStart)
        arguments << QStringLiteral("/autostart");
    // startDetached runs the updater as its own process, independent of this one.
    QProcess::startDetached(QString::fromStdString(program), arguments);
}

void TfrmMain::AudioLiveStreamRecordClick()
{
    // The check marks change first, even when no play system exists.
    SetRecordChecked(true);
    if (PlaySystem)
        PlaySystem->AudioLiveStreamRecord();
}

void TfrmMain::AudioLiveStreamStopClick()
{
    // Stop clears the Record check through SetRecordChecked before the play system stops the
    // stream.
    SetRecordChecked(false);
    if (PlaySystem)
        PlaySystem->AudioLiveStreamStop();
}

void TfrmMain::SetPlayMode(int mode)
{
    const bool on = mode > 0;
    // Turning the mode off with Config present passes the stored mode on. For example, with Mode
    // 2, SetPlayMode(0) calls StorePlayMode(false, 2), so the mode comes back when play mode is
    // enabled again. Without Config, the given mode is passed.
    StorePlayMode(on, on || !Config ? mode : Config->PlayMode.Mode);
    // Broadcast under the setting name rgPlaymode with the raw mode (0 for off), so other windows
    // showing this setting can follow.
    emit WindowEvents().SettingChanged("rgPlaymode", mode);
    SetCheckbox(*imgPlaymodeCheckbox, Skin().Main.PlaymodeCheckbox, mode > 0);
    CheckPlayMode(mode);
}

void TfrmMain::StorePlayMode(bool enabled, int mode)
{
    // With a play system present, the mode goes to it; Config is written directly only when there
    // is none.
    if (PlaySystem) {
        PlaySystem->SetPlayMode(enabled, mode);
    } else if (Config) {
        Config->PlayMode.Enabled = enabled;
        Config->PlayMode.Mode = mode;
    }
}

// --- window events ------------------------------------------------------------------

void TfrmMain::FormActivate()
{
    // Nothing happens before startup has finished or after the program was killed.
    if (!AppInitialized || AppKilled)
        return;
    // The main caption is shown active. The playlist and media controls windows are raised before
    // this one, so the main window ends on top of the group.
    ShowCaptionsActive(Skin(), this);
    for (TKWindowKind kind : {TKWindowKind::PlaylistWindow, TKWindowKind::MediaControlsWindow})
        if (QWidget* w = PlayerWindow(kind); w && w->isVisible())
            w->raise();
    if (isVisible())
        raise();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    TKSkinnedMain::showEvent(event);
    // Once the window is shown, Restore has nothing to do and Minimize is offered.
    Action(C::ToFront)->setEnabled(false);
    Action(C::Minimize)->setEnabled(true);
    Action(C::ToggleMainWindow)->setChecked(true);
    if (Config)
        Config->MainVis = true;
}

void TfrmMain::hideEvent(QHideEvent* event)
{
    TKSkinnedMain::hideEvent(event);
    // Minimising hides too; only a real hide switches the window off.
    if (isMinimized())
        return;
    Action(C::ToggleMainWindow)->setChecked(false);
    if (Config)
        Config->MainVis = false;
    // SwapMemory runs only while the program is running normally, not during startup or after a
    // kill.
    if (PlaySystem && AppInitialized && !AppKilled)
        PlaySystem->SwapMemory();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The close is refused, and the Close command decides what happens to the window and the
    // program.
    event->ignore();
    RunCommand(C::Close);
}

void TfrmMain::changeEvent(QEvent* event)
{
    TKSkinnedMain::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Minimised or restored through the taskbar entry or the window
        // manager: the other windows go and come with this one.
        const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
        // Only transitions act: minimised-from-normal minimises every window, and leaving a
        // minimised state while visible brings them all back. The menu items and tray mode then
        // follow the new state.
        if (isMinimized() && !was)
            MinimizeApplication();
        else if (!isMinimized() && was && isVisible())
            BringApplicationToFront();
        Action(C::ToFront)->setEnabled(isMinimized());
        Action(C::Minimize)->setEnabled(!isMinimized());
        SetTrayMode();
    } else if (event->type() == QEvent::ActivationChange && !QApplication::activeWindow() && AppInitialized &&
               !AppKilled) {
        // The program lost the focus: every caption bar inactive.
        ShowCaptionsActive(Skin(), nullptr);
    }
}

} // namespace kolvarin
