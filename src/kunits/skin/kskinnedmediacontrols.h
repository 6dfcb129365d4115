#pragma once

#include <array>

#include "skin/barpopupmenu.h"
#include "skin/kform.h"
#include "skin/kskinnedwindow.h"

namespace kolvarin {

// The skinned media-controls window: the speed slider and the ten
// equalizer bands as seek bars on a masked background. Main thread only.
class TKSkinnedMediaControls : public TKForm, public TKSkinnedWindow {
public:
    explicit TKSkinnedMediaControls(TKGUI& skin = GUI);

    // The skin's media-controls section on the window: its size, and every
    // element on the control that shows it (see ApplySkin in kskinapply.h).
    void ApplySkin();
    void ShowCaptionActive(bool active) override;
    // The speed and band thumbs placed for the record's values.
    void PlaceSliders();

protected:
    // The controls the section is applied to, by the design's names, which
    // are their object names too.
    TKImage* imgForm;
    TKImage* imgCaptionbar;
    TKImage* imgSpeedBackground;
    TKImage* imgSpeedBar;
    std::array<TKImage*, 10> imgEQBackground; // imgEQ0Background .. imgEQ9Background
    std::array<TKImage*, 10> imgEQBar; // imgEQ0Bar .. imgEQ9Bar
    TBarPopupMenu* popmMediaControls;
};

} // namespace kolvarin
