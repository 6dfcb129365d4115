#pragma once

#include <functional>

#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include "skin/darkcolors.h"

namespace kolvarin {

// The title strip of a borderless window: shows the window's title (and
// follows it when the language changes) and moves the window while the left
// button drags it (the window system's own move when it offers one). Main
// thread only.
class TCaptionStrip : public QWidget {
public:
    explicit TCaptionStrip(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool dragging_ = false;
    QPoint grab_; // where the window was taken, from its top-left corner
};

// The dark palette of the built-in skin for what the skin does not draw:
// the program's own dialogs, message boxes, file dialogs and menus. The
// program gives it to the whole application, so no window shows the
// toolkit's light default beside the skinned ones.
QPalette DialogPalette();

// Gives a dialog the dark palette of the skin (window, text, buttons).
void ApplyDialogPalette(QWidget* dialog);

// A dialog's size as designed for Tahoma 8, grown by as much as the font it
// shows here is taller (never shrunk).
QSize DesignedSize(QSize designed, const QFont& font);

// Moves a window to the middle of around's frame (of the primary screen's
// work area without one), kept inside the work area of the screen there:
// a window near an edge must not push it off the screen.
void PlaceCentred(QWidget& window, const QWidget* around);
// Shows a window, raised and active; a minimised one comes back.
void ShowInFront(QWidget& window);
// Esc anywhere in the window runs the close action (its Cancel or OK).
void CloseOnEscape(QWidget& window, const std::function<void()>& close);

} // namespace kolvarin
