#include "skin/ktrayballoon.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "skin/darkcolors.h"

namespace kolvarin {

namespace {

constexpr int kMargin = 10, kIconSize = 18, kGap = 8, kTextWidth = 300, kRadius = 6;

QColor Rgb(unsigned value) { return QColor::fromRgb(QRgb(value)); }

QFont TitleFont(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

TKTrayBalloon::TKTrayBalloon() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("KTrayBalloon"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    timeout_.setSingleShot(true);
    QObject::connect(&timeout_, &QTimer::timeout, this, &QWidget::hide);
}

void TKTrayBalloon::Show(const QString& title, const QString& text, int iconType, int timeoutMs, QRect icon)
{
    title_ = title;
    text_ = text;
    iconType_ = iconType;
    const int textLeft = kMargin + (iconType_ != 0 ? kIconSize + kGap : 0);
    const QFontMetrics titleMetrics(TitleFont(font()));
    const QRect titleBox = titleMetrics.boundingRect(QRect(0, 0, kTextWidth, 1000), Qt::TextWordWrap, title_);
    const QRect textBox = fontMetrics().boundingRect(QRect(0, 0, kTextWidth, 1000), Qt::TextWordWrap, text_);
    const int width = std::max(titleBox.width(), textBox.width());
    resize(textLeft + width + kMargin, kMargin + titleBox.height() + kGap / 2 + textBox.height() + kMargin);
    Place(icon);
    update();
    show();
    raise();
    if (timeoutMs > 0)
        timeout_.start(timeoutMs);
    else
        timeout_.stop();
}

void TKTrayBalloon::Place(QRect icon)
{
    QScreen* screen = icon.isValid() ? QGuiApplication::screenAt(icon.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QPoint at(area.right() - width() - kGap, area.bottom() - height() - kGap);
    if (screen->geometry().contains(icon.center())) {
        // Below an icon in the upper half, above one in the lower half.
        at.setX(icon.center().x() - width() / 2);
        at.setY(icon.center().y() < area.center().y() ? icon.bottom() + kGap : icon.top() - height() - kGap);
    }
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    move(at);
}

QRect TKTrayBalloon::TextArea() const
{
    const int left = kMargin + (iconType_ != 0 ? kIconSize + kGap : 0);
    return QRect(left, kMargin, width() - left - kMargin, height() - 2 * kMargin);
}

void TKTrayBalloon::paintEvent(QPaintEvent*)
{
    using namespace dialogcolors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(body, Rgb(Body));
    p.setPen(Rgb(Edge));
    p.drawPath(body);
    if (iconType_ != 0) {
        // A flat disc with the type's sign: information in the accent colour,
        // warnings and errors in the warning colour.
        const QRect disc(kMargin, kMargin, kIconSize, kIconSize);
        p.setPen(Qt::NoPen);
        p.setBrush(Rgb(iconType_ == 1 ? Accent : Warning));
        p.drawEllipse(disc);
        p.setPen(Rgb(Body));
        p.setFont(TitleFont(font()));
        p.drawText(disc, Qt::AlignCenter, iconType_ == 1 ? QStringLiteral("i") : QStringLiteral("!"));
    }
    const QRect area = TextArea();
    p.setFont(TitleFont(font()));
    p.setPen(Rgb(Text));
    QRect drawn;
    p.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, title_, &drawn);
    p.setFont(font());
    p.drawText(area.adjusted(0, drawn.height() + kGap / 2, 0, 0), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
               text_);
}

void TKTrayBalloon::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    timeout_.stop();
    hide();
    if (OnClick)
        OnClick();
}

} // namespace kolvarin
