#include "skin/ktrayballoon.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextLayout>

#include "skin/darkcolors.h"

namespace kolvarin {

namespace {

// The text's column is this wide at most; the text takes this many lines at
// most and the title one, the last of each cut with "…". Only the first
// characters of a text are laid out: no balloon shows more.
constexpr int kMargin = 10, kIconSize = 18, kGap = 8, kTextWidth = 300, kRadius = 6;
constexpr int kMostLines = 8;
constexpr qsizetype kMostLaidOut = 4096;

QColor Rgb(unsigned value) { return QColor::fromRgb(QRgb(value)); }

QFont TitleFont(QFont font)
{
    font.setBold(true);
    return font;
}

// The lines of the text in the font, broken between words or, for a word
// wider than the column (a path), anywhere; blank lines at its end go.
QStringList WrappedLines(const QString& text, const QFont& font)
{
    QStringList lines;
    const QFontMetrics metrics(font);
    const QStringList paragraphs = text.left(kMostLaidOut).split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        if (lines.size() > kMostLines)
            break;
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid() && lines.size() <= kMostLines;
             line = layout.createLine()) {
            line.setLineWidth(kTextWidth);
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    if (lines.size() > kMostLines) {
        // More than fits: the last line shown ends in "…".
        lines = lines.mid(0, kMostLines);
        lines.back() = metrics.elidedText(lines.back() + QStringLiteral(" \u2026"), Qt::ElideRight, kTextWidth);
    }
    return lines;
}

int WidestLine(const QStringList& lines, const QFont& font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return std::min(widest, kTextWidth);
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
    const QFont titleFont = TitleFont(font());
    const QFontMetrics titleMetrics(titleFont);
    title_ = titleMetrics.elidedText(QString(title.left(kMostLaidOut)).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                     Qt::ElideRight, kTextWidth);
    lines_ = WrappedLines(text, font());
    iconType_ = iconType;
    const int textLeft = kMargin + (iconType_ != 0 ? kIconSize + kGap : 0);
    const int width = std::max(WidestLine({title_}, titleFont), WidestLine(lines_, font()));
    const int textHeight = static_cast<int>(lines_.size()) * fontMetrics().lineSpacing();
    resize(textLeft + width + kMargin, kMargin + titleMetrics.height() + kGap / 2 + textHeight + kMargin);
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
    p.setPen(Rgb(Text));
    p.setFont(TitleFont(font()));
    p.drawText(QPoint(area.left(), area.top() + QFontMetrics(p.font()).ascent()), title_);
    p.setFont(font());
    const QFontMetrics metrics(font());
    int y = area.top() + QFontMetrics(TitleFont(font())).height() + kGap / 2 + metrics.ascent();
    for (const QString& line : lines_) {
        p.drawText(QPoint(area.left(), y), line);
        y += metrics.lineSpacing();
    }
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
