/*
 * Provides the title strip of frameless windows along with shared helpers for the program's
 * dialogs. TCaptionStrip paints a panel, a bottom edge line, a left accent bar and the window
 * title in bold. It repaints through an event filter, installed on its top-level window, whenever
 * the title changes. Dragging with the left button first asks the window system to move the window
 * and otherwise moves it by hand using a stored grab offset. The free functions build and apply
 * the dark palette, scale designed sizes by font height, centre a window within the screen's work
 * area, bring a window to the front and bind Esc to a close action.
 */
#include "dialogs/captionstrip.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "gdi/canvas.h"

namespace kolvarin {

namespace {

QColor rgb(unsigned value) { return QColor::fromRgb(QRgb(value)); }

} // namespace

TCaptionStrip::TCaptionStrip(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SizeAllCursor);
    // window() is taken at construction, so the strip must already have its final parent for the
    // filter to watch the right window.
    window()->installEventFilter(this);
}

bool TCaptionStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange)
        update();
    // The event is never consumed: after any repaint, the base filter decides.
    return QWidget::eventFilter(watched, event);
}

void TCaptionStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), rgb(dialogcolors::Panel));
    painter.fillRect(QRect(0, height() - 1, width(), 1), rgb(dialogcolors::Edge));
    // The three-pixel accent bar stops one pixel short of the bottom, leaving the edge line whole.
    painter.fillRect(QRect(0, 0, 3, height() - 1), rgb(dialogcolors::Accent));
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(rgb(dialogcolors::Text));
    // The title is inset 10 pixels on both sides and kept above the bottom edge line.
    painter.drawText(rect().adjusted(10, 0, -10, -1), Qt::AlignVCenter | Qt::AlignLeft, window()->windowTitle());
}

void TCaptionStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QWindow* handle = window()->windowHandle();
    // When the window system takes over the move, no manual drag is started and dragging_ stays
    // false.
    if (handle && handle->startSystemMove())
        return;
    dragging_ = true;
    // For example, a press at global (500,300) on a window whose frame's top-left corner is at
    // (400,280) stores (100,20). A move to (600,350) then places the window at (500,330).
    grab_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void TCaptionStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        window()->move(event->globalPosition().toPoint() - grab_);
}

// Any button release ends a manual drag.
void TCaptionStrip::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

QPalette DialogPalette()
{
    using namespace dialogcolors;
    QPalette palette;
    const struct {
        QPalette::ColorRole role;
        unsigned colour;
    } roles[] = {
        {QPalette::Window, Body},
        {QPalette::WindowText, Text},
        {QPalette::Base, Panel},
        {QPalette::AlternateBase, Hover},
        {QPalette::Text, Text},
        {QPalette::PlaceholderText, Secondary},
        {QPalette::Button, Panel},
        {QPalette::ButtonText, Text},
        {QPalette::BrightText, 0xFFFFFF},
        {QPalette::Highlight, AccentPressed},
        {QPalette::HighlightedText, 0xFFFFFF},
        {QPalette::Link, Accent},
        {QPalette::LinkVisited, AccentPressed},
        {QPalette::ToolTipBase, Panel},
        {QPalette::ToolTipText, Text},
        // The bevels the style draws from these stay within the dark body.
        {QPalette::Light, 0x3C4350},
        {QPalette::Midlight, Edge},
        {QPalette::Mid, Hover},
        {QPalette::Dark, 0x16181D},
        {QPalette::Shadow, 0x0E1013},
    };
    for (const auto& r : roles)
        palette.setColor(r.role, rgb(r.colour));
    // Only the three text roles get a separate disabled colour; every other role keeps one colour
    // for all states.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, rgb(Disabled));
    return palette;
}

void ApplyDialogPalette(QWidget* dialog)
{
    dialog->setPalette(DialogPalette());
    // Without auto-fill, the palette's Window colour would not be painted behind the dialog.
    dialog->setAutoFillBackground(true);
}

QSize DesignedSize(QSize designed, const QFont& font)
{
    const double tahoma8 = QFontMetricsF(gdi::ToQFont(gdi::Font{.name = u"Tahoma", .size = 8})).height();
    // For example, a font 1.5 times as tall as Tahoma 8 turns a designed 400x300 into 600x450. A
    // smaller font keeps the scale at 1.
    const double scale = std::max(1.0, QFontMetricsF(font).height() / tahoma8);
    return {static_cast<int>(std::lround(designed.width() * scale)),
            static_cast<int>(std::lround(designed.height() * scale))};
}

void PlaceCentred(QWidget& window, const QWidget* around)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    QRect area = around ? around->frameGeometry() : QRect();
    // With no around widget, or one with an empty frame, the window is centred on the primary
    // screen's work area.
    if (area.isEmpty() && primary)
        area = primary->availableGeometry();
    QPoint at = area.center() - window.rect().center();
    // The screen under the centre point gives the clamping bounds, with the primary screen as the
    // fallback. If there is no screen at all, the position is not clamped.
    const QScreen* screen = QGuiApplication::screenAt(area.center());
    if (const QRect bounds = (screen ? screen : primary) ? (screen ? screen : primary)->availableGeometry() : QRect();
        !bounds.isEmpty()) {
        // The upper limit is kept no lower than the lower one, as std::clamp requires, so a window
        // wider than the screen is placed at the left edge.
        at.setX(std::clamp(at.x(), bounds.left(), std::max(bounds.left(), bounds.right() - window.width())));
        at.setY(std::clamp(at.y(), bounds.top(), std::max(bounds.top(), bounds.bottom() - window.height())));
    }
    window.move(at);
}

void ShowInFront(QWidget& window)
{
    window.show();
    // Showing, raising and activating leave a minimised window minimised.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    window.activateWindow();
}

void CloseOnEscape(QWidget& window, const std::function<void()>& close)
{
    // The shortcut is a child of the window, so it goes away with it. WindowShortcut makes Esc
    // work whichever widget in that window has focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, close);
}

} // namespace kolvarin
