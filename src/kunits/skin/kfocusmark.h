#pragma once

class QWidget;

namespace kolvarin {

// The keyboard focus mark of the skinned windows: a 2-pixel outline in the
// skin's accent colour with rounded corners, around the focused control and
// above its neighbours, so a thumb or a caption never covers it. One mark
// per window, a child of it that takes neither the mouse nor the focus.
// Main thread only.
void ShowFocusMark(QWidget& control);
// Hides the mark when it stands around this control.
void HideFocusMark(QWidget& control);

} // namespace kolvarin
