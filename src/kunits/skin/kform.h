#pragma once

#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "skin/kdocking.h"

namespace kolvarin {

// The base window of the main, playlist and media-controls windows: a
// frameless top-level window that is dragged by its surface (we move it
// ourselves, so the snapping proposal of kdocking.h is applied before every
// step), snaps to the work area and to the other such windows, and, as the
// master (Tag 1), carries the windows docked to it. Shift during a move
// releases the docked windows and stops snapping. Main thread only.
//
// Keyboard: the window itself holds the focus until Tab moves it to a
// control, so the hot keys act as before; a click on the window takes it
// back. Tab and Shift+Tab go through the controls in the order they are
// seen (rows from the top, each from the left); past the last control of
// one window they go on to the first of the next shown window in creation
// order (main, playlist, media controls), round to the first again.
class TKForm : public QWidget {
public:
    // tag: kTagMaster for the main window, else kTagFree.
    explicit TKForm(int tag = kTagFree);
    ~TKForm() override;

    // Master, docked (to the master during its move) or free.
    int Tag() const { return tag_; }
    bool Moving() const { return moving_; }

    // Every TKForm in creation order.
    static const std::vector<TKForm*>& Forms() { return forms_; }

    // Starts moving the window with the mouse (the caption and background
    // controls call this on a press): the window follows the cursor from
    // the given screen point until the button is released.
    void StartSystemMove(QPoint globalPos);
    // Starts sizing from the bottom-right corner.
    void StartSystemSize(QPoint globalPos);

    // The steps of a move, as the window system's move loop would run them.
    void WMEnterSizeMove();
    void WMExitSizeMove();
    // Proposes a new rectangle; applies the snapping rules and moves the
    // docked windows. Returns the rectangle to use; Handled false means the
    // window ignores the proposal (docked, or not in the normal state).
    QRect WMWindowPosChanging(const QRect& proposed, bool shiftHeld, bool& handled);
    void ReleaseDocked();

    // The work area of the window's monitor; tests may replace it.
    virtual QRect WorkArea() const;

    // Orders the Tab stops as they are seen (after a skin placed them).
    void OrderTabStops();

protected:
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    // While a drag lasts, the pointer's moves and its release, whichever
    // control of the window the press went to.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { None, Move, Size };

    bool Snaps() const;
    // The controls Tab stops at, in the focus chain's order.
    std::vector<QWidget*> TabStops() const;
    void StartDrag(Drag kind, QPoint globalPos);
    void DragTo(QPoint globalPos);
    void EndDrag();

    // How near another window's edge a move snaps to it, in pixels.
    static constexpr int kSnapBuffer = 10;
    static std::vector<TKForm*> forms_;

    int tag_;
    bool moving_ = false;
    Drag drag_ = Drag::None;
    QPoint dragStart_;
    QRect startGeometry_;
};

} // namespace kolvarin
