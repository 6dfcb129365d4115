#pragma once

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QTimer>

#include "skin/barpopupmenu.h"
#include "skin/hoverimage.h"
#include "skin/kform.h"
#include "skin/kpaintbox.h"
#include "skin/kskinnedwindow.h"
#include "skin/ktransportpanel.h"
#include "skin/ktrayicon.h"

namespace kolvarin {

// The skinned main window: the controls that the skin's main section is
// applied to (ApplySkin), each bound to its element for look and mouse
// behaviour. The docking master (Tag 1). The player's main window derives
// from it and acts in the hooks of TKSkinnedWindow. Controls are owned by
// the window (Qt children); the stacking order is the declaration order,
// the background lowest. Main thread only.
class TKSkinnedFullscreenControl;
class TSpectrum;

class TKSkinnedMain : public TKForm, public TKSkinnedWindow {
public:
    explicit TKSkinnedMain(TKGUI& skin = GUI);

    // The skin's main section on the window: its size, and every element on
    // the control that shows it (see ApplySkin in kskinapply.h).
    void ApplySkin();
    void ShowCaptionActive(bool active) override;

    // The full-screen bar, whose label scrolls too while it is shown.
    void SetFullscreenControl(TKSkinnedFullscreenControl* bar);

    // The painter the analyzer draws with (not owned) and where its frames
    // come from: frames fills 512 values and returns true while a medium
    // plays; unset or false shows the background.
    void SetSpectrum(TSpectrum* spectrum, std::function<bool(std::span<float>)> frames);
    TSpectrum* Spectrum() const { return spectrum_; }
    // Whether the analyzer is switched on and draws bars (0) or lines (1),
    // as the settings say; the painter takes the style too.
    void SetSpectrumStyle(bool shown, int style);
    bool SpectrumShown() const { return spectrumShown_; }
    int SpectrumStyle() const { return spectrumStyle_; }
    // The analyzer's size, which its painter is made for.
    QSize AnalyzerSize() const;

    // This window's status, progress, volume, mute and time elements.
    TKTransportPanel& Panel() { return *panel_; }
    const TKTransportPanel& Panel() const { return *panel_; }
    // This window's panel and the full-screen bar's: every place those
    // elements show.
    std::vector<TKTransportPanel*> Panels();

    // The 45 ms timer's work: one step of the scroll labels and one analyzer
    // frame, once start-up has finished. The timer runs from creation; it
    // rests while neither this window nor the full-screen bar can be seen,
    // and runs again when one of them shows; it rests too once nothing
    // plays, no status label scrolls and the analyzer's frame stands still,
    // until a play or a new status text wakes it.
    void AnalyzerSLTimerTimer();
    bool AnalyzerRunning() const { return analyzerTimer_.isActive(); }
    // One analyzer frame: the spectrum when the data gives one, else the
    // skin's analyzer background. Whether it differs from the one shown.
    bool PaintAnalyzer();

    // The main popup menu, which the tray icon opens too.
    TBarPopupMenu* MainMenu() const { return popmMain; }
    // The notification-area icon, with the main menu; hidden until the tray
    // mode shows it.
    TKTrayIcon& TrayIcon() { return trayIcon_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A play started or a new status text: the 45 ms timer runs again.
    void WakeAnalyzer();
    const TKSkinnedFullscreenControl* FullscreenControl() const { return fullscreenControl_; }

    // The controls the main section is applied to, by the design's names,
    // which are their object names too. The panel binds those it shows.
    friend class TKTransportPanel;
    TKImage* imgForm;
    TKImage* imgCaptionbar;
    TKPaintbox* imgAnalyzer;
    TKImage* imgScrollabelBackground;
    TKPaintbox* imgScrolllabel;
    TKImage* imgProgressBar;
    TKImage* imgProgressSeekbarBackground;
    TKImage* imgProgressSeekbarBar;
    TKImage* imgVolume;
    TKImage* imgVolumeSeekbarBackground;
    TKImage* imgVolumeSeekbarBar;
    TKImage* imgBalanceBackground;
    TKImage* imgBalanceBar;
    THoverImage* imgCloseButton;
    THoverImage* imgMinimizeButton;
    THoverImage* imgRewindButton;
    THoverImage* imgPlayButton;
    THoverImage* imgPauseButton;
    THoverImage* imgStopButton;
    THoverImage* imgForwardButton;
    THoverImage* imgEjectButton;
    THoverImage* imgConfigButton;
    TKImage* imgMuteCheckbox;
    TKImage* imgPlaymodeCheckbox;
    TKImage* imgAutofullscreenCheckbox;
    TKImage* imgAutoVideoResizeCheckbox;
    TKImage* imgPlaylistCheckbox;
    TKImage* imgEqualizerCheckbox;
    TKImage* imgTime;
    TKImage* imgStatus;
    TBarPopupMenu* popmMain;

private:
    bool AnalyzerSeen() const;
    // The six check boxes with their elements.
    std::vector<std::pair<TKImage*, TKSCheckbox*>> Checkboxes() const;

    QTimer analyzerTimer_;
    std::function<bool(std::span<float>)> spectrumData_;
    TSpectrum* spectrum_ = nullptr;
    bool spectrumShown_ = true;
    int spectrumStyle_ = 1;
    TKSkinnedFullscreenControl* fullscreenControl_ = nullptr;
    TKTrayIcon trayIcon_;
    std::optional<TKTransportPanel> panel_;
};

} // namespace kolvarin
