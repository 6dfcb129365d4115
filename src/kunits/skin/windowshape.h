#pragma once

#include <QRegion>

class QWidget;

namespace kolvarin {

// A skinned window's shape. Under X11 the window system cuts the window to
// its region. A Wayland compositor takes the region only as where the
// window hears the mouse and shows every pixel of its buffer: there the
// window draws with an alpha channel, and what lies outside the region (the
// skin's transparent colour in its pictures) is cleared after every paint.
// The window keeps a copy of the region. Main thread only.
void SetWindowShape(QWidget& window, const QRegion& region);
void ClearWindowShape(QWidget& window);

// Whether the window system cuts windows to their shapes (not on Wayland).
bool WindowSystemShapesWindows();

} // namespace kolvarin
