#pragma once

// TfrmVideo: the skinned window the video plays in. It holds the display
// component the video side's filter graph renders into, and the popup
// menu. What is no window (the medium's tracks, display modes, ratio and
// zoom, the disc's commands, screenshots, the equalizer and spectrum on the
// side's DSP filter) is its controller's (video/videocontroller.h): the
// menus show the controller's track lists and modes as they change, and
// the window moves the display, sizes itself and shows the on-screen text
// when the controller asks. The program has one (TKForms::Video). Main
// thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <QPointer>
#include <QTimer>

#include "base/signal.h"
#include "forms/video/screensaver.h"
#include "forms/video/videomenus.h"
#include "skin/kskinnedvideo.h"
#include "video/kvideohost.h"
#include "video/videocontroller.h"

class QMenu;

namespace kolvarin {

class TKVideoOSD;
class TfrmVideoFullscreenControl;

class TfrmVideo : public TKSkinnedVideo, public video::TKVideoHost, private video::TKVideoView {
public:
    explicit TfrmVideo(TKGUI& skin = GUI);
    ~TfrmVideo() override;

    video::TKVideoController& Controller() { return *controller_; }
    // The popup menu's items, by the names the language texts use.
    const TKVideoPopupMenu& Menus() const { return menu_; }
    // The main window's monitor menu, which shows this window's monitor items.
    void SetMainMonitorMenu(QMenu* menu) { mainMonitorOutput_ = menu; }
    // The full-screen bar, handed over by the program; its close button puts
    // the video back in this window.
    void SetFullscreenBar(TfrmVideoFullscreenControl* bar);

    // One item per monitor, shown in this window's monitor menu and the main
    // window's; a click moves full screen there.
    void RefreshOutputMonitors();
    // The hot keys' steps through the ratio and monitor items.
    void NextAspectRatio();
    void NextMonitorOutput();

    // --- settings the configuration dialog applies at once -------------------
    // The cursor hides after 3000 ms without a move with HideCursor, else never.
    void ApplyCursorHiding();
    // The full-screen control bar on or off; off hides a bar on show.
    void ApplyFullscreenControl();

    // The screen saver is held off while a video plays (not paused) and
    // NoScreensaver is set, in every display mode; the on-screen text's
    // timer checks it. Tests put a fake screen saver.
    void SetScreensaver(TKScreensaver& screensaver) { screensaverInhibit_.SetScreensaver(screensaver); }
    bool ScreensaverInhibited() const { return screensaverInhibit_.Held(); }
    // Draws the pending on-screen text over the video, or removes it when
    // none is pending. A prepared video's 45 ms timer runs it and the
    // display's idle routine (cursor hiding, the full-screen bar).
    void PaintOSD();

    // --- the video side's calls (TKVideoHost) -------------------------------
    video::TDSVideoWindowEx2& VideoDisplay() override { return *display_; }
    // With video: menus filled, colours applied, zoom, display mode;
    // without: the window hides.
    void VideoPrepared(TKSystem& system, bool hasVideo, bool dvd) override;
    void WriteFilterGraphToLog() override;
    void VideoReset(bool fullStop) override;
    // Items by system type and pause state.
    void UpdateVideoMenu() override;
    void VideoSizeChanged(int width, int height) override;
    bool Visible() override { return isVisible(); }
    void ToForeground() override;
    void CalculateVideoRatio() override;
    void ResetSpeedItems() override;
    void SetVideoDefaults() override;
    // The list dialog "Choose video filter script" over the candidates.
    bool ChooseScript(const std::vector<std::string>& candidates, std::string& chosen, bool& dontAskAgain) override;
    dsp::TQxEqualizer* Equalizer() override;
    bool GetSpectrumData(std::span<float> values) override;

protected:
    void FormActivate() override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The commands the window and its controller run.
    void RegisterCommands();
    // What the controller asks of the window (TKVideoView).
    void ShowMode(uint8_t mode) override;
    void SizeClient(QSize size) override;
    void ShowText(const std::u16string& text, int ms) override;

    // The window's part of a picture: zoom, popup image, monitors, menu and
    // display mode.
    void ShowVideo(TKSystem& system, bool dvd);
    void EnterFullscreenOrDesktop(bool desktop);
    bool EscapeLeavesFullScreen(const QEvent& event) const;
    void KeepScreensaverAway();
    // What the user actions ask of this window, answered while it lives.
    void InstallUserActionHooks();

    // --- the menus (videoformmenus.cpp) ---------------------------------------
    // The controller's list in its submenu; a click selects the choice.
    void ShowTracks(video::TKTrackMenu menu);
    // The items of the modes, ratios, zooms, speeds and monitors ticked.
    void ShowModes(const video::TKVideoModes& modes);
    // One item per filter of the graph, ticked when it has property pages.
    void ShowFilters();
    // The monitor item of the display's monitor ticked (none without one).
    void TickMonitors();
    // The monitor items gone from both monitor menus.
    void ClearMonitorItems();
    void SelectMonitorOutput(int monitor);
    // Before the popup opens: the stream, jump and filter menus are enabled
    // exactly when they have items.
    void PopupOpens();

    video::TDSVideoWindowEx2* display_ = nullptr;
    std::unique_ptr<video::TKVideoController> controller_;
    TKVideoPopupMenu menu_;
    TKVideoOSD* osdLabel_ = nullptr;
    QTimer osdTimer_;
    QPointer<QMenu> mainMonitorOutput_;
    TfrmVideoFullscreenControl* fullscreenBar_ = nullptr;
    TKDBusScreensaver dbusScreensaver_;
    TKScreensaverInhibit screensaverInhibit_{dbusScreensaver_};
    TKConnection tracksChanged_, modeChanged_;
};

} // namespace kolvarin
