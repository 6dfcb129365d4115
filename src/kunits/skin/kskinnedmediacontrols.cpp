/*
 * Builds the media-controls window: a background, a caption bar, the speed seek bar and ten
 * equalizer seek bars, each bound to its element in the skin's media-controls section. ApplySkin
 * puts the record's look on the controls, and PlaceSliders moves only the thumbs to match the
 * record's current values.
 */
#include "skin/kskinnedmediacontrols.h"

#include <string>

#include "skin/kskinapply.h"
#include "skin/kskinelements.h"

namespace kolvarin {

TKSkinnedMediaControls::TKSkinnedMediaControls(TKGUI& skin) : TKSkinnedWindow(skin)
{
    setObjectName(QStringLiteral("frmMediaControls"));
    setWindowTitle(QStringLiteral("Media Controls"));
    resize(377, 185);

    imgForm = Named(new TKImage(this), "imgForm");
    imgCaptionbar = Named(new TKImage(this), "imgCaptionbar");
    imgSpeedBackground = Named(new TKImage(this), "imgSpeedBackground");
    imgSpeedBar = Named(new TKImage(this), "imgSpeedBar");
    // Band i pairs imgEQBackground[i] and imgEQBar[i] with Equalizer[i]. For band 3 the object
    // names are "imgEQ3Background" and "imgEQ3Bar".
    for (size_t band = 0; band < imgEQBar.size(); ++band) {
        const std::string number = std::to_string(band);
        imgEQBackground[band] = Named(new TKImage(this), ("imgEQ" + number + "Background").c_str());
        imgEQBar[band] = Named(new TKImage(this), ("imgEQ" + number + "Bar").c_str());
    }
    popmMediaControls = Named(new TBarPopupMenu(this), "popmMediaControls");
    // The menu is short: a side text in the manner of "KMain" that fits it.
    popmMediaControls->VerticalText = u"KEQ";
    popmMediaControls->GradientStart = gdi::RGB(0, 0, 0);

    TKSMediaControls& mc = skin.MediaControls;
    BindMover(*imgForm, *this);
    BindMover(*imgCaptionbar, *this);
    BindSeekBar(*imgSpeedBackground, *imgSpeedBar, mc.SpeedSeekBar);
    for (size_t band = 0; band < imgEQBar.size(); ++band)
        BindSeekBar(*imgEQBackground[band], *imgEQBar[band], mc.Equalizer[band]);
}

void TKSkinnedMediaControls::ApplySkin()
{
    TKGUI& skin = Skin();
    TKSMediaControls& mc = skin.MediaControls;
    SkinApplyForm(skin, *imgForm, mc.Form, *this);
    SkinApplyCaptionBar(skin, *imgCaptionbar, mc.CaptionBar);
    SkinApplySeekBar(skin, *imgSpeedBackground, *imgSpeedBar, mc.SpeedSeekBar);
    for (size_t band = 0; band < imgEQBar.size(); ++band)
        SkinApplySeekBar(skin, *imgEQBackground[band], *imgEQBar[band], mc.Equalizer[band]);
    SkinApplyPopup(skin, *popmMediaControls, mc.PopupBackground);
    OrderTabStops();
}

// Re-applies no images, so call it after the record's speed or band values change while the skin
// stays the same.
void TKSkinnedMediaControls::PlaceSliders()
{
    TKSMediaControls& mc = Skin().MediaControls;
    SkinPlaceSeekBarThumb(Skin(), *imgSpeedBackground, *imgSpeedBar, mc.SpeedSeekBar);
    for (size_t band = 0; band < mc.Equalizer.size(); ++band)
        SkinPlaceSeekBarThumb(Skin(), *imgEQBackground[band], *imgEQBar[band], mc.Equalizer[band]);
}

void TKSkinnedMediaControls::ShowCaptionActive(bool active)
{
    SkinSetCaptionActive(Skin(), *imgCaptionbar, Skin().MediaControls.CaptionBar, active);
}

} // namespace kolvarin
