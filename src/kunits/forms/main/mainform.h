#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QIcon>
#include <QString>
#include <QTimer>

class QAction;
class QMenu;

#include "base/signal.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/configarea.h"
#include "forms/commands/menutable.h"
#include "forms/commands/useractions.h"
#include "forms/main/mainformadder.h"
#include "forms/main/playtimers.h"
#include "playback/ksystem.h"
#include "skin/kskinnedmain.h"

namespace kolvarin {

// The command of a media key (the hook's message 2026: next, previous,
// stop, play/pause); None for any other application command.
TKCommand MediaKeyCommand(int64_t appCommand);

// The player's main window: the skinned main window with the play system's
// actions behind its buttons, check boxes and bars, its timers, its status
// text, the hook library's messages and dropped files. It shows what the
// play system's properties say, keeps its timers (TKPlayTimers), and is the
// user actions' view (TKActionView). Created first among the windows; the guarded
// handlers wait for AppInitialized and stop at AppKilled. Main thread only.
class TfrmMain : public TKSkinnedMain, public TKActionView {
public:
    explicit TfrmMain(TKGUI& skin = GUI);
    ~TfrmMain() override;

    // The command line asked to play: 10 ms later what plays stops and the
    // focused or first entry starts (timCommandPlay).
    void StartCommandPlay();

    // The volume and the mute state, shown on every panel (this window's
    // and the full-screen bar's), whichever the user moved.
    void ShowVolume(const TKPanelValue& volume) override;
    void ShowMute(bool on) override;

    // Shows or hides the playlist or media-controls window.
    static void SetPlaylistVisible(bool on);
    static void SetMediaControlsVisible(bool on);

    // Adding to the playlist (see TKFileAdder: the window stays responsive,
    // the status shows the progress, Esc cancels). Dropped files and the
    // eject button replace the playlist and play the first new entry; the
    // add-files action appends. A folder adds every file below it. Dropped
    // names keep the order of the drop, chosen files go in name order.
    void DropFiles(std::vector<std::u16string> names);
    void AddFromPlaylistExecute();
    void AddFromEjectExecute();
    void AddDirExecute();
    void AddDirectory(const std::u16string& folder);
    // The chosen files of the two add-files actions; clear replaces the playlist.
    void AddFiles(std::vector<std::u16string> names, bool clear);
    // The adder is at work: the names of the last add are not all in yet,
    // or the list they replace waits to know whether one of them plays.
    bool Adding() const { return adder_.Busy() || (replacement_ && !replacement_->Settled()); }
    // The add-files dialog's filter (Qt's "name (*.a *.b);;..." form).
    const QString& AddFilesFilter() const { return addFilesFilter_; }
    void SetAddFilesFilter(QString filter) { addFilesFilter_ = std::move(filter); }

    // The hook library's messages (2025 key, 2026 application command, 2027
    // mouse); keyState stands in for the keyboard state (1 Shift, 2 Alt, 4 Ctrl).
    void HookMessage(int message, uint64_t wParam, int64_t lParam, uint8_t keyState);

    // The main popup menu (popmMain, built from a table) by the design's
    // names of its submenus ("Video1", "Debug1", ...); null for another name.
    // The debug menu fills Debug1 and shows it when debugging is on; the
    // video window fills MonitorOutput1. The items are the commands' actions
    // (forms/commands/commands.h: Action).
    QMenu* Submenu(std::string_view name) const;
    // The play-mode menu (popmPlaymode).
    QMenu* PlayModeMenu() const { return popmPlaymode_; }
    // The main menu's item images, by index: 0 about, 1 help centre, 2
    // configuration, 3 close, 4 live update, 5 minimise, 6 restore, 7 full
    // screen, 8 desktop, 9 window.
    static std::array<QIcon, 10> MainMenuImages();

    void Main1Click();
    void Mediacontrols1Click();
    void Playlistwindow1Click();
    // Starts the live-update program, or says it is missing.
    static void LiveUpdate1Click(bool autoStart);
    void AudioLiveStreamRecordClick();
    void AudioLiveStreamStopClick();
    // Mode 0 switches the play mode off (keeping the mode); 1 to 4 choose it.
    void SetPlayMode(int mode);
    // The balance command's handler: the slider at value (0 left, 100 the
    // centre, 200 right), the setting, the play system, and the texts.
    void SetBalance(int value);
    // The play mode kept in the settings through the play system, whose
    // listeners hear it.
    void StorePlayMode(bool enabled, int mode);
    // The window shows what the play system's properties say (status line,
    // progress, time, menus, check marks of what it changes by itself, the
    // tray's hint and balloons), and keeps its timers.
    void FollowPlaySystem(TKSystem& system);
    // The play system's timers this window keeps.
    TKPlayTimers& PlayTimers() { return playTimers_; }
    // The address the tell-a-friend item opens.
    static std::u16string TellAFriendLink();
    // The main window is being activated: its caption active, the others
    // inactive, the visible player windows raised without activation.
    void FormActivate() override;

