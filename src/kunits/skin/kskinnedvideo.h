#pragma once

#include <optional>

#include <QWidget>

#include "skin/hoverimage.h"
#include "skin/kpaintbox.h"
#include "skin/kskinnedwindow.h"
#include "skin/ktransportpanel.h"

namespace kolvarin {

// The skinned video window as the skin engine needs it: a resizable
// frameless window (not a TKForm: it neither snaps nor docks) with its
// composed background, size grip, caption and the video panel inside the
// edges and borders. The video side derives from it. Main thread only.
class TKSkinnedVideo : public QWidget, public TKSkinnedWindow {
public:
    explicit TKSkinnedVideo(TKGUI& skin = GUI);

    // The skin's video section on the window: its sizes, background,
    // resizer and caption, laid out for the size (see ApplySkin in
    // kskinapply.h).
    void ApplySkin();
    void ShowCaptionActive(bool active) override;

    TKPaintbox* imgForm;
    QWidget* pnlVideo;
    TKImage* imgCaptionBar;
    TKImage* imgResizer;

    // Grip, caption, composed background and video panel for the current
    // size; runs on every resize once a skin is loaded.
    void FormResize();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The full-screen control bar: a frameless strip shown over the full-screen
// video, with the controls of the skin's VideoFullscreenControl section.
class TKSkinnedFullscreenControl : public QWidget, public TKSkinnedWindow {
public:
    explicit TKSkinnedFullscreenControl(TKGUI& skin = GUI);

    // The skin's full-screen bar section on the bar: its size, and every
    // element on the control that shows it; the bar ends hidden.
    void ApplySkin();

    // The bar's status, progress, volume, mute and time elements.
    TKTransportPanel& Panel() { return *panel_; }
    const TKTransportPanel& Panel() const { return *panel_; }

protected:
    // The controls the section is applied to, by the design's names, which
    // are their object names too. The panel binds those it shows.
    friend class TKTransportPanel;
    TKImage* imgForm;
    TKImage* imgScrollabelBackground;
    TKPaintbox* imgScrolllabel;
    TKImage* imgProgressBar;
    TKImage* imgProgressSeekbarBackground;
    TKImage* imgProgressSeekbarBar;
    TKImage* imgVolume;
    TKImage* imgVolumeSeekbarBackground;
    TKImage* imgVolumeSeekbarBar;
    THoverImage* imgCloseButton;
    THoverImage* imgTJBackwardButton;
    THoverImage* imgPlayButton;
    THoverImage* imgPauseButton;
    THoverImage* imgStopButton;
    THoverImage* imgTJForwardButton;
    TKImage* imgMuteCheckbox;
    TKImage* imgTime;

private:
    std::optional<TKTransportPanel> panel_;
};

} // namespace kolvarin
