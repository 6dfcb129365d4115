#include "forms/commands/commands.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QPointer>
#include <QWidget>

#include "core/desktop/kshellutils.h"
#include "core/settings/kconfig.h"
#include "core/system/kcmdparameter.h"
#include "core/system/kerrors.h"
#include "core/system/kfiletypes.h"
#include "dialogs/aboutform.h"
#include "dialogs/newsform.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainform.h"
#include "forms/mediacontrols/mediacontrolsform.h"
#include "forms/playlist/playlistform.h"
#include "forms/video/videoform.h"
#include "forms/video/videomenus.h"
#include "playback/ksystem.h"
#include "video/videocontroller.h"

namespace kolvarin {

namespace {

using C = TKCommand;

constexpr char16_t kHomepage[] = u"https://www.kolvarin.org/";
constexpr char16_t kFAQ[] = u"https://www.kolvarin.org/faq";
constexpr char16_t kFeedback[] = u"https://www.kolvarin.org/feedback";

// Each window by its name; a command acts on it while it exists.
template <class Window>
constexpr const char* kWindowName = nullptr;
template <>
constexpr const char* kWindowName<TfrmMain> = "frmMain";
template <>
constexpr const char* kWindowName<TfrmPlaylist> = "frmPlaylist";
template <>
constexpr const char* kWindowName<TfrmVideo> = "frmVideo";
template <>
constexpr const char* kWindowName<TfrmMediaControls> = "frmMediaControls";
template <>
constexpr const char* kWindowName<TfrmAbout> = "frmAbout";
template <>
constexpr const char* kWindowName<TfrmNews> = "frmNews";

template <class Window, class Act>
void On(Act act)
{
    if (auto* window = PlayerWindowAs<Window>(kWindowName<Window>))
        act(*window);
}
// The video window's controller, while the window exists.
template <class Act>
void OnVideo(Act act)
{
    On<TfrmVideo>([&act](TfrmVideo& v) { act(v.Controller()); });
}
template <class Act>
void OnSystem(Act act)
{
    if (PlaySystem)
        act(*PlaySystem);
}

std::string ProgramFile()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

using registry::TRegistry;

// One user command: what the hot key of that action number and the
// command-line option run, and the handler, which gets the argument the
// caller gives (a hot key or option: the row's).
struct TKCommandRow {
    TKCommand Command;
    int Argument;
    uint8_t HotKeyAction; // 0: none
    uint8_t Option; // optNone: none
    void (*Handler)(int argument);
};

// Speed steps, sort modes and digital zooms, one row per hot key.
void SpeedStep(int step) { SetSpeedStep(step); }
void SortBy(int mode)
{
    On<TfrmPlaylist>([mode](TfrmPlaylist& p) { p.SortPlaylist(mode); });
}
void DigitalZoomTo(int value)
{
    OnVideo([value](video::TKVideoController& c) { c.SetDigitalZoom(value); });
}
void ShowScreenshot(int mode)
{
    OnVideo([mode](video::TKVideoController& c) { c.Screenshot(video::TKScreenshotMode(mode)); });
}
void VideoModeTo(int mode) { SetVideoMode(mode); }

// The hot-key actions keep the numbers of the ShortCuts table (core's
// TKHotKeys names them); audio and video sort swap their places there.
const TKCommandRow kCommands[] = {
    {C::Next, 0, 1, optNone, [](int) { OnSystem([](TKSystem& s) { s.PlayNext(true); }); }},
    {C::Previous, 0, 2, optNone, [](int) { OnSystem([](TKSystem& s) { s.PlayPrevious(true); }); }},
    {C::Stop, 0, 3, optNone, [](int) { OnSystem([](TKSystem& s) { s.Stop(true); }); }},
    {C::Pause, 0, 4, optNone, [](int) { OnSystem([](TKSystem& s) { s.Pause(); }); }},
    {C::Play, 0, 5, optNone, [](int) { OnSystem([](TKSystem& s) { s.StartPlay(); }); }},
    {C::VolumeUp, 0, 6, optVolumeUp, [](int) { VolumeUp(); }},
    {C::VolumeDown, 0, 7, optVolumeDown, [](int) { VolumeDown(); }},
    {C::BrightnessUp, 0, 8, optNone, [](int) { BrightnessUp(); }},
    {C::BrightnessDown, 0, 9, optNone, [](int) { BrightnessDown(); }},
    {C::SeekForward, 0, 10, optTimeJumpForward, [](int) { SeekForward(); }},
    {C::SeekBackward, 0, 11, optTimeJumpBackward, [](int) { SeekBackward(); }},
    {C::ToggleFullscreen, 0, 12, optNone, [](int) { ToggleFullscreen(); }},
    {C::VideoMode, 1, 13, optNone, VideoModeTo},
    {C::VideoMode, 3, 14, optNone, VideoModeTo},
    {C::VideoMode, 2, 15, optNone, VideoModeTo},
    {C::FindItem, 0, 16, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.Finditem1Click(); }); }},
    {C::ToggleMute, 0, 17, optNone, [](int) { ToggleMute(); }},
    {C::Screenshot, video::smOriginal, 18, optNone, ShowScreenshot},
    {C::Screenshot, video::smFitted, 19, optNone, ShowScreenshot},
    {C::Sort, 0, 20, optNone, SortBy},
    {C::Sort, 1, 21, optNone, SortBy},
    {C::Sort, 2, 22, optNone, SortBy},
    {C::Sort, 3, 23, optNone, SortBy},
    {C::Sort, 5, 24, optNone, SortBy},
    {C::Sort, 4, 25, optNone, SortBy},
    {C::Sort, 6, 26, optNone, SortBy},
    {C::Sort, 7, 27, optNone, SortBy},
    {C::AddFiles, 0, 28, optNone, [](int) { On<TfrmMain>([](TfrmMain& m) { m.AddFromPlaylistExecute(); }); }},
    {C::AddDirectory, 0, 29, optNone, [](int) { On<TfrmMain>([](TfrmMain& m) { m.AddDirExecute(); }); }},
    {C::AddMedium, 0, 30, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.AddDVD1Click(); }); }},
    {C::AddURL, 0, 31, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.AddURL1Click(); }); }},
    {C::Speed, 1, 32, optNone, SpeedStep},
    {C::Speed, 2, 33, optNone, SpeedStep},
    {C::Speed, 3, 34, optNone, SpeedStep},
    {C::Speed, 4, 35, optNone, SpeedStep},
    {C::Speed, 5, 36, optNone, SpeedStep},
    {C::Speed, 6, 37, optNone, SpeedStep},
    {C::Speed, 7, 38, optNone, SpeedStep},
    {C::Speed, 8, 39, optNone, SpeedStep},
    {C::Speed, 9, 40, optNone, SpeedStep},
    {C::Speed, 10, 41, optNone, SpeedStep},
    {C::DigitalZoom, kDigitalZooms[0], 42, optNone, DigitalZoomTo},
    {C::DigitalZoom, kDigitalZooms[1], 43, optNone, DigitalZoomTo},
    {C::DigitalZoom, kDigitalZooms[2], 44, optNone, DigitalZoomTo},
    {C::DigitalZoom, kDigitalZooms[3], 45, optNone, DigitalZoomTo},
    {C::DigitalZoom, kDigitalZooms[4], 46, optNone, DigitalZoomTo},
    {C::RecordStream, 0, 47, optNone, [](int) { On<TfrmMain>([](TfrmMain& m) { m.AudioLiveStreamRecordClick(); }); }},
    {C::StopRecording, 0, 48, optNone, [](int) { On<TfrmMain>([](TfrmMain& m) { m.AudioLiveStreamStopClick(); }); }},
    {C::ToFront, 0, 49, optNone, [](int) { BringApplicationToFront(); }},
    {C::Close, 0, 50, optNone, [](int) { RequestTerminate(); }},
    {C::NextAspectRatio, 0, 51, optNone, [](int) { On<TfrmVideo>([](TfrmVideo& v) { v.NextAspectRatio(); }); }},
    {C::NextAudioStream, 0, 52, optNone,
     [](int) { OnVideo([](video::TKVideoController& c) { c.NextTrack(video::TKTrackMenu::Audio); }); }},
    {C::NextSubtitleStream, 0, 53, optNone,
     [](int) { OnVideo([](video::TKVideoController& c) { c.NextTrack(video::TKTrackMenu::Subtitles); }); }},
    {C::NextMonitorOutput, 0, 54, optNone, [](int) { On<TfrmVideo>([](TfrmVideo& v) { v.NextMonitorOutput(); }); }},

    // Without a hot key: media keys, menus, buttons, the desktop.
    {C::PlayPause, 0, 0, optNone, [](int) { PlayPause(); }},
    {C::Resume, 0, 0, optNone, [](int) { OnSystem([](TKSystem& s) { s.Pause(); }); }},
    {C::VideoClose, 0, 0, optNone, [](int) { OnSystem([](TKSystem& s) { s.Stop(true); }); }},
    {C::PreviousChapter, 0, 0, optNone,
     [](int) { OnVideo([](video::TKVideoController& c) { c.DvdPlayChapter(false); }); }},
    {C::NextChapter, 0, 0, optNone, [](int) { OnVideo([](video::TKVideoController& c) { c.DvdPlayChapter(true); }); }},
    {C::DvdForwardSpeed, 0, 0, optNone,
     [](int item) { OnVideo([item](video::TKVideoController& c) { c.SetDvdSpeed(true, item); }); }},
    {C::DvdBackwardSpeed, 0, 0, optNone,
     [](int item) { OnVideo([item](video::TKVideoController& c) { c.SetDvdSpeed(false, item); }); }},
    {C::DvdMenu, 0, 0, optNone, [](int menu) { OnVideo([menu](video::TKVideoController& c) { c.DvdShowMenu(menu); }); }},
    {C::ToggleSubtitles, 0, 0, optNone, [](int) { OnVideo([](video::TKVideoController& c) { c.ToggleDvdSubtitles(); }); }},
    {C::Ratio, 0, 0, optNone,
     [](int mode) { OnVideo([mode](video::TKVideoController& c) { c.SetRatio(static_cast<uint8_t>(mode)); }); }},
    {C::WindowZoom, 0, 0, optNone,
     [](int percent) { OnVideo([percent](video::TKVideoController& c) { c.SetWindowZoom(percent, true); }); }},
    {C::RefreshTags, 0, 0, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.RefreshID3Tag1Click(); }); }},
    {C::EditItem, 0, 0, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.Edititem1Click(); }); }},
    {C::RemoveItems, 0, 0, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.RemoveItems1Click(); }); }},
    {C::RemoveFiles, 0, 0, optNone,
     [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.Removefilesfromharddisk1Click(); }); }},
    {C::CropItems, 0, 0, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.CropItems1Click(); }); }},
    {C::SelectAll, 0, 0, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.Selectall1Click(); }); }},
    {C::SelectNone, 0, 0, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.Selectnone1Click(); }); }},
    {C::InvertSelection, 0, 0, optNone,
     [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.Invertselection1Click(); }); }},
    {C::ClearPlaylist, 0, 0, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.Clearplaylist1Click(); }); }},
    {C::LoadPlaylist, 0, 0, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.Loadplaylist1Click(); }); }},
    {C::SavePlaylist, 0, 0, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.Saveplaylist1Click(); }); }},
    {C::StressTest, 0, 0, optNone, [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.Stresstest1Click(); }); }},
    {C::CalculateReplayGain, 0, 0, optNone,
     [](int) { On<TfrmPlaylist>([](TfrmPlaylist& p) { p.CalculateReplayGain1Click(); }); }},
    {C::DefaultPreset, 0, 0, optNone,
     [](int) { On<TfrmMediaControls>([](TfrmMediaControls& m) { m.DefaultPreset1Click(); }); }},
    {C::LoadPreset, 0, 0, optNone, [](int) { On<TfrmMediaControls>([](TfrmMediaControls& m) { m.LoadPreset1Click(); }); }},
    {C::SavePreset, 0, 0, optNone, [](int) { On<TfrmMediaControls>([](TfrmMediaControls& m) { m.SavePreset1Click(); }); }},
    {C::PlayMode, 0, 0, optNone, [](int mode) { On<TfrmMain>([mode](TfrmMain& m) { m.SetPlayMode(mode); }); }},
    {C::ToggleMainWindow, 0, 0, optNone, [](int) { On<TfrmMain>([](TfrmMain& m) { m.Main1Click(); }); }},
    {C::ToggleMediaControls, 0, 0, optNone, [](int) { On<TfrmMain>([](TfrmMain& m) { m.Mediacontrols1Click(); }); }},
    {C::TogglePlaylistWindow, 0, 0, optNone, [](int) { On<TfrmMain>([](TfrmMain& m) { m.Playlistwindow1Click(); }); }},
    {C::Minimize, 0, 0, optNone, [](int) { MinimizeApplication(); }},
    {C::Configuration, 0, 0, optNone,
     [](int) {
         if (UserActionHooks().ShowConfiguration)
             UserActionHooks().ShowConfiguration();
     }},
    {C::About, 0, 0, optNone,
     [](int) {
         On<TfrmMain>([](TfrmMain& m) { On<TfrmAbout>([&m](TfrmAbout& about) { about.ShowOn(&m); }); });
     }},
    {C::News, 0, 0, optNone, [](int) { On<TfrmNews>([](TfrmNews& news) { news.ShowNews(true); }); }},
    {C::TellAFriend, 0, 0, optNone, [](int) { OpenURL(TfrmMain::TellAFriendLink()); }},
    {C::Homepage, 0, 0, optNone, [](int) { OpenURL(kHomepage); }},
    {C::OnlineFAQ, 0, 0, optNone, [](int) { OpenURL(kFAQ); }},
    {C::OnlineFeedback, 0, 0, optNone, [](int) { OpenURL(kFeedback); }},
    {C::LiveUpdate, 0, 0, optNone, [](int) { TfrmMain::LiveUpdate1Click(false); }},
    {C::AutoLiveUpdate, 0, 0, optNone, [](int) { TfrmMain::LiveUpdate1Click(true); }},

    // The command line's options that act at once.
    {C::Register, 0, 0, optRegister,
     [](int) {
         const std::string exe = ProgramFile();
         ChangeUserRegistry([&](TRegistry& reg) { RegisterAllFileTypes(reg, exe); });
         ChangeUserRegistry([&](TRegistry& reg) { RegisterApplicationContextMenu(reg, exe); });
     }},
    {C::Unregister, 0, 0, optUnregister,
     [](int) {
         ChangeUserRegistry(UnregisterAllFileTypes);
         ChangeUserRegistry(UnregisterApplication);
     }},
    {C::SetAsDefault, 0, 0, optSetAsDefault,
     [](int) {
         const std::string exe = ProgramFile();
         ChangeUserRegistry([&](TRegistry& reg) { RegisterMediaClient(reg, exe); });
     }},
    {C::AutoFullscreenOn, 0, 0, optFullscreen,
     [](int) {
         if (Config)
             Config->AutoFullscreen = true;
     }},
    {C::FullscreenMonitor, 0, 0, optMonitor,
     [](int monitor) {
         if (Config)
             Config->VideoFSForceDisplay = static_cast<int8_t>(monitor);
     }},
};