    // Tray icon and taskbar button by ShowKolvarinIn: 0 button, 1 icon, 2 both.
    void SetTrayMode();
    // The six check boxes show the settings: the playlist and media-controls
    // windows shown, mute, play mode, automatic full screen and resizing.
    void ShowCheckboxes();
    // The play button shows its pressed picture (while paused) or its own.
    void ShowPlayButtonPressed(bool pressed);
    // The balance thumb and every bar of the panels placed for its value.
    void PlaceBars();

    // The status line (and the title and tray hint with it), whoever
    // shows: the play system or a window's passing text.
    std::u16string StatusText() const override { return statusText_; }
    void SetStatusText(const std::u16string& text);
    TKStatusIcon StatusIcon() const { return statusIcon_; }
    void SetStatusIcon(TKStatusIcon icon) override;
    // Tag -1 marks a medium without known length.
    void SetProgressBar(int tag, bool enabled, int64_t max, int64_t position);
    void SetProgressPosition(bool enabled, int64_t position);
    // The user drags a progress bar (this window's or the full-screen bar's).
    bool SeekBarDragging() const;
    // Restarts the scrolling of the status labels.
    void RestartScrollLabels();
    // Hours, minutes, seconds; -1, -1, -1 shows blank digits.
    void ShowTime(int hours, int minutes, int seconds, bool remaining);
    void RefreshPlaylist();
    // A balloon of the tray icon.
    void ShowBalloon(const std::u16string& title, const std::u16string& text, int seconds, bool errorIcon);
    // The record item of the live-stream submenu, and stop recording's.
    void SetRecordChecked(bool on);

    // TKActionView
    TKPanelValue ShownVolume() const override { return Panel().Volume(); }
    double ShownVolumePercent() const override { return Panel().VolumePercent(); }
    void ShowStatusText(const std::u16string& text, bool passing) override;
    void EndOSDAfter(int ms) override;
    const QWidget* Widget() const override { return this; }
    bool Minimized() const override { return isMinimized(); }
    void BringToFront() override;

protected:
    void ButtonClicked(THoverImage& button) override;
    void CheckboxToggled(TKImage& box) override;
    void BarChanged(TKImage& bar, TKDragPhase phase) override;
    void SeekBarChanged(TKImage& thumb, TKDragPhase phase) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the play system's properties and events change here.
    void ShowProgress(const TKProgress& progress);
    void ShowMediumMenus(const TKMediumMenus& menus);
    void MediumStarted();
    void ClearAnalyzer();
    // The check box shows the value: state 3 and Tag 1 on, state 1 and Tag 0 off.
    void SetCheckbox(TKImage& control, TKSCheckbox& element, bool on);
    // What the window's own timers run.
    void OSDResetTimerTimer();
    void StatusResetTimerTimer();
    void timCommandPlayTimer();
    // What a transport or caption button runs; None for the others.
    TKCommand ButtonCommand(const THoverImage& button) const;
    // What an Apply of the configuration dialog changed that this window shows.
    void ConfigurationApplied(TConfigArea area);
    // The progress bar or seek bar (the skin shows one) dragged to value.
    void ProgressChanged(TKDragPhase phase, int64_t value);
    // The balance slider moved or reset: the balance command with its value.
    void BalanceChanged(TKDragPhase phase);
    void BindTimeAndAnalyzer();
    void CreateMenus();
    // Adds the names through the adder with `add` (true when the playlist
    // took the name), the wait icon and `status` showing; with replace the
    // list's entries go once the run has added something (see
    // TKPlaylistReplacement). `after` runs when the adder is done; a run that
    // added nothing says why in the status line and the log.
    void StartAdding(std::vector<std::u16string> names, const std::u16string& status, bool replace,
                     std::function<bool(const std::u16string& name)> add, std::function<void(size_t added)> after);

    TKPlayTimers playTimers_;
    // The window's own timers: the on-screen text's and the status text's
    // end, and the command line's play.
    QTimer osdResetTimer_;
    QTimer statusResetTimer_;
    QTimer commandPlayTimer_;
    TKFileAdder adder_;
    // The list the adding replaces, while it waits to know what plays.
    std::shared_ptr<TKPlaylistReplacement> replacement_;
    QString addFilesFilter_;
    TKMenu mainMenu_;
    std::vector<TKConnection> playSystem_;
    // The progress the play system last asked for: a new range shows at
    // once, a new position waits for a drag of the bar to end.
    TKProgress shownProgress_;
    QMenu* popmPlaymode_ = nullptr;
    std::u16string statusText_;
    // The status text saved while the adder shows its progress.
    std::u16string savedStatusText_;
    // Why the last run of the adder added nothing (empty when it added).
    std::u16string nothingAddedStatus_;
    TKStatusIcon statusIcon_ = TKStatusIcon::Stopped;
};

} // namespace kolvarin
