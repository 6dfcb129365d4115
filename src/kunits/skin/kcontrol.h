#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "gdi/bitmap.h"

namespace kolvarin {

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The shift state of a mouse or key event: modifier keys and held buttons.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;

// What a control is to the keyboard and to assistive technology (screen
// readers see it through skin/kaccessible.h).
enum class TKRole { None, Button, CheckBox, Slider, Label, List };

struct TKRange {
    int64_t Min = 0;
    int64_t Max = 0;
    int64_t Value = 0;
};

// The control's part in keyboard use and its accessible description; the
// skinned windows fill it where they bind a control to its element.
struct TKAccess {
    TKRole Role = TKRole::None;
    // The name, when the control's hint (tool tip) does not give it; the
    // hint of HintFrom (a seek bar's thumb for its track) before its own.
    std::function<std::u16string()> Name{};
    QPointer<QWidget> HintFrom{};
    // Buttons and check boxes: a click; check boxes: whether checked.
    std::function<void()> Press{};
    std::function<bool()> Checked{};
    // Sliders: the range and value, and the user setting a value (clamped
    // to the range by the setter).
    std::function<TKRange()> Range{};
    std::function<void(int64_t)> SetValue{};
    // Lists: the rows, each row's caption, whether it is selected.
    std::function<int()> RowCount{};
    std::function<std::u16string(int)> RowText{};
    std::function<bool(int)> RowSelected{};
};

// A control of a skinned window: a child widget with a Tag and the mouse
// events the windows' handlers take (x and y relative to the control). A
// press captures the mouse until the release, so moves and the release of
// a drag reach the control that was pressed. A control with a role that
// acts (buttons, check boxes, sliders, lists) is a stop of the Tab key:
// Space and Enter press a focused button or check box, the arrows (and
// Page Up, Page Down, Home, End) move a focused slider; other keys go on
// to the window. The focused control shows the focus mark
// (skin/kfocusmark.h). Main thread only.
class TKControl : public QWidget {
public:
    explicit TKControl(QWidget* parent);

    int Tag = 0;

    const TKAccess& Access() const { return access_; }
    // Sets the role and description; a role that acts makes the control a
    // Tab stop.
    void SetAccess(TKAccess access);
    // Its role acts (buttons, check boxes, sliders, lists).
    bool Acts() const;
    // The name assistive technology reads: Name, else the hint.
    std::u16string AccessName() const;
    // A slider's step for an arrow key and for Page Up and Page Down.
    static int64_t SliderStep(const TKRange& range, bool page);

    using MouseButtonEvent = std::function<void(TKControl&, TMouseButton, TShiftState, int, int)>;
    using MouseMoveEvent = std::function<void(TKControl&, TShiftState, int, int)>;
    using NotifyEvent = std::function<void(TKControl&)>;
    MouseButtonEvent OnMouseDown;
    MouseButtonEvent OnMouseUp;
    MouseMoveEvent OnMouseMove;
    NotifyEvent OnDblClick;
    // The mouse came onto or left the control.
    NotifyEvent OnMouseEnter;
    NotifyEvent OnMouseLeave;

    // Left, top, width and height in the parent; negative sizes count as 0.
    void SetBounds(int left, int top, int width, int height);

    // The events as the window system would deliver them (tests use these).
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Whether a focused control of this role acts on the key itself.
    bool TakesKey(const QKeyEvent& event) const;

    TKAccess access_;
};

// The shift state of a mouse event.
TShiftState ShiftStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// Gives a component its design name, by which the language texts (and
// whatever else must find a window's component from outside) find it.
template <class T>
T* Named(T* component, const char* name)
{
    component->setObjectName(QString::fromLatin1(name));
    return component;
}

// The window's component of that design name and type; throws
// std::logic_error when the window has none, which is a broken window.
template <class T>
T& NamedPart(const QWidget& window, const char* name)
{
    if (auto* part = dynamic_cast<T*>(window.findChild<QObject*>(QString::fromLatin1(name))))
        return *part;
    throw std::logic_error(std::string("no component ") + name + " in " + window.objectName().toStdString());
}

// An image control: shows its picture at its top-left. When the control is
// transparent and the picture is marked transparent, the picture's
// transparent pixels show what lies below the control.
class TKImage : public TKControl {
public:
    explicit TKImage(QWidget* parent);

    const gdi::Bitmap& Picture() const { return picture_; }
    // Replaces the picture with a copy of the bitmap and repaints (when what
    // the control shows changes).
    void SetPicture(const gdi::Bitmap& bitmap);
    void ClearPicture() { SetPicture(gdi::Bitmap()); }
    // Drawing into the picture in place: call PictureChanged afterwards.
    gdi::Bitmap& EditPicture() { return picture_; }
    void PictureChanged();

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    gdi::Bitmap picture_;
    QImage shown_;
    bool transparent_ = false;
};

// The picture as a Qt image; pixels of the transparent colour become fully
// transparent when keepTransparency is set and the bitmap is marked so.
QImage ToQImage(const gdi::Bitmap& bitmap, bool keepTransparency);

} // namespace kolvarin
