/*
 * Shows a list whose items are markup drawn through HTMLDraw. Painting, measuring and anchor hit
 * tests all build their inputs through DrawArgs from the control's settings and differ only in the
 * rectangle and the flags. Mouse presses and moves hit-test for anchors: they switch the cursor,
 * fire the enter, exit and click callbacks, and hand web and mail links to the shell. Tooltips
 * come from HintText. A 100 ms timer animates pictures and flips the blink phase every fifth tick,
 * and typed characters build a lookup string that selects an item by the start of its plain text.
 */
#include "htmllist/markuplistcontrol.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <utility>

#include "codepage/codepage.h"
#include "htmllist/markuptext_p.h"
#include "htmllist/picturecontainer.h"
#include "shell/launcher.h"

namespace kolvarin {

using codepage::AnsiLowerCase;
using codepage::AnsiToUtf16;
using codepage::Utf16ToAnsi;

namespace {

constexpr int TextInset = 2; // the markup starts this far in from the item's left edge
constexpr int WideTextWidth = 4096; // the layout width while scrolling horizontally
constexpr int BlinkTicks = 5; // 500 ms at the timer's 100 ms

// Both strings are upper-cased before the search, so "MailTo:" matches "mailto:".
bool containsNoCase(std::string_view text, std::string_view word)
{
    return markup::UpperCase(text).find(markup::UpperCase(word)) != std::string::npos;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           markup::UpperCase(text.substr(0, prefix.size())) == markup::UpperCase(prefix);
}

} // namespace

// Anchors with "://" or "mailto:" anywhere in them go to the shell path of openAnchor and never
// reach OnAnchorClick.
bool IsShellAnchor(std::string_view anchor)
{
    return anchor.find("://") != std::string_view::npos || containsNoCase(anchor, "mailto:");
}

bool IsOpenableLink(std::string_view anchor)
{
    return startsWithNoCase(anchor, "http://") || startsWithNoCase(anchor, "https://") ||
           startsWithNoCase(anchor, "mailto:");
}

// The blink timer gets its 100 ms interval here but starts only in SetEnableBlink(true). Selection
// colour changes repaint the list, and picture cache changes go to PicturesChanged.
TMarkupListControl::TMarkupListControl(QWidget* parent) : TMarkupListBase(parent)
{
    selectionColors_.OnChange = [this] { Repaint(); };
    cache_.OnChange = [this] { PicturesChanged(); };
    blinkTimer_.setInterval(100);
    QObject::connect(&blinkTimer_, &QTimer::timeout, this, [this] { BlinkTimerTick(); });
}

TMarkupListControl::~TMarkupListControl() = default;

std::string TMarkupListControl::PlainText(int index) const
{
    if (index < 0 || index >= Count())
        throw EMarkupListBoxError("Item index out of range");
    return HTMLStrip(Item(index));
}

void TMarkupListControl::SetImages(const TImageList* images)
{
    images_ = images;
    SetAutoItemHeight(autoItemHeight_);
}

// std::exchange returns the old value, so the list repaints only when the colour actually changes.
void TMarkupListControl::SetURLColor(TColor color)
{
    if (std::exchange(urlColor_, color) != color)
        Repaint();
}

void TMarkupListControl::SetSelectionFontColor(TColor color)
{
    if (std::exchange(selectionFontColor_, color) != color)
        Repaint();
}

// The timer also drives picture animation, so turning blink off stops that too. The phase is reset
// so that blinking text is left visible.
void TMarkupListControl::SetEnableBlink(bool on)
{
    enableBlink_ = on;
    if (on) {
        if (!blinkTimer_.isActive())
            blinkTimer_.start();
        return;
    }
    blinkTimer_.stop();
    blinkPhase_ = false;
    Repaint();
}

void TMarkupListControl::SetLineSpacing(int pixels) { lineSpacing_ = pixels; }

void TMarkupListControl::SetShowSelection(bool on) { SetAndRepaint(showSelection_, on); }

void TMarkupListControl::SetShowFocus(bool on) { SetAndRepaint(showFocus_, on); }

void TMarkupListControl::SetAutoItemHeight(bool on) { SetAndRepaint(autoItemHeight_, on); }

// Styles 0–3, 4–5 and 6–7 pick the presets; any other value returns before anything,
// selectionFontColor_ included, is changed. Assign fires selectionColors_.OnChange, which repaints
// the list.
void TMarkupListControl::SetComponentStyle(int style)
{
    TGradientStyle colors;
    if (style >= 0 && style <= 3) {
        colors.SetColorFrom(0xC2EEFF);
        colors.SetBorderColor(clNone);
        selectionFontColor_ = clBlack;
    } else if (style == 4 || style == 5) {
        colors.SetBorderColor(0xC0C0C0);
        colors.SetColorFrom(0xEBFDFF);
        colors.SetColorTo(0xABEBFF);
        colors.SetColorMirrorFrom(0x69D6FF);
        colors.SetColorMirrorTo(0x96E4FF);
        selectionFontColor_ = clBlack;
    } else if (style == 6 || style == 7) {
        colors.SetBorderColor(clNone);
        selectionFontColor_ = clHighlightText;
    } else {
        return;
    }
    selectionColors_.Assign(colors);
}

// The text rectangle is shifted left by the scroll position and, while scrolling, made
// WideTextWidth wide. For example, indent 16 and scroll position 40 on an item at left 0 give left
// 2 + 16 - 40 = -22 and right 4074.
gdi::Rect TMarkupListControl::TextRect(int index, const gdi::Rect& itemRect) const
{
    gdi::Rect r = itemRect;
    // A right-to-left list keeps its indent (the check column) at the right.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    r.left += TextInset + (mirrored ? 0 : ItemIndent(index)) - (scrollHorizontal_ ? HorizontalPosition() : 0);
    if (mirrored)
        r.right -= ItemIndent(index);
    if (scrollHorizontal_)
        r.right = r.left + WideTextWidth;
    return r;
}

THTMLDrawArgs TMarkupListControl::DrawArgs(gdi::Canvas& canvas, int index, const gdi::Rect& itemRect)
{
    THTMLDrawArgs args;
    args.Canvas = &canvas;
    args.Text = Item(index);
    args.Rect = TextRect(index, itemRect);
    // The markup is laid out over the width the list scrolls through (or
    // the visible one), not the measuring width, so a background gradient
    // runs its whole way there.
    if (scrollHorizontal_)
        args.Rect.right = std::max(itemRect.right, args.Rect.left + HorizontalExtent());
    args.KeepReadable = keepReadable_;
    args.Images = images_;
    args.ShadowOffset = shadowOffset_;
    args.ShadowColor = shadowColor_;
    args.AnchorColor = urlColor_;
    args.WordWrap = !ellipsis_;
    // blinkPhase_ true is the phase in which blinking text is hidden.
    args.BlinkVisible = !blinkPhase_;
    args.PictureCache = &cache_;
    args.PictureContainer = container_;
    args.LineSpacing = lineSpacing_;
    return args;
}

// Measures at the rectangle it is given rather than the scroll-widened one from DrawArgs, so the
// width found is the markup's own.
gdi::Size TMarkupListControl::MeasureItem(int index, const gdi::Rect& rect)
{
    gdi::Canvas& canvas = MeasureCanvas();
    THTMLDrawArgs args = DrawArgs(canvas, index, rect);
    args.Rect = rect;
    args.MeasureOnly = true;
    THTMLDrawResult result;
    HTMLDraw(args, result);
    return {result.Width, result.Height};
}

// Adds a margin of 6 pixels to the widest item; an empty list gives 0.
int TMarkupListControl::WidestItem()
{
    int widest = 0;
    for (int i = 0; i < Count(); ++i)
        widest = std::max(widest, MeasureItem(i, TextRect(i, ItemRect(i))).cx);
    return Count() > 0 ? widest + 6 : 0;
}

// horizontalGuard_ makes this ignore calls that arrive while it is setting the extent. The extent
// is 0, and so no scrolling, when the client area is already as wide as the widest item. A width
// below 1 measures every item.
void TMarkupListControl::UpdateHorizontalExtent(int width)
{
    if (horizontalGuard_ != 0)
        return;
    if (!scrollHorizontal_) {
        SetHorizontalExtent(0);
        return;
    }
    if (width < 1)
        width = WidestItem();
    ++horizontalGuard_;
    SetHorizontalExtent(ClientWidth() >= width ? 0 : width);
    --horizontalGuard_;
}

// For the last item, the client area below it is also filled with the list colour, so no stale
// pixels stay under the last row.
void TMarkupListControl::DrawItem(gdi::Canvas& canvas, int index, const gdi::Rect& rect, unsigned state)
{
    const TColor background = Color();
    if (index == Count() - 1 && ClientHeight() > rect.bottom) {
        canvas.brush = gdi::Brush{gdi::BrushStyle::Solid, ColorToRGB(background)};
        canvas.fillRect({rect.left, rect.bottom, rect.right, ClientHeight()});
    }
    // A selected item draws its text and anchors in selectionFontColor_. A gradient selection
    // draws its background first and then sets the brush to ColorFrom again, so the text
    // background matches the selection.
    const bool selected = (state & odSelected) && showSelection_;
    TColor fontColor = FontColor();
    TColor anchorColor = urlColor_;
    TColor brush = background;
    if (selected) {
        brush = selectionColors_.ColorFrom();
        fontColor = anchorColor = selectionFontColor_;
    }
    canvas.brush = gdi::Brush{brush == clNone ? gdi::BrushStyle::Clear : gdi::BrushStyle::Solid, ColorToRGB(brush)};
    if (selected && selectionColors_.ColorTo() != clNone) {
        DrawSelectionBackground(canvas, selectionColors_, rect);
        canvas.brush = gdi::Brush{gdi::BrushStyle::Solid, ColorToRGB(brush)};
    } else {
        canvas.fillRect(rect);
    }
    if ((state & odFocused) && showFocus_ && showSelection_)
        canvas.drawFocusRect(rect);
    DrawItemDecoration(canvas, index, rect);
    // A disabled item greys its base text colour only; anchors keep anchorColor.
    if (!ItemEnabled(index))
        fontColor = clGrayText;
    // HTMLDraw takes the canvas font colour as the base colour that closing tags return to.
    canvas.font.color = ColorToRGB(fontColor);
    THTMLDrawArgs args = DrawArgs(canvas, index, rect);
    args.AnchorColor = anchorColor;
    args.Selected = selected;
    THTMLDrawResult result;
    HTMLDraw(args, result);
}

// The hit test lays the item out on the measuring canvas, so nothing is painted. index is set to
// the item under the point, or -1, even when no anchor is hit.
bool TMarkupListControl::AnchorAt(int x, int y, std::string& anchor, int& index)
{
    index = ItemAtPos(x, y);
    if (index < 0)
        return false;
    gdi::Canvas& canvas = MeasureCanvas();
    THTMLDrawArgs args = DrawArgs(canvas, index, ItemRect(index));
    args.HitTest = true;
    args.HitPoint = {x, y};
    THTMLDrawResult result;
    if (!HTMLDraw(args, result))
        return false;
    anchor = result.Anchor;
    return true;
}

void TMarkupListControl::openAnchor(int index, const std::string& anchor)
{
    if (!IsShellAnchor(anchor)) {
        if (OnAnchorClick)
            OnAnchorClick(this, index, anchor);
        return;
    }
    if (IsOpenableLink(anchor))
        shell::OpenDocument(AnsiToUtf16(anchor));
}

// A left click on an anchor takes the focus and opens the anchor without passing the press to the
// base class, so the selection does not move.
void TMarkupListControl::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    std::string anchor;
    int index = -1;
    if (event->button() == Qt::LeftButton && AnchorAt(p.x(), p.y(), anchor, index)) {
        setFocus(Qt::MouseFocusReason);
        openAnchor(index, anchor);
        return;
    }
    TMarkupListBase::mousePressEvent(event);
}

