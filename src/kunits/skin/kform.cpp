/*
 * Implements the skinned window's keyboard order and its own move loop. Every live form sits in a
 * static list in creation order, which serves both Tab cycling across windows and snapping. A left
 * press on the form's surface, or a control calling StartSystemMove or StartSystemSize, starts a
 * drag: the start point and geometry are recorded and the master marks the windows docked to it.
 * An application-wide event filter then turns each mouse move into a rectangle that
 * WMWindowPosChanging snaps before it is applied. The release ends the drag and frees the docked
 * windows.
 */
#include "skin/kform.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "skin/kcontrol.h"

namespace kolvarin {

std::vector<TKForm*> TKForm::forms_;

namespace {

TKWinRect ToWin(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

} // namespace

TKForm::TKForm(int tag) : QWidget(nullptr, Qt::FramelessWindowHint), tag_(tag)
{
    forms_.push_back(this);
    setFocusPolicy(Qt::ClickFocus);
    // The focus the window's activation gives back: the window itself.
    setFocus();
}

// Walks the focus chain from the widget after the form until it wraps back to the form, keeping
// visible, enabled descendants that accept Tab focus.
std::vector<QWidget*> TKForm::TabStops() const
{
    std::vector<QWidget*> stops;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            stops.push_back(w);
    return stops;
}

void TKForm::OrderTabStops()
{
    // A control the skin leaves without a size (an element it does not
    // use) is no stop.
    std::vector<QWidget*> stops;
    // TKControl has no meta-object of its own: Qt's cast would take every
    // child widget for one.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        auto* c = dynamic_cast<TKControl*>(child);
        if (!c || !c->Acts())
            continue;
        // The policy is reset on every call, so a control the skin sizes again becomes a stop
        // again.
        c->setFocusPolicy(c->size().isEmpty() ? Qt::NoFocus : Qt::TabFocus);
        if (!c->size().isEmpty())
            stops.push_back(c);
    }
    std::sort(stops.begin(), stops.end(),
              [](const QWidget* a, const QWidget* b) { return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x(); });
    // Rows: a control whose middle lies within the height of a row's first
    // control stands in that row, ordered from the left.
    std::vector<QWidget*> ordered;
    // E.g. a first control at y 10 with height 20 has bottom 29; one at y 15 with height 10 has
    // centre 19 and joins the row; one at y 25 with height 20 has centre 34 and starts the next.
    for (size_t first = 0; first < stops.size();) {
        const QRect row = stops[first]->geometry();
        size_t end = first + 1;
        while (end < stops.size() && stops[end]->geometry().center().y() <= row.bottom())
            ++end;
        std::sort(stops.begin() + static_cast<std::ptrdiff_t>(first), stops.begin() + static_cast<std::ptrdiff_t>(end),
                  [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        ordered.insert(ordered.end(), stops.begin() + static_cast<std::ptrdiff_t>(first),
                       stops.begin() + static_cast<std::ptrdiff_t>(end));
        first = end;
    }
    for (size_t i = 1; i < ordered.size(); ++i)
        setTabOrder(ordered[i - 1], ordered[i]);
}

bool TKForm::focusNextPrevChild(bool next)
{
    const std::vector<QWidget*> stops = TabStops();
    const QWidget* focus = focusWidget();
    // Qt's own step is used unless focus sits on the last stop (the first, backwards) or the form
    // has no stops; then the search moves on to other forms.
    const bool onEdge = !stops.empty() && focus == (next ? stops.back() : stops.front());
    if (!stops.empty() && !onEdge)
        return QWidget::focusNextPrevChild(next);
    const auto at = std::find(forms_.begin(), forms_.end(), this);
    const size_t count = forms_.size();
    const size_t self = static_cast<size_t>(at - forms_.begin());
    for (size_t step = 1; at != forms_.end() && step < count; ++step) {
        // Backwards uses count - step, so the index never goes negative; e.g. with three forms,
        // self 0 and step 1 back gives (0 + 2) % 3 = 2.
        TKForm* form = forms_[(self + (next ? step : count - step)) % count];
        if (!form->isVisible() || form->isMinimized())
            continue;
        const std::vector<QWidget*> theirs = form->TabStops();
        if (theirs.empty())
            continue;
        form->raise();
        form->activateWindow();
        (next ? theirs.front() : theirs.back())->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

TKForm::~TKForm() { forms_.erase(std::remove(forms_.begin(), forms_.end(), this), forms_.end()); }

QRect TKForm::WorkArea() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

// Snapping and docking concern visible, frameless windows in the normal state.
bool TKForm::Snaps() const
{
    return isVisible() && (windowFlags() & Qt::FramelessWindowHint) && windowState() == Qt::WindowNoState;
}

void TKForm::WMEnterSizeMove()
{
    // Only the master carries docked windows; a move of any other form leaves the tags alone.
    if (tag_ != kTagMaster || forms_.empty())
        return;
    moving_ = true;
    std::vector<TKWinRect> rects;
    std::vector<int> tags;
    int master = -1;
    // The master is always collected and other forms only when visible; the write-back below uses
    // the same filter, so each tag returns to its own form.
    for (TKForm* form : forms_) {
        if (form == this)
            master = static_cast<int>(rects.size());
        else if (!form->isVisible())
            continue;
        rects.push_back(ToWin(form->geometry()));
        tags.push_back(form->tag_);
    }
    MarkDockedWindows(master, rects, tags);
    size_t i = 0;
    for (TKForm* form : forms_)
        if (form == this || form->isVisible())
            form->tag_ = tags[i++];
}

void TKForm::ReleaseDocked()
{
    // Cleared on every form, but only the master frees the forms docked to it.
    moving_ = false;
    if (tag_ != kTagMaster)
        return;
    for (TKForm* form : forms_)
        if (form != this && form->tag_ == kTagDocked)
            form->tag_ = kTagFree;
}

void TKForm::WMExitSizeMove() { ReleaseDocked(); }

QRect TKForm::WMWindowPosChanging(const QRect& proposed, bool shiftHeld, bool& handled)
{
    // A docked form, or one that is maximized, minimized or full-screen, keeps its geometry.
    handled = windowState() == Qt::WindowNoState && tag_ != kTagDocked;
    if (!handled)
        return geometry();
    if (shiftHeld) {
        // ReleaseDocked clears moving_, so Shift frees the docked windows once per move; the
        // position is then taken unsnapped.
        if (moving_)
            ReleaseDocked();
        return proposed;
    }
    std::vector<TKSnapWindow> others;
    std::vector<TKForm*> owners;
    // others and owners stay parallel, so an index in snap.Moves names the form to move.
    for (TKForm* form : forms_) {
        if (form == this || !form->isVisible() || !(form->windowFlags() & Qt::FramelessWindowHint))
            continue;
        others.push_back({ToWin(form->geometry()), form->tag_});
        owners.push_back(form);
    }
    const TKSnapResult snap =
        SnapWindowPos(ToWin(geometry()), tag_ == kTagMaster, proposed.x(), proposed.y(), proposed.width(),
                      proposed.height(), ToWin(WorkArea()), others, kSnapBuffer);
    for (const auto& [index, rect] : snap.Moves)
        owners[static_cast<size_t>(index)]->move(rect.Left, rect.Top);
    return {snap.X, snap.Y, proposed.width(), proposed.height()};
}

void TKForm::StartSystemMove(QPoint globalPos) { StartDrag(Drag::Move, globalPos); }

void TKForm::StartSystemSize(QPoint globalPos) { StartDrag(Drag::Size, globalPos); }

void TKForm::StartDrag(Drag kind, QPoint globalPos)
{
    // A second press during a drag, or a hidden, framed or non-normal window, starts nothing.
    if (!Snaps() || drag_ != Drag::None)
        return;
    // A Wayland compositor places windows itself: it moves or sizes the
    // window, without our snapping and docking.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && windowHandle()) {
        kind == Drag::Move ? windowHandle()->startSystemMove()
                           : windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        return;
    }
    // Moves are measured from this start rather than step by step, so no rounding builds up.
    drag_ = kind;
    dragStart_ = globalPos;
    startGeometry_ = geometry();
    WMEnterSizeMove();
    // The moves go to the control the press went to, as long as the button
    // is held. No grab of the pointer: one would outlast the release until
    // this thread next runs, and a busy program would take the user's next
    // press on another window for this one's.
    qApp->installEventFilter(this);
}

void TKForm::EndDrag()
{
    if (drag_ == Drag::None)
        return;
    drag_ = Drag::None;
    qApp->removeEventFilter(this);
    WMExitSizeMove();
}

void TKForm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && cursor().shape() == Qt::ArrowCursor)
        StartSystemMove(event->globalPosition().toPoint());
    else
        QWidget::mousePressEvent(event);
}

bool TKForm::eventFilter(QObject* watched, QEvent* event)
{
    // Outside a drag, or for receivers that are not widgets, events pass on untouched.
    if (drag_ == Drag::None || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release this window never saw ends the drag too.
        if (!(mouse->buttons() & Qt::LeftButton))
            EndDrag();
        else
            DragTo(mouse->globalPosition().toPoint());
        // Returning true swallows the move, so no control's move handler sees it during a drag;
        // the release below is swallowed likewise.
        return true;
    }
    case QEvent::MouseButtonRelease: EndDrag(); return true;
    default: return QWidget::eventFilter(watched, event);
    }
}

void TKForm::DragTo(QPoint globalPos)
{
    const QPoint delta = globalPos - dragStart_;
    QRect proposed = startGeometry_;
    if (drag_ == Drag::Move) {
        proposed.moveTopLeft(startGeometry_.topLeft() + delta);
    } else {
        const QSize min = minimumSize();
        // E.g. a start of 300 x 200, a minimum of 200 x 100 and a delta of (-150, 20) give 200 x
        // 220.
        proposed.setSize({std::max(startGeometry_.width() + delta.x(), min.width()),
                          std::max(startGeometry_.height() + delta.y(), min.height())});
    }
    bool handled = false;
    // Shift is read from the keyboard at each step, so pressing it mid-drag releases the docked
    // windows at once.
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    const QRect target = WMWindowPosChanging(proposed, shift, handled);
    if (handled)
        setGeometry(target);
}

} // namespace kolvarin