const TKCommandRow* RowOf(TKCommand command)
{
    for (const TKCommandRow& row : kCommands)
        if (row.Command == command)
            return &row;
    return nullptr;
}

// The actions of the commands menus show, and the names windows know them by.
struct TKCommandActions {
    struct Entry {
        TKCommand Command;
        int Argument;
        QPointer<QAction> Action;
    };
    struct Name {
        QPointer<const QWidget> Window;
        QString Text;
        QPointer<QAction> Action;
    };
    std::vector<Entry> Entries;
    std::vector<Name> Names;
};

TKCommandActions& Actions()
{
    static TKCommandActions actions;
    return actions;
}

} // namespace

void RunCommand(TKCommand command, int argument)
{
    if (const TKCommandRow* row = RowOf(command))
        row->Handler(argument);
}

TKCommandCall HotKeyCommand(int action)
{
    if (action > 0)
        for (const TKCommandRow& row : kCommands)
            if (row.HotKeyAction == action)
                return {row.Command, row.Argument};
    return {};
}

void RunHotKeyAction(int action)
{
    const TKCommandCall call = HotKeyCommand(action);
    if (call.Command != TKCommand::None)
        RunCommand(call.Command, call.Argument);
}

void RunOptionCommand(uint8_t option, int argument)
{
    if (option == optNone)
        return;
    for (const TKCommandRow& row : kCommands)
        if (row.Option == option) {
            row.Handler(argument);
            return;
        }
}