// Moving straight from one anchor to another fires exit for the old one and then enter for the new
// one. The cursor in place before the first anchor is saved only once, while handCursor_ is false,
// so the right cursor comes back on leaving.
void TMarkupListControl::mouseMoveEvent(QMouseEvent* event)
{
    TMarkupListBase::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    std::string anchor;
    int index = -1;
    const bool onAnchor = AnchorAt(p.x(), p.y(), anchor, index);
    if (itemHint_) {
        if (index >= 0 && index != hintItem_) {
            QToolTip::hideText();
            hintItem_ = index;
        } else if (index < 0 && hintItem_ >= 0) {
            QToolTip::hideText();
            hintItem_ = -1;
        }
    }
    if (onAnchor) {
        if (anchor != lastAnchor_ && !lastAnchor_.empty()) {
            QToolTip::hideText();
            if (OnAnchorExit)
                OnAnchorExit(this, index, lastAnchor_);
        }
        if (!handCursor_) {
            savedCursor_ = viewport()->cursor();
            viewport()->setCursor(Qt::PointingHandCursor);
            handCursor_ = true;
        }
        if (anchor != lastAnchor_ && OnAnchorEnter)
            OnAnchorEnter(this, index, anchor);
        lastAnchor_ = anchor;
    } else if (handCursor_ && !lastAnchor_.empty()) {
        QToolTip::hideText();
        viewport()->setCursor(savedCursor_);
        handCursor_ = false;
        if (OnAnchorExit)
            OnAnchorExit(this, index, lastAnchor_);
        lastAnchor_.clear();
    }
}

