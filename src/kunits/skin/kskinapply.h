#pragma once

#include <algorithm>

#include <QWidget>

#include "skin/barpopupmenu.h"
#include "skin/kcontrol.h"
#include "skin/kgui.h"
#include "skin/kpaintbox.h"

namespace kolvarin {

class TKSkinnedMain;
class TKSkinnedPlaylist;
class TKSkinnedMediaControls;
class TKSkinnedVideo;
class TKSkinnedFullscreenControl;

// The windows a skin is applied to; a missing one is skipped.
struct TKSkinWindows {
    TKSkinnedMain* Main = nullptr;
    TKSkinnedPlaylist* Playlist = nullptr;
    TKSkinnedMediaControls* MediaControls = nullptr;
    TKSkinnedVideo* Video = nullptr;
    TKSkinnedFullscreenControl* FullscreenControl = nullptr;
};

// Puts the loaded skin each window was made on onto the main, playlist,
// media-controls and video windows (each window's ApplySkin: its sizes, and
// every element on the control that shows it). The windows are hidden
// meanwhile and keep their visibility; the full-screen bar ends hidden (its
// own ApplySkin puts the skin on it). Main thread only.
void ApplySkin(const TKSkinWindows& windows);

// True when the skin gives the main, playlist, media-controls and video
// windows a width and a height (a resizable window its size or its minimum),
// so each can be seen and found again; a skin that does not is not applied.
bool SkinSizesEveryWindow(const TKGUI& skin);

// The control at pos with size (a negative size counts as 0).
void SkinPlaceAt(QWidget& control, TKSPoint pos, TKSSize size);

// The apply routines per element kind. An element whose images hold the
// skin's transparent colour is drawn transparently: its images and the
// control's picture are marked with that colour and the control lets those
// pixels through; otherwise the control is opaque. A form gives the window
// its size too.
bool SkinApplyForm(TKGUI& skin, TKImage& control, TKSForm& form, QWidget& window);
void SkinApplyImage(TKGUI& skin, TKImage& control, TKSImage& image);
void SkinApplyButton(TKGUI& skin, TKImage& control, TKSButton& button);
void SkinApplyCheckbox(TKGUI& skin, TKImage& control, TKSCheckbox& box);
void SkinApplyBar(TKGUI& skin, TKImage& control, TKSBar& bar);
void SkinApplySeekBar(TKGUI& skin, TKImage& background, TKImage& thumb, TKSSeekBar& bar);
void SkinApplyScrollLabel(TKGUI& skin, TKPaintbox& control, TKSScrollLabel& label);
void SkinApplyTime(TKGUI& skin, TKImage& control, TKSTime& time);
void SkinApplyResizeForm(TKGUI& skin, TKPaintbox& control, TKSResizeForm& form);
void SkinApplyCaptionBar(TKGUI& skin, TKImage& control, TKSCaptionBar& bar);
void SkinApplyStatusIcon(TKGUI& skin, TKImage& control, TKSImage& icon);
void SkinApplyScrollBar(TKGUI& skin, TKImage& control, TKSScrollBar& bar);
// The side bar of a window's popup menu: the picture (its transparent
// colour left out), bar width its width + 2.
void SkinApplyPopup(const TKGUI& skin, TBarPopupMenu& menu, const TKSImage& image);

// The sizes, background, resizer and caption of a window the user may
// resize (Record: the playlist's or the video window's section).
template <class Record>
void SkinApplyResizable(TKGUI& skin, QWidget& window, TKPaintbox& form, TKImage& resizer, TKImage& caption, Record& r)
{
    window.setMinimumSize(std::max(r.ResizeForm.DefaultSize.Width, 0), std::max(r.ResizeForm.DefaultSize.Height, 0));
    window.resize(std::max(r.ResizeForm.Size.Width, 0), std::max(r.ResizeForm.Size.Height, 0));
    SkinApplyResizeForm(skin, form, r.ResizeForm);
    SkinApplyImage(skin, resizer, r.Resizer);
    SkinApplyCaptionBar(skin, caption, r.CaptionBar);
}

} // namespace kolvarin
