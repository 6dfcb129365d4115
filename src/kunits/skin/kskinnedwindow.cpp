/*
 * Wires skinned controls to their skin element records. Each Bind routine installs the control's
 * mouse handlers and its accessibility entry, passes presses, moves and releases to the Skin*
 * element routines with the window's skin, then reports the result through the virtual hooks. The
 * lambdas hold this window, the control and the element by pointer or reference, so all of them
 * must outlive any event the handlers can still receive. A bar, or a seek bar whose thumb has Tag
 * -1, ignores both the mouse and accessible value changes. A seek bar's track passes its events to
 * the thumb's handlers at call time, so replacing the thumb's handlers also changes how the track
 * behaves.
 */
#include "skin/kskinnedwindow.h"

#include <algorithm>

#include <QCursor>
#include <QWindow>

#include "skin/kform.h"
#include "skin/kskinelements.h"

namespace kolvarin {

QPoint CursorPos() { return QCursor::pos(); }

void TKSkinnedWindow::BindMover(TKControl& control, QWidget& window)
{
    // Every press activates the window first, whatever the button; only a left press goes on to
    // move it.
    control.OnMouseDown = [this, &window](TKControl& c, TMouseButton button, TShiftState, int x, int y) {
        FormActivate();
        if (button != TMouseButton::mbLeft)
            return;
        // The press point is in the pressed control's coordinates, so it is mapped to global
        // before a TKForm starts its own move from it. Other windows hand the move to their
        // QWindow, which needs no point and is skipped while the widget has no native window.
        const QPoint global = c.mapToGlobal(QPoint(x, y));
        if (auto* form = dynamic_cast<TKForm*>(&window))
            form->StartSystemMove(global);
        else if (window.windowHandle())
            window.windowHandle()->startSystemMove();
    };
}

void TKSkinnedWindow::BindButton(THoverImage& control, TKSButton& element)
{
    // An accessible press reports the click directly, without the skin's down and up painting.
    control.SetAccess({.Role = TKRole::Button, .Press = [this, pressed = &control] { ButtonClicked(*pressed); }});
    control.OnMouseDown = [this, &element](TKControl& c, TMouseButton button, TShiftState, int, int) {
        SkinButtonMouseDown(skin_, static_cast<TKImage&>(c), element, button);
    };
    control.OnMouseEnter = [this, &element](TKControl& c) {
        SkinButtonMouseEnterLeave(skin_, static_cast<TKImage&>(c), element, true);
    };
    control.OnMouseLeave = [this, &element](TKControl& c) {
        SkinButtonMouseEnterLeave(skin_, static_cast<TKImage&>(c), element, false);
    };
    // A release counts as a click only while this button is the hovered one.
    control.OnMouseUp = [this, &element](TKControl& c, TMouseButton button, TShiftState, int, int) {
        // Whether the pointer is still over this button is handed to SkinButtonMouseUp, and
        // ButtonClicked runs only when that routine returns true.
        const bool over = THoverImage::HoveredImage() == &c;
        if (SkinButtonMouseUp(skin_, static_cast<TKImage&>(c), element, button, over))
            ButtonClicked(static_cast<THoverImage&>(c));
    };
}

void TKSkinnedWindow::BindCheckbox(TKImage& control, TKSCheckbox& element)
{
    TKImage* box = &control;
    control.SetAccess({.Role = TKRole::CheckBox,
                       .Press =
                           [this, box, &element] {
                               // An accessible press goes through the same mouse-up routine as a
                               // left click, so it toggles the box the same way before reporting.
                               // Checked reads the control's Tag, which ShowMute sets to 1 or 0.
                               SkinCheckboxMouseUp(skin_, *box, element);
                               CheckboxToggled(*box);
                           },
                       .Checked = [box] { return box->Tag != 0; }});
    // Other buttons change nothing: only a left press pushes the box down, and only a left release
    // toggles it.
    control.OnMouseDown = [this, &element](TKControl& c, TMouseButton button, TShiftState, int, int) {
        if (button == TMouseButton::mbLeft)
            SkinCheckboxMouseDown(skin_, static_cast<TKImage&>(c), element);
    };
    control.OnMouseUp = [this, &element](TKControl& c, TMouseButton button, TShiftState, int, int) {
        if (button != TMouseButton::mbLeft)
            return;
        SkinCheckboxMouseUp(skin_, static_cast<TKImage&>(c), element);
        CheckboxToggled(static_cast<TKImage&>(c));
    };
}

void TKSkinnedWindow::BindBar(TKImage& control, TKSBar& element)
{
    TKImage* bar = &control;
    control.SetAccess({.Role = TKRole::Slider,
                       .Range =
                           [&element] {
                               // The range is read from the element on each call, so it follows
                               // later Min, Max and Value changes without rebinding.
                               return TKRange{element.Min, element.Max, element.Value};
                           },
                       .SetValue =
                           [this, bar, &element](int64_t value) {
                               // The Max <= Min guard keeps std::clamp from getting an inverted
                               // range. Otherwise the value is clamped (150 on a 0..100 bar
                               // becomes 100), painted, and reported as a full Down, Move, Up
                               // sequence, as if the user had dragged it.
                               if (bar->Tag == -1 || element.Max <= element.Min)
                                   return;
                               element.Value = std::clamp(value, element.Min, element.Max);
                               SkinPaintBar(skin_, *bar, element);
                               for (TKDragPhase phase : {TKDragPhase::Down, TKDragPhase::Move, TKDragPhase::Up})
                                   BarChanged(*bar, phase);
                           }});
    control.OnMouseDown = [this, &element](TKControl& c, TMouseButton button, TShiftState, int x, int y) {
        if (c.Tag == -1 || button != TMouseButton::mbLeft)
            return;
        SkinBarMouseDown(skin_, static_cast<TKImage&>(c), element, button, x, y);
        BarChanged(static_cast<TKImage&>(c), TKDragPhase::Down);
    };
    control.OnMouseMove = [this, &element](TKControl& c, TShiftState shift, int x, int y) {
        // A move counts only while shift equals ssLeft exactly, so a move with any other key or
        // button also held is dropped.
        if (c.Tag == -1 || shift != ssLeft)
            return;
        SkinBarMouseMove(skin_, static_cast<TKImage&>(c), element, shift, x, y);
        BarChanged(static_cast<TKImage&>(c), TKDragPhase::Move);
    };
    control.OnMouseUp = [this](TKControl& c, TMouseButton button, TShiftState, int, int) {
        // The release calls no skin routine; it only tells the window the drag is over.
        if (c.Tag != -1 && button == TMouseButton::mbLeft)
            BarChanged(static_cast<TKImage&>(c), TKDragPhase::Up);
    };
}

void TKSkinnedWindow::BindSeekBar(TKImage& background, TKImage& thumb, TKSSeekBar& element)
{
    TKImage* bg = &background;
    // The track is the slider the keyboard and a reader use; the thumb's
    // hint names it.
    background.SetAccess({.Role = TKRole::Slider,
                          .HintFrom = &thumb,
                          .Range =
                              [&element] {
                                  return TKRange{element.Min, element.Max, element.Value};
                              },
                          .SetValue =
                              [this, bg, th = &thumb, &element](int64_t value) {
                                  // The thumb's Tag, not the track's, marks a disabled seek bar.
                                  // The guard and clamp work as in BindBar, and the thumb is
                                  // placed on the track before the Down, Move, Up report.
                                  if (th->Tag == -1 || element.Max <= element.Min)
                                      return;
                                  element.Value = std::clamp(value, element.Min, element.Max);
                                  SkinPlaceSeekBarThumb(skin_, *bg, *th, element);
                                  for (TKDragPhase phase : {TKDragPhase::Down, TKDragPhase::Move, TKDragPhase::Up})
                                      SeekBarChanged(*th, phase);
                              }});
    thumb.OnMouseDown = [this, &element](TKControl& c, TMouseButton button, TShiftState shift, int x, int y) {
        if (c.Tag == -1)
            return;
        auto& t = static_cast<TKImage&>(c);
        // A right press or a double click asks the window for its reset value instead of starting
        // a drag; middle presses do nothing.
        if (button == TMouseButton::mbRight || (shift & ssDouble)) {
            SeekBarChanged(t, TKDragPhase::Reset);
        } else if (button == TMouseButton::mbLeft) {
            SkinSeekBarMouseDown(skin_, t, element, button, x, y);
            SeekBarChanged(t, TKDragPhase::Down);
        }
    };
    thumb.OnMouseMove = [this, bg, &element](TKControl& c, TShiftState shift, int x, int y) {
        // A move needs the ssLeft bit, which is why the track's down handler adds it to the move
        // it forwards.
        if (c.Tag == -1 || !(shift & ssLeft))
            return;
        auto& t = static_cast<TKImage&>(c);
        // The track is passed along with the thumb so the move routine has both controls to place
        // the thumb against.
        SkinSeekBarMouseMove(skin_, *bg, t, element, shift, x, y);
        SeekBarChanged(t, TKDragPhase::Move);
    };
    thumb.OnMouseUp = [this, &element](TKControl& c, TMouseButton button, TShiftState, int, int) {
        if (c.Tag == -1 || button != TMouseButton::mbLeft)
            return;
        auto& t = static_cast<TKImage&>(c);
        SkinSeekBarMouseUp(skin_, t, element);
        SeekBarChanged(t, TKDragPhase::Up);
    };
    // A press on the track takes the thumb there and drags it from there: a
    // click is a drag released where it began. The track holds the mouse
    // until the release, so it hands the moves on to the thumb.
    TKImage* th = &thumb;
    // Maps a point from track to thumb coordinates through their positions in the parent. With the
    // track at x 20 and the thumb at x 50, a press at track x 40 reaches the thumb as x 10.
    const auto onThumb = [th](const TKControl& track, int x, int y) {
        return QPoint(x + track.x() - th->x(), y + track.y() - th->y());
    };
    background.OnMouseDown = [th, onThumb](TKControl& c, TMouseButton button, TShiftState shift, int x, int y) {
        if (button != TMouseButton::mbLeft || th->Tag == -1)
            return;
        // The second press of a double click on the track is a click too,
        // not the thumb's reset.
        shift &= ~ssDouble;
        QPoint at = onThumb(c, x, y);
        th->OnMouseDown(*th, button, shift, at.x(), at.y());
        // The point is mapped again in case the down handler moved the thumb, which changes its
        // offset from the track.
        at = onThumb(c, x, y);
        // ssLeft is added so the thumb's move handler accepts this forwarded move and drags the
        // thumb to the press point.
        th->OnMouseMove(*th, shift | ssLeft, at.x(), at.y());
    };
    background.OnMouseMove = [th, onThumb](TKControl& c, TShiftState shift, int x, int y) {
        // Moves are forwarded as they come; the thumb's handler drops any without the left button,
        // so hovering over the track does nothing.
        const QPoint at = onThumb(c, x, y);
        th->OnMouseMove(*th, shift, at.x(), at.y());
    };
    background.OnMouseUp = [th, onThumb](TKControl& c, TMouseButton button, TShiftState shift, int x, int y) {
        // The thumb's release handler filters out Tag -1 and non-left releases, as it does for
        // direct presses.
        const QPoint at = onThumb(c, x, y);
        th->OnMouseUp(*th, button, shift, at.x(), at.y());
    };
}

} // namespace kolvarin