// The anchor hint takes precedence; otherwise the item hint shows the item's markup when htmlHint_
// is set, or its plain text.
std::optional<std::string> TMarkupListControl::HintText(int x, int y)
{
    std::string anchor;
    int index = -1;
    if (anchorHint_ && AnchorAt(x, y, anchor, index)) {
        if (OnAnchorHint)
            OnAnchorHint(this, index, anchor);
        return anchor;
    }
    index = ItemAtPos(x, y);
    if (itemHint_ && index >= 0)
        return htmlHint_ ? Item(index) : PlainText(index);
    return std::nullopt;
}

bool TMarkupListControl::viewportEvent(QEvent* event)
{
    // Tooltip events are always consumed here, so the base class never shows its own tip.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<std::string> hint = HintText(help->pos().x(), help->pos().y()))
            QToolTip::showText(help->globalPos(), QString::fromStdU16String(AnsiToUtf16(*hint)), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return TMarkupListBase::viewportEvent(event);
}

// Pictures animate on every 100 ms tick. The blink phase flips every fifth tick, and only items
// visible in the client area that contain "<BLINK" (in any case) are repainted.
void TMarkupListControl::BlinkTimerTick()
{
    if (Count() == 0 || !enableBlink_)
        return;
    const bool cacheChanged = cache_.Animate();
    const bool containerChanged = container_ && container_->Animate();
    if (cacheChanged || containerChanged)
        Repaint();
    if (++blinkCounter_ % BlinkTicks != 0)
        return;
    for (int i = TopIndex(); i < Count() && ItemRect(i).top < ClientHeight(); ++i)
        if (markup::UpperCase(Item(i)).find("<BLINK") != std::string::npos)
            RepaintItem(i);
    blinkPhase_ = !blinkPhase_;
}

void TMarkupListControl::keyPressEvent(QKeyEvent* event)
{
    TMarkupListBase::keyPressEvent(event);
    const int key = event->key();
    // Key_Home to Key_PageDown is a run of Qt key codes that includes End and the four arrow keys,
    // so any navigation resets the lookup.
    if (key == Qt::Key_Escape || (key >= Qt::Key_Home && key <= Qt::Key_PageDown)) {
        lookup_.clear();
        return;
    }
    if (key == Qt::Key_Backspace) {
        if (!lookup_.empty())
            lookup_.pop_back();
        return;
    }
    const std::u16string typed = event->text().toStdU16String();
    if (typed.size() != 1)
        return;
    const std::string character = Utf16ToAnsi(typed);
    const unsigned char c = static_cast<unsigned char>(character[0]);
    if (c < 32 || c == 127 || (character == "?" && typed != u"?"))
        return; // control characters, and characters the code page lacks
    // With incremental lookup each character extends the search text; otherwise each character
    // starts a new search.
    lookup_ = incrLookup_ ? lookup_ + character : character;
    search();
}

// The search starts at the current item, which counts as a candidate, and wraps round: with 5
// items and item 3 current it tries 3, 4, 0, 1, 2. It compares lower-cased prefixes of the plain
// text. When the current item matches, nothing changes and OnClick does not fire.
void TMarkupListControl::search()
{
    if (Count() == 0 || lookup_.empty())
        return;
    const std::string wanted = AnsiLowerCase(lookup_);
    const int start = std::max(ItemIndex(), 0);
    for (int n = 0; n < Count(); ++n) {
        const int i = (start + n) % Count();
        if (AnsiLowerCase(PlainText(i)).starts_with(wanted)) {
            if (i != ItemIndex()) {
                SetItemIndex(i);
                if (OnClick)
                    OnClick();
            }
            return;
        }
    }
}

// Leaving the control drops the lookup text and puts back the cursor saved on entering an anchor;
// lastAnchor_ is kept.
void TMarkupListControl::focusOutEvent(QFocusEvent* event)
{
    TMarkupListBase::focusOutEvent(event);
    lookup_.clear();
    if (handCursor_) {
        viewport()->setCursor(savedCursor_);
        handCursor_ = false;
    }
}

} // namespace kolvarin
