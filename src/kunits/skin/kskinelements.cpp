/*
 * Runs the skin elements at run time. It draws button and check box states, bar fills, seek-bar
 * and playlist scroll thumbs, the scrolling label, the time display, the composed background of a
 * resizable window and the playlist and video layouts, and it turns mouse input into values.
 * Mapping between values and pixels goes through 128-bit MulDiv and MulDivRound, clamped back to
 * int64. The shared dragState holds the grab offset and dragging flag for the thumb being dragged:
 * a MouseDown sets it, MouseMove reads it and MouseUp clears it, so only one thumb drag can be
 * under way at a time.
 */
#include "skin/kskinelements.h"

#include <algorithm>

#include "base/bounds.h"
#include "core/desktop/kbitmaps.h"
#include "skin/kgui_p.h"
#include "skin/windowshape.h"

namespace kolvarin {

namespace {

using Wide = __int128;

TKSkinDragState dragState;

// A result outside int64 is clamped to the nearest limit instead of wrapping.
int64_t Narrow(Wide value)
{
    const Wide lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(std::clamp(value, lo, hi));
}

// a x b / c truncated toward zero; c must not be 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) { return Narrow(Wide(a) * b / c); }

// a x b / c rounded to the nearest integer, halves to even; c > 0.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c)
{
    // C++ division truncates toward zero, so a negative remainder is shifted to give the floor,
    // then halves go to the even neighbour. For -7/2: q=-3, r=-1, which becomes r=1, q=-4, and
    // since 2r equals c and q is even the result stays -4. For 7/2: q=3, r=1, so the result rounds
    // up to 4.
    const Wide n = Wide(a) * b;
    Wide q = n / c;
    Wide r = n % c;
    if (r < 0) {
        r += c;
        q -= 1;
    }
    if (2 * r > c || (2 * r == c && (q & 1) != 0))
        q += 1;
    return Narrow(q);
}

void Place(QWidget& control, TKSPoint pos, TKSSize size)
{
    control.setGeometry(pos.X, pos.Y, std::max(size.Width, 0), std::max(size.Height, 0));
}

// In the seek-bar numbering, values 0 and 1 are the vertical orientations.
bool IsVertical(uint8_t seekAlign) { return seekAlign == sbaUpToDown || seekAlign == sbaDownToUp; }

} // namespace

TKSkinDragState& SkinDragState() { return dragState; }

void SkinShowButton(const TKGUI&, TKImage& control, const TKSButton& button)
{
    Place(control, button.FormPos, button.Size);
    // States above 3 leave the picture as it was. State 0 would show the unused image 0.
    if (button.State <= 3)
        control.SetPicture(button.Bitmaps[button.State]);
}

bool SkinButtonMouseDown(const TKGUI& skin, TKImage& control, TKSButton& button, TMouseButton mouse)
{
    if (mouse != TMouseButton::mbLeft)
        return false;
    // Only the left button presses. Other buttons return false and change nothing.
    button.State = 3;
    SkinShowButton(skin, control, button);
    return true;
}

void SkinButtonMouseEnterLeave(const TKGUI& skin, TKImage& control, TKSButton& button, bool entered)
{
    button.State = entered ? 2 : 1;
    SkinShowButton(skin, control, button);
}

bool SkinButtonMouseUp(const TKGUI& skin, TKImage& control, TKSButton& button, TMouseButton mouse, bool mouseOver)
{
    if (mouse != TMouseButton::mbLeft)
        return false;
    // Returns true only for a left release over the control, meaning a completed click.
    button.State = mouseOver ? 2 : 1;
    SkinShowButton(skin, control, button);
    return mouseOver;
}

void SkinSetCheckboxState(const TKGUI& skin, TKImage& control, const TKSCheckbox& box)
{
    SkinShowButton(skin, control, box);
}

void SkinCheckboxMouseDown(const TKGUI& skin, TKImage& control, TKSCheckbox& box)
{
    box.State = 2;
    SkinSetCheckboxState(skin, control, box);
}

void SkinCheckboxMouseUp(const TKGUI& skin, TKImage& control, TKSCheckbox& box)
{
    // Tag holds the checked flag, and each left release toggles it: a Tag of 0 becomes 1 and shows
    // state 3, checked.
    const bool checked = control.Tag == 0;
    control.Tag = checked ? 1 : 0;
    box.State = checked ? 3 : 1;
    SkinSetCheckboxState(skin, control, box);
}

void SkinSetCaptionActive(const TKGUI&, TKImage& control, const TKSCaptionBar& bar, bool active)
{
    control.SetPicture(bar.Bitmaps[active ? 1 : 0]);
}

void SkinPlaceImage(const TKGUI&, TKImage& control, const TKSImage& image)
{
    Place(control, image.FormPos, image.Size);
    control.SetPicture(image.Bitmap);
}

bool SkinSetWindowRegion(QWidget& window, const gdi::Region& region)
{
    SetWindowShape(window, region.toQRegion());
    return true;
}

bool SkinClearWindowRegion(QWidget& window)
{
    ClearWindowShape(window);
    return true;
}

bool SkinApplyFormBackground(const TKGUI& skin, TKImage& control, TKSForm& form, QWidget& window)
{
    // The picture covers the window from 0,0. A masked form gets a region built from its bitmap
    // and the transparent colour, stored in form.Region and set as the window shape. An unmasked
    // form has its shape cleared.
    Place(control, {0, 0}, form.Size);
    control.SetPicture(form.Bitmap);
    if (!form.Masked)
        return SkinClearWindowRegion(window);
    form.Region = CreateRegionFromBitmap(form.Bitmap, skin.TransparentColor);
    return SkinSetWindowRegion(window, form.Region);
}

void SkinComposeResizeForm(TKSResizeForm& form, int width, int height)
{
    const auto& e = form.EdgeBitmaps;
    gdi::Bitmap& bg = form.Background;
    const int w = std::max(width, 0), h = std::max(height, 0);
    bg.setSize(w, h);
    gdi::Canvas canvas(bg);
    // White is the base, the centre tile covers everything, then the edges are drawn and the
    // corners go last. With 300-pixel width and 10-pixel top corners, the top tile spans x from 10
    // to 290.
    canvas.brush = {gdi::BrushStyle::Solid, gdi::RGB(255, 255, 255)};
    canvas.fillRect({0, 0, w, h});
    TileBitmap(e[eCenter], bg, {0, 0, w, h});
    BlitBitmapAt(e[eTopLeft], bg, 0, 0);
    TileBitmap(e[eTop], bg, {e[eTopLeft].width(), 0, w - e[eTopRight].width(), e[eTop].height()});
    BlitBitmapAt(e[eTopRight], bg, w - e[eTopRight].width(), 0);
    TileBitmap(e[eLeft], bg, {0, e[eTopLeft].height(), e[eLeft].width(), h - e[eBottomLeft].height() + 1});
    TileBitmap(e[eRight], bg, {w - e[eRight].width(), e[eTopRight].height(), w, h - e[eBottomRight].height() + 1});
    BlitBitmapAt(e[eBottomLeft], bg, 0, h - e[eBottomLeft].height());
    TileBitmap(e[eBottom], bg, {e[eBottomLeft].width(), h - e[eBottom].height(), w - e[eBottomRight].width() + 1, h});
    BlitBitmapAt(e[eBottomRight], bg, w - e[eBottomRight].width(), h - e[eBottomRight].height());
}

bool SkinPaintResizeForm(const TKGUI& skin, TKPaintbox& control, TKSResizeForm& form, QWidget& window)
{
    // Size follows the window on every paint, so the composed background and region always match
    // the current window size.
    form.Size = {window.width(), window.height()};
    Place(control, {0, 0}, form.Size);
    SkinComposeResizeForm(form, form.Size.Width, form.Size.Height);
    control.Invalidate();
    if (!form.Masked)
        return SkinClearWindowRegion(window);
    form.Region = CreateRegionFromBitmap(form.Background, skin.TransparentColor);
    return SkinSetWindowRegion(window, form.Region);
}

void SkinPaintBar(const TKGUI& skin, TKImage& control, const TKSBar& bar)
{
    Place(control, bar.FormPos, bar.Size);
    control.SetPicture(bar.Bitmaps[0]);
    const int64_t range = bar.Max - bar.Min;
    // With Max at or below 0, or an empty range, only the background shows.
    if (bar.Max <= 0 || range <= 0)
        return;
    const int64_t value = std::clamp(bar.Value, bar.Min, bar.Max);
    const gdi::Bitmap& fill = bar.Bitmaps[1];
    const int width = bar.Size.Width, height = bar.Size.Height;
    gdi::Bitmap part;
    auto clearTo = [&](int w, int h) {
        part.setSize(w, h);
        gdi::Canvas canvas(part);
        canvas.brush = {gdi::BrushStyle::Solid, skin.TransparentColor};
        canvas.fillRect({0, 0, w, h});
    };
    gdi::Canvas canvas(part);
    switch (bar.Align) {
    case baLeftToRight: {
        // With width 100, Min 0, Max 200 and Value 50, w = 100*50/200 = 25, so 25 pixels of fill
        // start at the left.
        const int w = static_cast<int>(MulDiv(width, value - bar.Min, range));
        clearTo(w, height);
        canvas.bitBlt(0, 0, w, height, fill, 0, 0);
        break;
    }
    case baRightToLeft: {
        // With the same numbers, o = 100*150/200 = 75, so the fill covers x from 75 to 100 over a
        // copy of the background.
        const int o = static_cast<int>(MulDiv(width, bar.Max - value, range));
        part = bar.Bitmaps[0];
        canvas.bitBlt(o, 0, width - o, height, fill, o, 0);
        break;
    }
    case baDownToUp: {
        // Same as right-to-left but vertical: the fill covers the part of height from o down to
        // the bottom.
        const int o = static_cast<int>(MulDiv(height, bar.Max - value, range));
        part = bar.Bitmaps[0];
        canvas.bitBlt(0, o, width, height - o, fill, 0, o);
        break;
    }
    case baUpToDown: {
        // The fill height from the top is measured the same way as the left-to-right width.
        const int h = static_cast<int>(MulDiv(height, value - bar.Min, range));
        clearTo(width, h);
        canvas.bitBlt(0, 0, width, h, fill, 0, 0);
        break;
    }
    default: return;
    }
    // The drawn part takes the fill image's transparency before it is drawn over the control's
    // picture.
    part.setTransparentColor(fill.transparentColor());
    part.setTransparent(fill.transparent());
    gdi::Canvas(control.EditPicture()).draw(0, 0, part);
    control.PictureChanged();
}

void SkinBarMouseDown(const TKGUI& skin, TKImage& control, TKSBar& bar, TMouseButton mouse, int x, int y)
{
    // A left press is treated as a left drag at the same point, so a click sets the value under
    // the cursor.
    if (mouse == TMouseButton::mbLeft)
        SkinBarMouseMove(skin, control, bar, ssLeft, x, y);
}

void SkinBarMouseMove(const TKGUI& skin, TKImage& control, TKSBar& bar, TShiftState shift, int x, int y)
{
    if (shift != ssLeft)
        return;
    const bool horizontal = bar.Align == baLeftToRight || bar.Align == baRightToLeft;
    const int extent = horizontal ? bar.Size.Width : bar.Size.Height;
    if (extent <= 0)
        return;
    // The point is clamped to the bar, then counted from the far end for right-to-left and
    // down-to-up. With width 100 and right-to-left, x=30 gives c=70, and with range 0..200 that
    // gives Value 140.
    const int along = std::clamp(horizontal ? x : y, 0, extent);
    int c = along;
    if (bar.Align == baRightToLeft || bar.Align == baDownToUp)
        c = extent - along;
    bar.Value = bar.Min + MulDiv(c, bar.Max - bar.Min, extent);
    SkinPaintBar(skin, control, bar);
}

double SkinBarPercent(const TKSBar& bar)
{
    // Returns 0 in the same cases where SkinPaintBar draws no fill. Min 0, Max 200 and Value 50
    // give 25.
    if (bar.Max <= 0 || bar.Max == bar.Min)
        return 0;
    return 100.0 * double(bar.Value - bar.Min) / double(bar.Max - bar.Min);
}

void SkinPlaceSeekBarThumb(const TKGUI&, TKImage& background, TKImage& thumb, TKSSeekBar& bar)
{
    if (!bar.Visible)
        return;
    const QRect bg = background.geometry();
    // Track keeps right and bottom exclusive: left plus width, top plus height.
    bar.Track = {bg.left(), bg.top(), bg.left() + bg.width(), bg.top() + bg.height()};
    const int width = std::max(bar.BarSize.Width, 0), height = std::max(bar.BarSize.Height, 0);
    const bool vertical = IsVertical(bar.BarAlign);
    int offset = 0;
    // With an empty or inverted range, the thumb sits at the track start and Travel is left
    // unchanged.
    if (bar.Max > bar.Min) {
        const int64_t range = bar.Max - bar.Min;
        const int64_t value = std::clamp(bar.Value, bar.Min, bar.Max);
        bar.Travel = vertical ? bg.height() - height : bg.width() - width;
        const int64_t travel = std::max(bar.Travel, 0);
        const bool fromMax = bar.BarAlign == sbaDownToUp || bar.BarAlign == sbaRightToLeft;
        // With a 110-pixel track and a 10-pixel thumb, Travel is 100. Then range 0..200 and Value
        // 50 give an offset of 25 left-to-right, and 75 right-to-left.
        offset = static_cast<int>(MulDivRound(fromMax ? bar.Max - value : value - bar.Min, travel, range));
    }
    // Placed in one step: the play timer places the thumb three times a
    // second, and a detour through the track's start repainted it each time.
    thumb.setGeometry(bg.left() + (vertical ? 0 : offset), bg.top() + (vertical ? offset : 0), width, height);
    // Both controls are shown again here, even if they had been hidden since apply.
    background.setVisible(true);
    thumb.setVisible(true);
}

void SkinSeekBarMouseDown(const TKGUI&, TKImage& thumb, TKSSeekBar& bar, TMouseButton, int x, int y)
{
    // The pressed picture shows even with Max 0, but no drag starts in that case.
    thumb.SetPicture(bar.BarBitmaps[1]);
    if (bar.Max == 0)
        return;
    if (IsVertical(bar.BarAlign)) {
        // x and y are relative to the thumb, so the thumb's centre jumps to the click. Half the
        // thumb is kept as the grab offset, so later moves keep the cursor at the centre.
        dragState.GrabOffset = thumb.height() / 2;
        thumb.move(thumb.x(), thumb.y() + y - dragState.GrabOffset);
    } else {
        dragState.GrabOffset = thumb.width() / 2;
        thumb.move(thumb.x() + x - dragState.GrabOffset, thumb.y());
    }
    dragState.Dragging = true;
}

void SkinSeekBarMouseMove(const TKGUI&, TKImage& background, TKImage& thumb, TKSSeekBar& bar, TShiftState, int x, int y)
{
    // The flag is shared, so any thumb's move handler acts while any drag is under way.
    if (!dragState.Dragging)
        return;
    const QRect bg = background.geometry();
    const bool vertical = IsVertical(bar.BarAlign);
    const int start = vertical ? bg.top() : bg.left();
    const int room = vertical ? bg.height() - thumb.height() : bg.width() - thumb.width();
    const int current = vertical ? thumb.y() : thumb.x();
    const int moved = current + (vertical ? y : x) - dragState.GrabOffset;
    // The thumb's new edge is clamped between the track start and start plus the free room.
    const int pos = std::max(start, std::min(moved, start + room));
    vertical ? thumb.move(thumb.x(), pos) : thumb.move(pos, thumb.y());
    // The thumb still moves when there is no travel or range, but Value is left unchanged.
    if (bar.Travel <= 0 || bar.Max <= bar.Min)
        return;
    const bool fromMax = bar.BarAlign == sbaDownToUp || bar.BarAlign == sbaRightToLeft;
    int64_t offset = std::clamp<int64_t>(pos - start, 0, bar.Travel);
    if (fromMax)
        offset = bar.Travel - offset;
    // This inverts the placement. With Travel 100 and range 0..200, an offset of 25 gives 50, and
    // right-to-left the offset becomes 75, giving 150.
    bar.Value = std::clamp(bar.Min + MulDivRound(offset, bar.Max - bar.Min, bar.Travel), bar.Min, bar.Max);
    // The ends sit exactly where placement puts them.
    if (bar.Value == bar.Min || bar.Value == bar.Max) {
        // The far end is reached at Max when counting from the start, or at Min when counting from
        // the maximum. The thumb snaps to the same pixel SkinPlaceSeekBarThumb would use.
        const bool atFar = (bar.Value == bar.Max) != fromMax;
        const int end = atFar ? start + bar.Travel : start;
        vertical ? thumb.move(thumb.x(), end) : thumb.move(end, thumb.y());
    }
}

void SkinSeekBarMouseUp(const TKGUI&, TKImage& thumb, TKSSeekBar& bar)
{
    thumb.SetPicture(bar.BarBitmaps[0]);
    dragState.Dragging = false;
}

double SkinSeekBarPercent(const TKSSeekBar& bar)
{
    // Unlike SkinBarPercent, a negative Max still gives a percentage.
    if (bar.Max == bar.Min)
        return 0;
    return 100.0 * double(bar.Value - bar.Min) / double(bar.Max - bar.Min);
}

namespace {

void SetLabelFont(gdi::Canvas& canvas, const TKSScrollLabel& label)
{
    // A clear brush draws text without filling behind it.
    canvas.brush.style = gdi::BrushStyle::Clear;
    canvas.font.name = label.FontName;
    canvas.font.size = label.FontSize;
    canvas.font.color = label.FontColor;
}

} // namespace

void SkinScrollLabelSetText(const TKGUI&, TKSScrollLabel& label)
{
    gdi::Canvas canvas(label.Buffer);
    SetLabelFont(canvas, label);
    label.TextWidth = canvas.textWidth(label.Text);
    label.X1 = 0;
    // The second copy starts one pixel past the first, and the run advances one pixel per paint.
    label.X2 = label.TextWidth + 1;
    label.Step = 1;
}

void SkinScrollLabelPaint(const TKGUI&, TKPaintbox& control, TKImage& background, const TKSImage& backgroundElement,
                          TKSScrollLabel& label)
{
    Place(control, label.FormPos, label.Size);
    gdi::Bitmap& buffer = label.Buffer;
    // The buffer is resized only when its size differs from the label's size clamped at 0.
    if (buffer.width() != std::max(label.Size.Width, 0) || buffer.height() != std::max(label.Size.Height, 0))
        buffer.setSize(label.Size.Width, label.Size.Height);
    // The background image is offset by the label's position relative to the background control.
    BlitBitmapAtOrigin(backgroundElement.Bitmap, buffer, label.FormPos.X - background.x(), 0);
    gdi::Canvas canvas(buffer);
    SetLabelFont(canvas, label);
    label.TextWidth = canvas.textWidth(label.Text);
    // A static label, or text that fits, is drawn once at the left edge.
    if (!SkinScrollLabelMoves(label)) {
        canvas.textOut(0, 0, label.Text);
    } else {
        // The second copy follows the first by the width measured now, so a
        // status text shown without a restart keeps its copies apart; a first
        // copy further out than a whole text starts the run anew. The second
        // stands left of the first while it moves right, right of it while it
        // moves left (at 0, where the run began, on the side it comes from).
        const int32_t period = label.TextWidth + 1;
        // A first copy more than a whole period away from 0 starts the run again at 0.
        if (label.X1 > period || label.X1 < -period)
            label.X1 = 0;
        // With TextWidth 80, moving right takes X1 up by Step until it passes 80, so 81 wraps to
        // -80. Moving left mirrors this, wrapping to 80 once the text has gone fully out on the
        // left.
        if (label.Mode == smRight)
            label.X1 = label.X1 > label.TextWidth ? -label.TextWidth : label.X1 + label.Step;
        else if (label.Mode == smLeft)
            label.X1 = label.X1 + label.TextWidth < 0 ? label.TextWidth : label.X1 - label.Step;
        const bool secondRight = label.Mode == smRight ? label.X1 <= 0 : label.X1 < 0;
        // Moving right with X1=-10 and period 81 puts X2 at 71. With X1=20, X2 is -61.
        label.X2 = secondRight ? label.X1 + period : label.X1 - period;
        canvas.textOut(label.X1, 0, label.Text);
        canvas.textOut(label.X2, 0, label.Text);
    }
    BlitBitmap(buffer, control.Surface());
    control.InvalidateChanged();
}

bool SkinScrollLabelMoves(const TKSScrollLabel& label)
{
    // The label scrolls only when it is not static and the text is wider than the label.
    return label.Mode != smStatic && label.TextWidth > label.Size.Width;
}

gdi::Size SkinSizeTime(const TKSTime& time)
{
    if (time.UseBg)
        return {BoundedExtent(time.BgSize.Width), BoundedExtent(time.BgSize.Height)};
    const TKSRect& space = time.Chars[tcSpace];
    // There are nine cells: the sign, six digits and two colons, each one Space width plus
    // FormBorder wide. A 7-pixel Space with a border of 1 gives 72.
    return {BoundedExtent(9 * (int64_t(space.Width) + time.FormBorder)), BoundedExtent(space.Height)};
}

void SkinPaintTime(const TKGUI& skin, TKImage& control, const TKSTime& time, const std::array<int, 6>& digits,
                   bool sign)
{
    const gdi::Size size = SkinSizeTime(time);
    control.setGeometry(time.FormPos.X, time.FormPos.Y, size.cx, size.cy);
    gdi::Bitmap& picture = control.EditPicture();
    if (time.UseBg) {
        // The picture starts as the background copy or as a fill of the transparent colour, and it
        // is marked transparent either way.
        picture = time.BgBitmap;
    } else {
        picture = gdi::Bitmap(size.cx, size.cy);
        gdi::Canvas fill(picture);
        fill.brush = {gdi::BrushStyle::Solid, skin.TransparentColor};
        fill.fillRect({0, 0, size.cx, size.cy});
    }
    picture.setTransparentColor(skin.TransparentColor);
    picture.setTransparent(true);
    gdi::Canvas canvas(picture);
    int x = 0;
    auto glyph = [&](int index) {
        canvas.draw(x, 0, time.CharBitmaps[index]);
        // x advances by each glyph bitmap's own width, so the real glyph widths set the layout
        // rather than the Space cell.
        x += time.FormBorder + time.CharBitmaps[index].width();
    };
    // A sign cell is always drawn first; "- Space" fills it when the time is not negative.
    glyph(sign ? tcMinus : tcMinusSpace);
    const std::array<int, 8> order = {digits[0], digits[1], tcColon,   digits[2],
                                      digits[3], tcColon,   digits[4], digits[5]};
    // Positions 2 and 5 always draw a colon. A digit of -1 draws Space, 0 to 9 draw that digit,
    // and any other value is skipped without moving x.
    for (size_t i = 0; i < order.size(); ++i) {
        const bool colon = i == 2 || i == 5;
        if (colon)
            glyph(tcColon);
        else if (order[i] == -1)
            glyph(tcSpace);
        else if (order[i] >= 0 && order[i] <= 9)
            glyph(order[i]);
    }
    control.PictureChanged();
}

void SkinLayoutPlaylist(const TKGUI&, QWidget& editor, QWidget& statusbar, const TKSResizeForm& form,
                        const TKSPlaylistEditor& element, TKSStatusBar& bar)
{
    const QWidget* window = editor.parentWidget();
    // Without a parent the window counts as 0x0, and the sizes below clamp to 0.
    const int w = window ? window->width() : 0, h = window ? window->height() : 0;
    const auto& e = form.EdgeBitmaps;
    const TKSBorders& b = element.Borders;
    const int left = e[eLeft].width() + b.Left;
    // A 400-pixel window with 5-pixel side edges and 2-pixel borders gives width 386, starting at
    // x 7.
    const int width = w - (e[eLeft].width() + e[eRight].width()) - (b.Left + b.Right);
    const int innerHeight = h - (e[eTop].height() + e[eBottom].height()) - (b.Top + b.Bottom);
    const int barHeight = std::max(bar.Size.Height, 0);
    statusbar.setVisible(!bar.Hidden);
    int editorTop = e[eTop].height() + b.Top;
    int editorHeight = innerHeight;
    int barTop = editorTop;
    // A hidden status bar leaves the editor the whole inner height. Align 0 puts the bar above the
    // editor and pushes the editor down; otherwise the bar goes below it.
    if (!bar.Hidden) {
        editorHeight = innerHeight - barHeight;
        if (bar.Align == 0)
            editorTop += barHeight;
        else
            barTop = editorTop + editorHeight;
    }
    editor.setGeometry(left, editorTop, std::max(width, 0), std::max(editorHeight, 0));
    statusbar.setGeometry(left, barTop, std::max(width, 0), barHeight);
    // The status bar background is rebuilt at the new width on each layout: white first, then the
    // tile repeated.
    bar.Background.setSize(std::max(width, 0), barHeight);
    gdi::Canvas canvas(bar.Background);
    canvas.brush = {gdi::BrushStyle::Solid, gdi::RGB(255, 255, 255)};
    canvas.fillRect({0, 0, bar.Background.width(), barHeight});
    TileBitmap(bar.Bitmap, bar.Background, {0, 0, bar.Background.width(), barHeight});
}

void SkinUpdatePlaylistScrollThumb(const TKGUI&, TKImage& thumb, const QWidget& editor, TKSScrollBar& bar)
{
    const QRect ed = editor.geometry();
    const int right = ed.left() + ed.width();
    // The thumb sits just right of the editor. Thumb spans the editor's full height, while the
    // control has the thumb image's height.
    bar.Thumb = {right, ed.top(), right + bar.Size.Width, ed.top() + ed.height()};
    thumb.setGeometry(right, ed.top(), std::max(bar.Size.Width, 0), std::max(bar.Size.Height, 0));
    bar.Travel = ed.height() - thumb.height();
    if (bar.Max > 0) {
        bar.Position = std::clamp<int64_t>(bar.Position, 0, bar.Max);
        // A 200-pixel editor with a 20-pixel thumb gives Travel 180. With Max 90 and Position 45,
        // the thumb sits 90 pixels down.
        thumb.move(right, ed.top() + static_cast<int>(MulDivRound(bar.Position, std::max(bar.Travel, 0), bar.Max)));
    } else {
        // With nothing to scroll, Position resets to 0 and the thumb stays at the editor's top.
        bar.Position = 0;
    }
}

void SkinScrollBarMouseDown(const TKGUI&, TKImage& thumb, TKSScrollBar& bar, TMouseButton, int, int y)
{
    thumb.SetPicture(bar.Bitmaps[1]);
    if (bar.Max == 0)
        return;
    // The grab works as in a vertical seek bar: the thumb's centre jumps to the click.
    dragState.GrabOffset = thumb.height() / 2;
    thumb.move(thumb.x(), thumb.y() + y - dragState.GrabOffset);
    dragState.Dragging = true;
}

void SkinScrollBarMouseMove(const TKGUI&, TKImage& thumb, const QWidget& editor, TKSScrollBar& bar, TShiftState, int,
                            int y)
{
    if (!dragState.Dragging)
        return;
    const QRect ed = editor.geometry();
    const int top =
        std::max(ed.top(), std::min(thumb.y() + y - dragState.GrabOffset, ed.top() + ed.height() - thumb.height()));
    thumb.move(thumb.x(), top);
    // Position is updated only while the bar is shown. An offset of 90 with Travel 180 and Max 90
    // gives 45, the inverse of placement.
    if (bar.Shown)
        bar.Position =
            bar.Travel > 0 ? std::clamp<int64_t>(MulDivRound(top - ed.top(), bar.Max, bar.Travel), 0, bar.Max) : 0;
}

void SkinScrollBarMouseUp(const TKGUI&, TKImage& thumb, TKSScrollBar& bar)
{
    thumb.SetPicture(bar.Bitmaps[0]);
    dragState.Dragging = false;
}

void SkinPlaceGripAndCaption(const QWidget& window, QWidget& grip, QWidget& caption)
{
    // The grip goes to the bottom-right corner and the caption is centred horizontally with its y
    // kept. This needs the window's new size.
    grip.move(window.width() - grip.width(), window.height() - grip.height());
    caption.move((window.width() - caption.width()) / 2, caption.y());
}

void SkinPlaceVideoWindow(const TKGUI&, QWidget& panel, const TKSResizeForm& form, const TKSBorders& borders)
{
    const QWidget* window = panel.parentWidget();
    const int w = window ? window->width() : 0, h = window ? window->height() : 0;
    const auto& e = form.EdgeBitmaps;
    const int width = w - (e[eLeft].width() + e[eRight].width()) - (borders.Left + borders.Right);
    const int height = h - (e[eTop].height() + e[eBottom].height()) - (borders.Top + borders.Bottom);
    // The video panel fills the window inside the edge images and the description's borders,
    // clamped to 0.
    panel.setGeometry(e[eLeft].width() + borders.Left, e[eTop].height() + borders.Top, std::max(width, 0),
                      std::max(height, 0));
}

gdi::BrushStyle SkinBrushStyle(uint8_t style)
{
    using B = gdi::BrushStyle;
    static constexpr B kStyles[] = {B::Clear, B::Solid,     B::BDiagonal,  B::FDiagonal,
                                    B::Cross, B::DiagCross, B::Horizontal, B::Vertical};
    // Values 0 to 7 index the table, and anything larger gives a clear brush.
    return style < 8 ? kStyles[style] : B::Clear;
}

gdi::PenStyle SkinPenStyle(uint8_t style)
{
    using P = gdi::PenStyle;
    static constexpr P kStyles[] = {P::Clear, P::Solid, P::Dash, P::Dot, P::DashDot, P::DashDotDot};
    // Values 0 to 5 index the table, and anything larger gives a clear pen.
    return style < 6 ? kStyles[style] : P::Clear;
}

} // namespace kolvarin
