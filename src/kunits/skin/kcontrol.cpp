/*
 * Turns Qt's mouse, key, focus and geometry events into the skinned control's behaviour. Mouse
 * events become calls to the optional handlers, with a button, a shift-state bit set and
 * coordinates relative to the control. The TKAccess given to SetAccess decides the focus policy,
 * which keys the control keeps from the window's shortcuts, and what those keys do through its
 * callbacks. Focus, move, resize and hide events keep the window's focus mark on the focused
 * control. TKImage converts its bitmap on each change and repaints only when the result differs.
 */
#include "skin/kcontrol.h"

#include <algorithm>

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "skin/kaccessible.h"
#include "skin/kfocusmark.h"

namespace kolvarin {

namespace {

TMouseButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    default: return TMouseButton::mbLeft;
    }
}

// The casts truncate toward zero; while a press holds the mouse, a drag past the left or top edge
// gives negative coordinates.
int X(const QMouseEvent* e) { return static_cast<int>(e->position().x()); }
int Y(const QMouseEvent* e) { return static_cast<int>(e->position().y()); }

} // namespace

// One bit per held modifier or button; e.g. Ctrl with the left button held gives ssCtrl | ssLeft =
// 4 + 8 = 12. Meta and keypad modifiers are not carried.
TShiftState ShiftStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

TKControl::TKControl(QWidget* parent) : QWidget(parent) { InstallControlAccessibility(); }

// Each call recomputes the focus policy; OrderTabStops later turns it off again for a control left
// without a size.
void TKControl::SetAccess(TKAccess access)
{
    access_ = std::move(access);
    // Tab only: a click acts on the control without taking the keys from
    // the window's hot keys.
    setFocusPolicy(Acts() ? Qt::TabFocus : Qt::NoFocus);
}

// A List acts, so it is a Tab stop, but TakesKey gives it no keys; None and Label never act.
bool TKControl::Acts() const
{
    const TKRole role = access_.Role;
    return role == TKRole::Button || role == TKRole::CheckBox || role == TKRole::Slider || role == TKRole::List;
}

// Falls back in order: the Name callback, a non-empty tool tip of HintFrom (a deleted one reads as
// null through QPointer), then the control's own tool tip.
std::u16string TKControl::AccessName() const
{
    if (access_.Name)
        return access_.Name();
    if (access_.HintFrom && !access_.HintFrom->toolTip().isEmpty())
        return access_.HintFrom->toolTip().toStdU16String();
    return toolTip().toStdU16String();
}

// A span with Max <= Min counts as 0 and gives step 1. E.g. 0..250: arrow 250/100 = 2, page 250/10
// = 25; 0..50: arrow 0 raised to 1, page 5.
int64_t TKControl::SliderStep(const TKRange& range, bool page)
{
    const int64_t span = range.Max > range.Min ? range.Max - range.Min : 0;
    return std::max<int64_t>(1, span / (page ? 10 : 100));
}

bool TKControl::TakesKey(const QKeyEvent& event) const
{
    // Any modifier but the keypad flag hands the key back, so Shift+Space or Ctrl+Right reach the
    // window while keypad Enter and arrows still count.
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (access_.Role) {
    case TKRole::Button:
    case TKRole::CheckBox:
        return access_.Press &&
               (event.key() == Qt::Key_Space || event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter);
    case TKRole::Slider:
        switch (event.key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End: return access_.Range && access_.SetValue;
        default: return false;
        }
    default: return false;
    }
}

// Accepting ShortcutOverride makes Qt deliver the key as a KeyPress to this control instead of
// firing a window shortcut bound to the same key.
bool TKControl::event(QEvent* event)
{
    // The key is the control's, not a shortcut's.
    if (event->type() == QEvent::ShortcutOverride && TakesKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TKControl::keyPressEvent(QKeyEvent* event)
{
    if (!TakesKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // TakesKey passed only for a Button or CheckBox with Press set, or for a Slider, so this
    // branch calls Press without checking it.
    if (access_.Role != TKRole::Slider) {
        access_.Press();
        // A reader says the box's new state.
        if (access_.Role == TKRole::CheckBox && QAccessible::isActive()) {
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent change(this, changed);
            QAccessible::updateAccessibility(&change);
        }
        return;
    }
    // Each step starts from the value before the key and leaves clamping to SetValue; e.g. 0..250
    // at 100: Right sets 102, Page Down 75, Home 0. The range is read again below, so the reader
    // hears the clamped value.
    const TKRange range = access_.Range();
    const int64_t step = SliderStep(range, false), page = SliderStep(range, true);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: access_.SetValue(range.Value - step); break;
    case Qt::Key_Right:
    case Qt::Key_Up: access_.SetValue(range.Value + step); break;
    case Qt::Key_PageDown: access_.SetValue(range.Value - page); break;
    case Qt::Key_PageUp: access_.SetValue(range.Value + page); break;
    case Qt::Key_Home: access_.SetValue(range.Min); break;
    case Qt::Key_End: access_.SetValue(range.Max); break;
    default: break;
    }
    // A reader says the value the slider took.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, qlonglong(access_.Range().Value));
        QAccessible::updateAccessibility(&change);
    }
}

void TKControl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    ShowFocusMark(*this);
}

