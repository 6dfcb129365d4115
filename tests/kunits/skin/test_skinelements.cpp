/*
 * Tests the drawing and mouse handling of single skin elements: buttons, checkboxes, fill bars,
 * seek bars, scrolling labels, time digits, resizable backgrounds, the playlist layout and its
 * scroll thumb. Each test builds an element's pictures from solid colours and runs the Skin*
 * functions against a TKImage or TKPaintbox parented to a plain QWidget. It then reads back
 * element state, control geometry or pixels. Colours often carry an index in their red channel, so
 * one pixel tells which picture was drawn. The seek bar functions share one drag state, read
 * through SkinDragState, across mouse down, move and up.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "gdi/canvas.h"
#include "skin/kskinelements.h"

using namespace kolvarin;

namespace {

gdi::Bitmap Solid(int w, int h, gdi::Color color)
{
    gdi::Bitmap b(w, h);
    gdi::Canvas c(b);
    c.brush = {gdi::BrushStyle::Solid, color};
    c.fillRect({0, 0, w, h});
    return b;
}

// Counts the pixels of exactly one colour, which measures how much of a bar was filled.
int Count(const gdi::Bitmap& b, gdi::Color color)
{
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            n += b.pixel(x, y) == color;
    return n;
}

// kKey becomes the skin's transparent colour, so a kKey pixel in a result marks an area left
// undrawn.
constexpr gdi::Color kBack = gdi::RGB(10, 10, 10), kFill = gdi::RGB(200, 100, 0), kKey = gdi::RGB(255, 0, 255);

class SkinElementsTest : public ::testing::Test {
protected:
    SkinElementsTest() { skin_.TransparentColor = kKey; }

    // A scrolling label 20 pixels wide with its text set, and one step of it
    // over a plain background.
    TKSScrollLabel Label(uint8_t mode, const std::u16string& text)
    {
        TKSScrollLabel label;
        label.Size = {20, 12};
        label.Buffer.setSize(20, 12);
        label.Mode = mode;
        label.Text = text;
        // Measures the text and sets the TextWidth that the scroll tests compare positions
        // against.
        SkinScrollLabelSetText(skin_, label);
        return label;
    }
    // Advances the label by one step; each call builds a fresh background and controls, so only
    // the label carries state from one paint to the next.
    void Paint(TKSScrollLabel& label)
    {
        TKSImage background;
        background.Bitmap = Solid(20, 12, kBack);
        TKImage backControl(&window_);
        TKPaintbox box(&window_);
        SkinScrollLabelPaint(skin_, box, backControl, background, label);
    }

    TKGUI skin_;
    QWidget window_;
};

} // namespace

TEST_F(SkinElementsTest, ButtonsShowTheirStateAndReportClicksOnlyOverThemselves)
{
    TKSButton button;
    for (int i = 0; i < 4; ++i)
        button.Bitmaps[i] = Solid(4, 3, gdi::RGB(uint8_t(i), 0, 0));
    TKImage control(&window_);
    SkinShowButton(skin_, control, button);
    // Each step is an action, what it returns and the state after it. A right press is ignored, a
    // left press shows state 3, and a release away from the button gives no click and returns to
    // 1. Entering shows 2, a release over the button reports a click and keeps 2, and leaving goes
    // back to 1.
    const struct {
        std::function<bool()> act;
        bool result;
        uint8_t state;
    } steps[] = {
        {[&] { return SkinButtonMouseDown(skin_, control, button, TMouseButton::mbRight); }, false, 1},
        {[&] { return SkinButtonMouseDown(skin_, control, button, TMouseButton::mbLeft); }, true, 3},
        {[&] { return SkinButtonMouseUp(skin_, control, button, TMouseButton::mbLeft, false); }, false, 1},
        {[&] { return (SkinButtonMouseEnterLeave(skin_, control, button, true), true); }, true, 2},
        {[&] { return SkinButtonMouseUp(skin_, control, button, TMouseButton::mbLeft, true); }, true, 2},
        {[&] { return (SkinButtonMouseEnterLeave(skin_, control, button, false), true); }, true, 1},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.act(), step.result);
        EXPECT_EQ(button.State, step.state);
        EXPECT_EQ(control.Picture().pixel(0, 0), gdi::RGB(button.State, 0, 0));
    }
}

TEST_F(SkinElementsTest, CheckBoxesToggleTheirTagOnEveryRelease)
{
    TKSCheckbox box;
    TKImage control(&window_);
    for (int round = 0; round < 3; ++round) {
        SkinCheckboxMouseDown(skin_, control, box);
        EXPECT_EQ(box.State, 2);
        SkinCheckboxMouseUp(skin_, control, box);
        // The tag flips 1, 0, 1 over three rounds; state 3 shows checked, 1 unchecked, and 2 the
        // pressed picture in between.
        EXPECT_EQ(control.Tag, round % 2 == 0 ? 1 : 0);
        EXPECT_EQ(box.State, round % 2 == 0 ? 3 : 1);
    }
}

TEST_F(SkinElementsTest, FillBarsFillInProportionInAllFourDirections)
{
    const int w = 10, h = 6;
    // With Max 10 on a 10 by 6 bar, value 5 fills half of the 60 pixels: columns 0 to 4 left to
    // right, columns 5 to 9 right to left, rows 3 to 5 down to up, and rows 0 to 2 up to down.
    // Values above Max fill everything and negative values fill nothing; an inFill of -1 skips the
    // pixel check.
    const struct {
        uint8_t align;
        int64_t value;
        int filled;
        gdi::Point inFill;
    } cases[] = {
        {baLeftToRight, 5, 30, {4, 0}},  {baRightToLeft, 5, 30, {5, 0}},  {baDownToUp, 5, 30, {0, 3}},
        {baUpToDown, 5, 30, {0, 2}},     {baLeftToRight, 10, 60, {9, 5}}, {baDownToUp, 10, 60, {0, 0}},
        {baLeftToRight, 0, 0, {-1, -1}}, {baRightToLeft, 0, 0, {-1, -1}}, {baUpToDown, 99, 60, {0, 5}},
        {baDownToUp, -7, 0, {-1, -1}},
    };
    for (const auto& c : cases) {
        TKSBar bar;
        bar.Align = c.align;
        bar.Size = {w, h};
        bar.Max = 10;
        bar.Value = c.value;
        bar.Bitmaps[0] = Solid(w, h, kBack);
        bar.Bitmaps[1] = Solid(w, h, kFill);
        TKImage control(&window_);
        SkinPaintBar(skin_, control, bar);
        EXPECT_EQ(Count(control.Picture(), kFill), c.filled) << int(c.align) << " at " << c.value;
        // No key-colour pixel means the bar paints its whole picture, empty part included.
        EXPECT_EQ(Count(control.Picture(), kKey), 0);
        if (c.inFill.x >= 0) {
            EXPECT_EQ(control.Picture().pixel(c.inFill.x, c.inFill.y), kFill) << int(c.align);
        }
    }
}

TEST_F(SkinElementsTest, FillBarMouseSetsTheValueAndGuardsAnEmptyBar)
{
    TKSBar bar;
    bar.Align = baDownToUp;
    bar.Size = {8, 20};
    bar.Max = 100;
    TKImage control(&window_);
    SkinBarMouseDown(skin_, control, bar, TMouseButton::mbLeft, 3, -40);
    EXPECT_EQ(bar.Value, 100) << "above the top is the maximum";
    SkinBarMouseMove(skin_, control, bar, ssLeft, 3, 15);
    // On a 20-pixel down-to-up bar, y 15 is 5 pixels above the bottom: (20 - 15) / 20 · 100 = 25.
    EXPECT_EQ(bar.Value, 25);
    SkinBarMouseMove(skin_, control, bar, ssLeft | ssShift, 3, 0);
    EXPECT_EQ(bar.Value, 25) << "only the left button alone drags";
    bar.Size = {8, 0};
    SkinBarMouseMove(skin_, control, bar, ssLeft, 3, 10);
    EXPECT_EQ(bar.Value, 25) << "no extent, no division";
    // 25 of 100 is 25 percent; with Max 0 the percent is 0 rather than the result of a division by
    // zero.
    EXPECT_DOUBLE_EQ(SkinBarPercent(bar), 25.0);
    bar.Max = 0;
    EXPECT_EQ(SkinBarPercent(bar), 0.0);
}

TEST_F(SkinElementsTest, SeekBarThumbsSitAtTheEndsForMinAndMax)
{
    TKSSeekBar bar;
    bar.BarAlign = sbaDownToUp;
    bar.BarSize = {12, 12};
    bar.Min = 1;
    bar.Max = 10;
    TKImage background(&window_), thumb(&window_);
    background.setGeometry(20, 30, 12, 70);
    // The thumb travels 70 - 12 = 58 pixels down the background at y 30. Min sits at the bottom
    // (30 + 58), Max at the top, and values outside 1 to 10 clamp. Value 4 lies 58 · (10 - 4) /
    // (10 - 1) = 38.67 below the top, which is placed at 39.
    const struct {
        int64_t value;
        int top;
    } cases[] = {{1, 30 + 58}, {10, 30}, {99, 30}, {-5, 88}, {4, 30 + 39}};
    for (const auto& c : cases) {
        bar.Value = c.value;
        SkinPlaceSeekBarThumb(skin_, background, thumb, bar);
        EXPECT_EQ(thumb.y(), c.top) << c.value;
        EXPECT_EQ(thumb.x(), 20);
    }
    // Travel is kept on the element, and a Travel of 0 makes a drag leave the value alone.
    EXPECT_EQ(bar.Travel, 58);
}

TEST_F(SkinElementsTest, DraggingAThumbPastTheEndsGivesExactlyMinAndMax)
{
    TKSSeekBar bar;
    bar.BarAlign = sbaLeftToRight;
    bar.BarSize = {10, 8};
    bar.Max = 200;
    bar.Value = 100;
    bar.BarBitmaps[0] = Solid(10, 8, kBack);
    bar.BarBitmaps[1] = Solid(10, 8, kFill);
    TKImage background(&window_), thumb(&window_);
    background.setGeometry(0, 0, 110, 8);
    SkinPlaceSeekBarThumb(skin_, background, thumb, bar);
    // A 110-pixel track with a 10-pixel thumb gives 100 pixels of travel, and 100 of 200 puts the
    // thumb at 50.
    ASSERT_EQ(thumb.x(), 50);
    SkinSeekBarMouseDown(skin_, thumb, bar, TMouseButton::mbLeft, 5, 4);
    // A press shows the thumb's second bar picture, which is filled with kFill.
    EXPECT_EQ(thumb.Picture().pixel(0, 0), kFill) << "pressed thumb";
    EXPECT_TRUE(SkinDragState().Dragging);
    // Drags beyond either end clamp to Max and Min exactly, with the thumb at 100 and 0.
    SkinSeekBarMouseMove(skin_, background, thumb, bar, ssLeft, 500, 4);
    EXPECT_EQ(bar.Value, 200);
    EXPECT_EQ(thumb.x(), 100);
    SkinSeekBarMouseMove(skin_, background, thumb, bar, ssLeft, -500, 4);
    EXPECT_EQ(bar.Value, 0);
    EXPECT_EQ(thumb.x(), 0);
    SkinSeekBarMouseMove(skin_, background, thumb, bar, ssLeft, 30, 4);
    // With the thumb at 0 and grabbed 5 pixels in, x 30 puts its left edge at 25 of 100, so 200 ·
    // 25 / 100 = 50.
    EXPECT_EQ(bar.Value, 50);
    SkinSeekBarMouseUp(skin_, thumb, bar);
    EXPECT_FALSE(SkinDragState().Dragging);
    EXPECT_EQ(thumb.Picture().pixel(0, 0), kBack);
    EXPECT_DOUBLE_EQ(SkinSeekBarPercent(bar), 25.0);

    // A thumb as wide as its track has no travel: the value stays.
    background.setGeometry(0, 0, 10, 8);
    SkinPlaceSeekBarThumb(skin_, background, thumb, bar);
    EXPECT_EQ(bar.Travel, 0);
    SkinSeekBarMouseDown(skin_, thumb, bar, TMouseButton::mbLeft, 5, 4);
    SkinSeekBarMouseMove(skin_, background, thumb, bar, ssLeft, 50, 4);
    EXPECT_EQ(bar.Value, 50);
    // Ending the drag leaves the shared drag state clear for the tests that follow.
    SkinSeekBarMouseUp(skin_, thumb, bar);
}

// Both directions run round with the two copies one text width and a pixel
// apart: the first copy steps a pixel per paint, wraps to the far side, and
// the second keeps behind it. Right is the setting's default.
TEST_F(SkinElementsTest, ScrollLabelsRunRoundInBothDirectionsOrStandStill)
{
    for (const uint8_t mode : {smRight, smLeft}) {
        SCOPED_TRACE(mode == smRight ? "right" : "left");
        TKSScrollLabel label = Label(mode, u"a text far longer than the label");
        const int width = label.TextWidth;
        ASSERT_GT(width, 20);
        const int sign = mode == smRight ? 1 : -1;
        // With text width w, after paint i the first copy is at ±i and the second at ±(i - w - 1).
        // For w = 100 running right, paint 101 gives X1 101 and X2 0, and paint 102 wraps X1 to
        // -100 and X2 to 1.
        for (int i = 1; i <= width + 1; ++i) {
            Paint(label);
            ASSERT_EQ(label.X1, sign * i);
            ASSERT_EQ(label.X2, sign * (i - width - 1)) << "one text and a pixel behind";
        }
        Paint(label);
        EXPECT_EQ(label.X1, -sign * width) << "wrapped to the far side";
        EXPECT_EQ(label.X2, sign) << "the second copy comes on where the first began";
    }

    TKSScrollLabel label = Label(smLeft, u"ok");
    Paint(label);
    EXPECT_EQ(label.X1, 0) << "a text that fits stands still";
}

// The status text changes without the run restarting: the copies of a
// longer text placed by the shorter one's width would overlap; they stay a
// text width apart, whatever was measured before, in both directions.
TEST_F(SkinElementsTest, ALongerTextShownWithoutARestartKeepsItsCopiesApart)
{
    for (const uint8_t mode : {smRight, smLeft}) {
        SCOPED_TRACE(mode == smRight ? "right" : "left");
        TKSScrollLabel label = Label(mode, u"a text longer than the label");
        for (int i = 0; i < 30; ++i)
            Paint(label);
        // The text is changed directly, without SkinScrollLabelSetText, so the gap holds only if
        // Paint measures the new text itself.
        label.Text = u"the certificate of the stream could not be checked, so it was not played";
        // Each of the 1200 paints checks that the two copies stay one text width and a pixel apart
        // and that the first never runs farther out than that.
        for (int i = 0; i < 3 * 400; ++i) {
            Paint(label);
            ASSERT_EQ(std::abs(label.X2 - label.X1), label.TextWidth + 1) << "paint " << i;
            ASSERT_LE(std::abs(label.X1), label.TextWidth + 1) << "paint " << i;
        }
    }
}

TEST_F(SkinElementsTest, TimeDigitsAdvanceByTheirGlyphs)
{
    TKSTime time;
    time.FormBorder = 1;
    // Glyph i has red channel 100 + i, and each glyph advances by its width plus FormBorder 1. The
    // minus moves 5, the blank 7, each digit 6 and each colon 3, so the glyphs land at 0, 5, 12,
    // 18, 21, 27, 33 and 36.
    const int widths[tcCount] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6, 2, 4, 3};
    for (int i = 0; i < tcCount; ++i) {
        time.Chars[i] = {widths[i], 4, 0, 0};
        time.CharBitmaps[i] = Solid(widths[i], 4, gdi::RGB(uint8_t(100 + i), 0, 0));
    }
    TKImage control(&window_);
    SkinPaintTime(skin_, control, time, {-1, 7, 1, 2, 10, 9}, true);
    const gdi::Bitmap& p = control.Picture();
    EXPECT_EQ(p.width(), 9 * (6 + 1)) << "nine space glyphs wide";
    // "-", blank, "7", ":", "1", "2", ":", nothing for 10, "9".
    const struct {
        int x;
        int glyph;
    } expected[] = {{0, tcMinus}, {5, tcSpace}, {12, 7}, {18, tcColon}, {21, 1}, {27, 2}, {33, tcColon}, {36, 9}};
    for (const auto& e : expected)
        EXPECT_EQ(p.pixel(e.x, 0), gdi::RGB(uint8_t(100 + e.glyph), 0, 0)) << "x " << e.x;
    // The 9 starts at 36 and is 5 wide, so x 41 is the first pixel past it.
    EXPECT_EQ(p.pixel(41, 0), kKey) << "transparent after the last digit";
}

TEST_F(SkinElementsTest, ResizeFormsComposeCornersEdgesAndCentre)
{
    TKSResizeForm form;
    const gdi::Size sizes[eCount] = {{4, 3}, {2, 3}, {5, 3}, {4, 2}, {2, 2}, {5, 2}, {4, 6}, {2, 6}, {5, 6}};
    for (int k = 0; k < eCount; ++k)
        form.EdgeBitmaps[k] = Solid(sizes[k].cx, sizes[k].cy, gdi::RGB(uint8_t(10 * (k + 1)), 0, 0));
    // Composes a 30 by 20 background from nine pieces, each coloured by its index. Corners keep
    // their places, edges fill between them and the centre fills the middle; the sampled pixels
    // check one point per piece.
    SkinComposeResizeForm(form, 30, 20);
    const gdi::Bitmap& bg = form.Background;
    auto edge = [](int k) { return gdi::RGB(uint8_t(10 * (k + 1)), 0, 0); };
    EXPECT_EQ(bg.pixel(0, 0), edge(eTopLeft));
    EXPECT_EQ(bg.pixel(10, 1), edge(eTop));
    EXPECT_EQ(bg.pixel(29, 0), edge(eTopRight));
    EXPECT_EQ(bg.pixel(0, 8), edge(eLeft));
    EXPECT_EQ(bg.pixel(15, 10), edge(eCenter));
    EXPECT_EQ(bg.pixel(29, 8), edge(eRight));
    EXPECT_EQ(bg.pixel(0, 19), edge(eBottomLeft));
    EXPECT_EQ(bg.pixel(12, 15), edge(eBottom));
    EXPECT_EQ(bg.pixel(25, 14), edge(eBottomRight));
}

TEST_F(SkinElementsTest, PlaylistLayoutGivesAHiddenStatusBarsRoomToTheEditor)
{
    window_.resize(200, 150);
    QWidget editor(&window_), status(&window_);
    TKSResizeForm form;
    form.EdgeBitmaps[eLeft] = Solid(8, 1, kBack);
    form.EdgeBitmaps[eRight] = Solid(6, 1, kBack);
    form.EdgeBitmaps[eTop] = Solid(1, 20, kBack);
    form.EdgeBitmaps[eBottom] = Solid(1, 10, kBack);
    TKSPlaylistEditor element;
    element.Borders = {1, 2, 3, 4};
    TKSStatusBar bar;
    bar.Size = {8, 16};
    bar.Bitmap = Solid(8, 16, kFill);
    SkinLayoutPlaylist(skin_, editor, status, form, element, bar);
    // Borders run left, top, right, bottom, as the numbers show. x 9 is the 8-pixel left edge plus
    // 1 and y 22 the 20-pixel top edge plus 2. The width loses 8 + 6 of edges and 1 + 3 of
    // borders. The height loses 20 + 10 of edges, 2 + 4 of borders and the 16-pixel status bar,
    // leaving 98.
    EXPECT_EQ(editor.geometry(), QRect(9, 22, 200 - 14 - 4, 150 - 30 - 6 - 16));
    EXPECT_EQ(status.geometry(), QRect(9, 22 + 98, 182, 16));
    // The 8-pixel status picture is tiled across the status bar's full 182-pixel width.
    EXPECT_EQ(bar.Background.width(), 182);
    EXPECT_EQ(Count(bar.Background, kFill), 182 * 16);
    bar.Hidden = true;
    SkinLayoutPlaylist(skin_, editor, status, form, element, bar);
    // A hidden status bar hands its 16 pixels to the editor, 114 in all.
    EXPECT_EQ(editor.height(), 150 - 30 - 6);
    EXPECT_FALSE(status.isVisibleTo(&window_));
    bar.Hidden = false;
    // Align 0 puts the status bar above the editor, which then starts 16 pixels lower.
    bar.Align = 0;
    SkinLayoutPlaylist(skin_, editor, status, form, element, bar);
    EXPECT_EQ(status.y(), 22);
    EXPECT_EQ(editor.y(), 38);
}

TEST_F(SkinElementsTest, TheScrollThumbRunsAlongTheEditor)
{
    QWidget editor(&window_);
    editor.setGeometry(10, 20, 100, 110);
    TKImage thumb(&window_);
    TKSScrollBar bar;
    bar.Size = {6, 10};
    bar.Max = 50;
    bar.Position = 25;
    bar.Shown = true;
    SkinUpdatePlaylistScrollThumb(skin_, thumb, editor, bar);
    // The thumb sits just right of the editor at x 110 and travels the editor's 110-pixel height
    // less its own 10 pixels; position 25 of 50 puts it 50 down, at y 70.
    EXPECT_EQ(thumb.geometry(), QRect(110, 20 + 50, 6, 10));
    SkinScrollBarMouseDown(skin_, thumb, bar, TMouseButton::mbLeft, 3, 5);
    SkinScrollBarMouseMove(skin_, thumb, editor, bar, ssLeft, 3, 1000);
    // A drag far below the editor clamps Position to Max 50 and the thumb to the bottom, at 20 +
    // 100 = 120.
    EXPECT_EQ(bar.Position, 50);
    EXPECT_EQ(thumb.y(), 120);
    SkinScrollBarMouseUp(skin_, thumb, bar);
    bar.Max = 0;
    SkinUpdatePlaylistScrollThumb(skin_, thumb, editor, bar);
    // With Max 0 the position resets to 0.
    EXPECT_EQ(bar.Position, 0);
}

TEST(SkinStylesTest, BrushAndPenNumbersFollowThePlaylistPainter)
{
    // A number past the last brush style, such as 8, gives Clear.
    EXPECT_EQ(SkinBrushStyle(0), gdi::BrushStyle::Clear);
    EXPECT_EQ(SkinBrushStyle(1), gdi::BrushStyle::Solid);
    EXPECT_EQ(SkinBrushStyle(2), gdi::BrushStyle::BDiagonal);
    EXPECT_EQ(SkinBrushStyle(7), gdi::BrushStyle::Vertical);
    EXPECT_EQ(SkinBrushStyle(8), gdi::BrushStyle::Clear);
    EXPECT_EQ(SkinPenStyle(0), gdi::PenStyle::Clear);
    EXPECT_EQ(SkinPenStyle(1), gdi::PenStyle::Solid);
    EXPECT_EQ(SkinPenStyle(5), gdi::PenStyle::DashDotDot);
}
