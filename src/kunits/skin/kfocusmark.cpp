/*
 * Keeps one outline widget per top-level window, found again by object name among its direct
 * children and created on first use. ShowFocusMark fits it around a control in window coordinates
 * and raises it. HideFocusMark hides it only while it still surrounds that control, so a control
 * losing focus never hides a mark already moved to another.
 */
#include "skin/kfocusmark.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "skin/darkcolors.h"

namespace kolvarin {

namespace {

constexpr int kMargin = 2; // the outline stands this far outside the control
constexpr const char* kName = "focusMark";

class TKFocusMarkWidget : public QWidget {
public:
    explicit TKFocusMarkWidget(QWidget* window) : QWidget(window)
    {
        setObjectName(QLatin1String(kName));
        // Clicks on the outline reach the controls it overlaps.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    QPointer<QWidget> Around;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(QRgb(dialogcolors::Accent)), 2));
        p.setBrush(Qt::NoBrush);
        // Inset by 1, so the 2-pixel pen, centred on the path, stays inside the widget's kMargin
        // border.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }
};

TKFocusMarkWidget* MarkOf(const QWidget& window)
{
    return window.findChild<TKFocusMarkWidget*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
}

} // namespace

void ShowFocusMark(QWidget& control)
{
    QWidget* window = control.window();
    if (!window || window == &control)
        return;
    TKFocusMarkWidget* mark = MarkOf(*window);
    if (!mark)
        mark = new TKFocusMarkWidget(window);
    mark->Around = &control;
    const QPoint at = control.mapTo(window, QPoint(0, 0));
    mark->setGeometry(QRect(at, control.size()).adjusted(-kMargin, -kMargin, kMargin, kMargin));
    mark->raise();
    mark->show();
    mark->update();
}

void HideFocusMark(QWidget& control)
{
    const QWidget* window = control.window();
    if (TKFocusMarkWidget* mark = window ? MarkOf(*window) : nullptr; mark && mark->Around == &control)
        mark->hide();
}

} // namespace kolvarin