void TKControl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    HideFocusMark(*this);
}

// The mark follows a control the skin or a resize moves or sizes.
void TKControl::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (hasFocus())
        ShowFocusMark(*this);
}

void TKControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (hasFocus())
        ShowFocusMark(*this);
}

void TKControl::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    HideFocusMark(*this);
}

void TKControl::SetBounds(int left, int top, int width, int height)
{
    setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

void TKControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(*this, button, shift, x, y);
}

void TKControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(*this, button, shift, x, y);
}

void TKControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(*this, shift, x, y);
}

void TKControl::mousePressEvent(QMouseEvent* event)
{
    // The base handler is not called, so the press stays accepted and never reaches the form
    // beneath; moves and the release then stay with this control.
    MouseDown(ButtonOf(event->button()), ShiftStateOf(event->buttons(), event->modifiers()), X(event), Y(event));
}

void TKControl::mouseReleaseEvent(QMouseEvent* event)
{
    MouseUp(ButtonOf(event->button()), ShiftStateOf(event->buttons(), event->modifiers()), X(event), Y(event));
}

void TKControl::mouseMoveEvent(QMouseEvent* event)
{
    MouseMove(ShiftStateOf(event->buttons(), event->modifiers()), X(event), Y(event));
}

// The second press of a double click: the double-click event, then a press
// that carries ssDouble.
void TKControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only a left double click fires OnDblClick; the press that follows carries ssDouble, e.g.
    // ssLeft | ssDouble = 72 for the left button.
    if (OnDblClick && event->button() == Qt::LeftButton)
        OnDblClick(*this);
    MouseDown(ButtonOf(event->button()), ShiftStateOf(event->buttons(), event->modifiers()) | ssDouble, X(event),
              Y(event));
}

void TKControl::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter(*this);
}

void TKControl::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave(*this);
}

QImage ToQImage(const gdi::Bitmap& bitmap, bool keepTransparency)
{
    if (bitmap.empty())
        return {};
    QImage image(bitmap.width(), bitmap.height(), QImage::Format_ARGB32);
    const bool clear = keepTransparency && bitmap.transparent();
    const gdi::Color key = bitmap.transparentColor();
    const int step = bitmap.bytesPerPixel();
    // Each pixel is stepped by bytesPerPixel and only its first three bytes are read, as blue,
    // green, red; every pixel comes out opaque except key-coloured ones when clearing.
    for (int y = 0; y < bitmap.height(); ++y) {
        const uint8_t* src = bitmap.scanLine(y);
        auto* dest = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x, src += step) {
            const gdi::Color c = gdi::RGB(src[2], src[1], src[0]);
            dest[x] = clear && c == key ? qRgba(0, 0, 0, 0) : qRgb(src[2], src[1], src[0]);
        }
    }
    return image;
}

TKImage::TKImage(QWidget* parent) : TKControl(parent) {}

void TKImage::SetPicture(const gdi::Bitmap& bitmap)
{
    picture_ = bitmap;
    PictureChanged();
}

void TKImage::PictureChanged()
{
    // The whole picture is converted on every call; the comparison only spares the repaint.
    QImage next = ToQImage(picture_, transparent_);
    // The play timer sets the same time digits and bars again and again.
    if (next == shown_)
        return;
    shown_ = std::move(next);
    update();
}

void TKImage::SetTransparent(bool on)
{
    if (transparent_ == on)
        return;
    transparent_ = on;
    PictureChanged();
}

void TKImage::paintEvent(QPaintEvent*)
{
    if (shown_.isNull())
        return;
    // Drawn unscaled and without a background fill, so cleared pixels show the parent and anything
    // past the control's size is clipped.
    QPainter painter(this);
    painter.drawImage(0, 0, shown_);
}

} // namespace kolvarin
