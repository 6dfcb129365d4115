#include "skin/windowshape.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace kolvarin {

namespace {

constexpr const char* kOverlayName = "KShapeOverlay";

// The top child of a window where the window system shows the whole buffer:
// its paint clears what lies outside the window's region to transparent,
// after the controls below it have drawn there. It takes no mouse event and
// follows the window's size; whatever becomes a child later is kept below it.
class TShapeOverlay : public QWidget {
public:
    explicit TShapeOverlay(QWidget& window) : QWidget(&window), window_(&window)
    {
        setObjectName(QString::fromLatin1(kOverlayName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        window.installEventFilter(this);
    }

    void SetRegion(const QRegion& region)
    {
        region_ = region;
        Follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_) {
            switch (event->type()) {
            case QEvent::Resize: Follow(); break;
            // A control added later would draw over the cleared corners: the
            // overlay goes back on top once it stands.
            case QEvent::ChildAdded:
                QMetaObject::invokeMethod(
                    this, [this] { raise(); }, Qt::QueuedConnection);
                break;
            default: break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(rect(), Qt::transparent);
    }

private:
    void Follow()
    {
        setGeometry(window_->rect());
        const QRegion outside = QRegion(window_->rect()) - region_;
        // An empty mask would be no mask: the overlay would clear everything.
        setVisible(!outside.isEmpty());
        if (!outside.isEmpty())
            setMask(outside);
        raise();
        update();
    }

    QPointer<QWidget> window_;
    QRegion region_;
};

TShapeOverlay* OverlayOf(QWidget& window)
{
    return dynamic_cast<TShapeOverlay*>(
        window.findChild<QWidget*>(QString::fromLatin1(kOverlayName), Qt::FindDirectChildrenOnly));
}

} // namespace

bool WindowSystemShapesWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void SetWindowShape(QWidget& window, const QRegion& region)
{
    window.setMask(region);
    if (WindowSystemShapesWindows())
        return;
    window.setAttribute(Qt::WA_TranslucentBackground);
    TShapeOverlay* overlay = OverlayOf(window);
    if (!overlay)
        overlay = new TShapeOverlay(window);
    overlay->SetRegion(region);
}

void ClearWindowShape(QWidget& window)
{
    window.clearMask();
    if (TShapeOverlay* overlay = OverlayOf(window))
        overlay->hide();
}

} // namespace kolvarin