QAction* Action(TKCommand command, int argument)
{
    for (const TKCommandActions::Entry& e : Actions().Entries)
        if (e.Command == command && e.Argument == argument && e.Action)
            return e.Action;
    return nullptr;
}

QAction* CommandAction(TKCommand command, int argument, QWidget& window, const char* name)
{
    TKCommandActions& all = Actions();
    QAction* action = Action(command, argument);
    if (action) {
        action->setParent(&window);
    } else {
        action = new QAction(&window);
        action->setObjectName(QString::fromLatin1(name));
        QObject::connect(action, &QAction::triggered, action, [action, command, argument](bool checked) {
            if (action->isCheckable())
                action->setChecked(!checked);
            RunCommand(command, argument);
        });
        std::erase_if(all.Entries, [](const TKCommandActions::Entry& e) { return !e.Action; });
        all.Entries.push_back({command, argument, action});
    }
    std::erase_if(all.Names, [](const TKCommandActions::Name& n) { return !n.Window || !n.Action; });
    all.Names.push_back({&window, QString::fromLatin1(name), action});
    return action;
}

QObject* FindNamed(const QWidget& window, const QString& name)
{
    if (QObject* own = window.findChild<QObject*>(name))
        return own;
    for (const TKCommandActions::Name& n : Actions().Names)
        if (n.Window == &window && n.Text == name && n.Action)
            return n.Action;
    return nullptr;
}

} // namespace kolvarin
