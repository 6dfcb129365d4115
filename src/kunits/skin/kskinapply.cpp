/*
 * Puts a loaded skin record onto live controls. Each SkinApply routine places a control at its
 * element's position and size, decides transparency for all of the element's images together and
 * sets a starting picture. ApplySkin hides the four main windows, calls each window's own
 * ApplySkin, and shows again only those that were visible, even when one of them throws.
 * SkinSizesEveryWindow is the check that a record gives every window a usable size before it is
 * applied.
 */
#include "skin/kskinapply.h"

#include "core/desktop/kbitmaps.h"
#include "skin/kskinelements.h"
#include "skin/kskinnedmain.h"
#include "skin/kskinnedmediacontrols.h"
#include "skin/kskinnedplaylist.h"
#include "skin/kskinnedvideo.h"

namespace kolvarin {

namespace {

// Marks every image transparent with the skin's colour when any of them
// holds it; the control follows. Returns whether it did.
template <typename Images>
bool DecideTransparency(const TKGUI& skin, TKImage& control, Images images)
{
    // The scan stops at the first image that holds the colour. All images then get the same flag,
    // so every state of an element draws alike: if only a button's pressed image holds the colour,
    // all four of its images become transparent.
    bool found = false;
    for (gdi::Bitmap* image : images)
        found = found || BitmapHasColor(*image, skin.TransparentColor);
    for (gdi::Bitmap* image : images) {
        image->setTransparentColor(skin.TransparentColor);
        image->setTransparent(found);
    }
    control.SetTransparent(found);
    return found;
}

// The pointers point into the record's own array, so DecideTransparency marks the skin's images in
// place. The vector lives only for the call.
template <size_t N>
std::vector<gdi::Bitmap*> All(std::array<gdi::Bitmap, N>& images)
{
    std::vector<gdi::Bitmap*> out;
    for (gdi::Bitmap& image : images)
        out.push_back(&image);
    return out;
}

} // namespace

void SkinPlaceAt(QWidget& control, TKSPoint pos, TKSSize size)
{
    // Negative sizes count as 0, so a width of -5 gives a zero-wide control.
    control.setGeometry(pos.X, pos.Y, std::max(size.Width, 0), std::max(size.Height, 0));
}

bool SkinApplyForm(TKGUI& skin, TKImage& control, TKSForm& form, QWidget& window)
{
    // The window is sized before the background control and window shape are set from the same
    // form size.
    window.resize(std::max(form.Size.Width, 0), std::max(form.Size.Height, 0));
    return SkinApplyFormBackground(skin, control, form, window);
}

void SkinApplyImage(TKGUI& skin, TKImage& control, TKSImage& image)
{
    SkinPlaceAt(control, image.FormPos, image.Size);
    DecideTransparency(skin, control, std::vector<gdi::Bitmap*>{&image.Bitmap});
    control.SetPicture(image.Bitmap);
}

void SkinApplyButton(TKGUI& skin, TKImage& control, TKSButton& button)
{
    SkinPlaceAt(control, button.FormPos, button.Size);
    control.setVisible(button.Visible);
    DecideTransparency(skin, control, All(button.Bitmaps));
    // Image 1 is the normal state, matching the default State of 1. Image 0 is never shown here.
    control.SetPicture(button.Bitmaps[1]);
}

// Check boxes mark all their state images too, so every state looks the
// same as a button's.
void SkinApplyCheckbox(TKGUI& skin, TKImage& control, TKSCheckbox& box) { SkinApplyButton(skin, control, box); }

void SkinApplyBar(TKGUI& skin, TKImage& control, TKSBar& bar)
{
    SkinPlaceAt(control, bar.FormPos, bar.Size);
    DecideTransparency(skin, control, All(bar.Bitmaps));
    // Only the background goes on at apply time. SkinPaintBar draws the fill over it once the bar
    // has values.
    control.SetPicture(bar.Bitmaps[0]);
}

void SkinApplySeekBar(TKGUI& skin, TKImage& background, TKImage& thumb, TKSSeekBar& bar)
{
    SkinPlaceAt(background, bar.BgFormPos, bar.BgSize);
    // The thumb starts at the track's top-left. SkinPlaceSeekBarThumb later moves it along the
    // track from Value.
    SkinPlaceAt(thumb, bar.BgFormPos, bar.BarSize);
    background.setVisible(bar.Visible);
    thumb.setVisible(bar.Visible);
    // The track and the thumb decide transparency separately, so one can be opaque while the other
    // is not.
    DecideTransparency(skin, background, std::vector<gdi::Bitmap*>{&bar.BgBitmap});
    DecideTransparency(skin, thumb, All(bar.BarBitmaps));
    background.SetPicture(bar.BgBitmap);
    thumb.SetPicture(bar.BarBitmaps[0]);
}

void SkinApplyScrollLabel(TKGUI&, TKPaintbox& control, TKSScrollLabel& label)
{
    // Only the geometry is set here. SkinScrollLabelPaint sizes the buffer and draws the text.
    SkinPlaceAt(control, label.FormPos, label.Size);
}

void SkinApplyTime(TKGUI& skin, TKImage& control, TKSTime& time)
{
    // The size is the background's size, or nine glyph cells. The picture is cleared until
    // SkinPaintTime draws the digits.
    const gdi::Size size = SkinSizeTime(time);
    control.setGeometry(time.FormPos.X, time.FormPos.Y, size.cx, size.cy);
    DecideTransparency(skin, control, All(time.CharBitmaps));
    control.ClearPicture();
}

void SkinApplyResizeForm(TKGUI&, TKPaintbox& control, TKSResizeForm& form)
{
    SkinPlaceAt(control, {0, 0}, form.Size);
    // The background is composed at the description's size. SkinPaintResizeForm recomposes it at
    // the window's actual size when it paints.
    SkinComposeResizeForm(form, form.Size.Width, form.Size.Height);
    control.Invalidate();
}

void SkinApplyCaptionBar(TKGUI& skin, TKImage& control, TKSCaptionBar& bar)
{
    SkinPlaceAt(control, bar.FormPos, bar.Size);
    DecideTransparency(skin, control, All(bar.Bitmaps));
    // The inactive image comes first. SkinSetCaptionActive swaps in image 1 when the window
    // becomes active.
    control.SetPicture(bar.Bitmaps[0]);
}

void SkinApplyStatusIcon(TKGUI& skin, TKImage& control, TKSImage& icon)
{
    SkinPlaceAt(control, icon.FormPos, icon.Size);
    DecideTransparency(skin, control, std::vector<gdi::Bitmap*>{&icon.Bitmap});
    // The picture is cleared, so no status icon shows until one is set.
    control.ClearPicture();
}

void SkinApplyScrollBar(TKGUI& skin, TKImage& control, TKSScrollBar& bar)
{
    // The thumb is placed at 0,0 with its own size. SkinUpdatePlaylistScrollThumb moves it beside
    // the editor.
    SkinPlaceAt(control, {0, 0}, bar.Size);
    DecideTransparency(skin, control, All(bar.Bitmaps));
    control.SetPicture(bar.Bitmaps[0]);
}

void SkinApplyPopup(const TKGUI& skin, TBarPopupMenu& menu, const TKSImage& image)
{
    gdi::Bitmap bitmap = image.Bitmap;
    bitmap.setTransparentColor(skin.TransparentColor);
    // Unlike DecideTransparency, transparency is set whether or not the colour occurs. The bar
    // width is the image width plus 2, so a 20-pixel image gives 22.
    bitmap.setTransparent(true);
    menu.SetBitmap(bitmap);
    menu.SetBarWidth(image.Bitmap.width() + 2);
}

void ApplySkin(const TKSkinWindows& windows)
{
    // Visibility is recorded before hiding, so restore shows only the windows that were visible.
    // Null entries are skipped.
    QWidget* const shown[] = {windows.Main, windows.Playlist, windows.MediaControls, windows.Video};
    bool visible[std::size(shown)] = {};
    for (size_t i = 0; i < std::size(shown); ++i) {
        visible[i] = shown[i] && shown[i]->isVisible();
        if (shown[i])
            shown[i]->hide();
    }
    // The full-screen bar is hidden but is not in the restore list, so it stays hidden.
    if (windows.FullscreenControl)
        windows.FullscreenControl->hide();
    // A failed apply must not leave the windows hidden for the skin applied next.
    const auto restore = [&] {
        for (size_t i = 0; i < std::size(shown); ++i)
            if (visible[i])
                shown[i]->show();
    };
    // Windows are applied in the order main, playlist, media controls, video. An exception stops
    // the rest, restores visibility and is rethrown.
    try {
        if (windows.Main)
            windows.Main->ApplySkin();
        if (windows.Playlist)
            windows.Playlist->ApplySkin();
        if (windows.MediaControls)
            windows.MediaControls->ApplySkin();
        if (windows.Video)
            windows.Video->ApplySkin();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

bool SkinSizesEveryWindow(const TKGUI& skin)
{
    // Resizable windows are judged by OpeningSize. A description size of 0x0 with a minimum of
    // 200x100 becomes 200x100 and passes.
    auto sized = [](const TKSSize& size) { return size.Width > 0 && size.Height > 0; };
    return sized(skin.Main.Form.Size) && sized(skin.MediaControls.Form.Size) &&
           sized(OpeningSize(skin.Playlist.ResizeForm)) && sized(OpeningSize(skin.Video.ResizeForm));
}

} // namespace kolvarin
