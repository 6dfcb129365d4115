/*
 * Draws a popup menu with a painted side bar. The contents margin shifts the items right by the
 * bar's width. paintEvent lets QMenu draw the items, then paints the bar image over the left
 * strip. RenderSideBar builds that image from the gradient, the upward text and the bitmap. The
 * public fields are read at each paint, so changes show at the next repaint; only the width and
 * visibility setters also move the margins. SetItemIcons gives this menu and its submenus a style
 * that hides item icons.
 */
#include "skin/barpopupmenu.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "skin/kcontrol.h"

namespace kolvarin {

namespace {

// The side text keeps this far from the bar's top, and is never drawn
// smaller than this many pixels.
constexpr int kBarTextMargin = 6;
constexpr int kSmallestBarText = 9;

} // namespace

TBarPopupMenu::TBarPopupMenu(QWidget* parent) : QMenu(parent) { UpdateMargins(); }

void TBarPopupMenu::SetBarVisible(bool visible)
{
    barVisible_ = visible;
    UpdateMargins();
}

void TBarPopupMenu::SetBarWidth(int width)
{
    // A negative width counts as no bar.
    barWidth_ = std::max(width, 0);
    UpdateMargins();
}

void TBarPopupMenu::SetBitmap(const gdi::Bitmap& bitmap)
{
    bitmap_ = bitmap;
    update();
}

// Items are measured wider by the bar: they start right of it.
void TBarPopupMenu::UpdateMargins() { setContentsMargins(barVisible_ ? barWidth_ : 0, 0, 0, 0); }

QImage TBarPopupMenu::RenderSideBar(int height) const
{
    // The bar is two pixels narrower than the margin: the default width 31 gives a 29-pixel image,
    // and the last two pixels keep the menu's own background.
    const int width = std::max(barWidth_ - 2, 0);
    if (width == 0 || height <= 0)
        return {};
    QImage bar(width, height, QImage::Format_RGB32);
    QPainter painter(&bar);
    for (int row = 0; row < height; ++row) {
        auto channel = [&](uint8_t (*get)(gdi::Color)) {
            // Each channel runs linearly from the start colour at the top row toward the end
            // colour, with integer division truncating toward zero. For blue 255 to 0 over 100
            // rows, row 50 gets 255 + (0 - 255) * 50 / 100 = 128. The last row stops one step
            // short of the end colour.
            const int from = get(GradientStart), to = get(GradientEnd);
            return from + (to - from) * row / height;
        };
        const QColor color =
            GradientStart == GradientEnd
                ? QColor(gdi::GetRValue(GradientStart), gdi::GetGValue(GradientStart), gdi::GetBValue(GradientStart))
                : QColor(channel(gdi::GetRValue), channel(gdi::GetGValue), channel(gdi::GetBValue));
        painter.setPen(color);
        painter.drawLine(0, row, width - 1, row);
    }
    const int bitmapHeight = bitmap_.empty() ? 0 : bitmap_.height();
    if (!VerticalText.empty()) {
        // The text's first letter sits lowest and rises from start. When the bitmap is
        // bottom-aligned, the text starts above it: a 300-pixel bar, a 40-pixel bitmap and offset
        // -6 give 254.
        int start = height + VerticalTextOffsetY;
        if (BitmapVertAlignment == 1)
            start -= bitmapHeight;
        // A text longer than the bar has room for (a short menu) is drawn
        // smaller, and cut beyond the smallest size, not run off the top.
        const int room = start - kBarTextMargin;
        QFont font = gdi::ToQFont(VerticalFont);
        QString text = QString::fromStdU16String(VerticalText);
        const int advance = QFontMetrics(font).horizontalAdvance(text);
        // The size scales by room over advance. For example, 14 pixels with a 200-pixel text and
        // 100 pixels of room gives 7, raised to 9, and whatever still overruns is cut with an
        // ellipsis. Without any room the text is drawn unchanged.
        if (advance > room && room > 0) {
            font.setPixelSize(std::max(kSmallestBarText, font.pixelSize() * room / advance));
            text = QFontMetrics(font).elidedText(text, Qt::ElideRight, room);
        }
        painter.setFont(font);
        painter.setPen(QColor(gdi::GetRValue(VerticalFont.color), gdi::GetGValue(VerticalFont.color),
                              gdi::GetBValue(VerticalFont.color)));
        const QFontMetrics metrics(font);
        painter.save();
        // Written upwards, the letters' tops to the left, centred across the bar.
        painter.translate((width + metrics.ascent() - metrics.descent()) / 2, start);
        painter.rotate(-90);
        painter.drawText(0, 0, text);
        painter.restore();
    }
    if (!bitmap_.empty()) {
        // Every alignment places the bitmap by its top-left corner, and the offsets are added in
        // each mode.
        int y = BitmapOffsetY;
        if (BitmapVertAlignment == 1)
            y = height + BitmapOffsetY - bitmap_.height();
        else if (BitmapVertAlignment == 2)
            y = (height - bitmap_.height()) / 2 + BitmapOffsetY;
        int x = BitmapOffsetX;
        if (BitmapHorzAlignment == 1)
            x = width - bitmap_.width() + BitmapOffsetX;
        else if (BitmapHorzAlignment == 2)
            x = (width - bitmap_.width()) / 2 + BitmapOffsetX;
        painter.drawImage(x, y, ToQImage(bitmap_, true));
    }
    return bar;
}

namespace {

// Measures and draws menu items as if their actions had no pictures.
class TNoIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QStyleOptionMenuItem plain = WithoutIcon(*item);
        QProxyStyle::drawControl(element, &plain, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const QStyleOptionMenuItem plain = WithoutIcon(*item);
        return QProxyStyle::sizeFromContents(type, &plain, size, widget);
    }

private:
    static QStyleOptionMenuItem WithoutIcon(const QStyleOptionMenuItem& item)
    {
        QStyleOptionMenuItem plain = item;
        plain.icon = QIcon();
        plain.maxIconWidth = 0;
        return plain;
    }
};

} // namespace

void TBarPopupMenu::SetItemIcons(bool shown)
{
    // The menu owns its style; the proxy draws with the application's.
    QStyle* style = nullptr;
    // A null style, per QWidget::setStyle, returns the menus to the application's style; the
    // no-icon proxy is made only when icons are hidden.
    if (!shown) {
        style = new TNoIconStyle();
        style->setParent(this);
    }
    setStyle(style);
    // Only submenus that are children at this call take the style; submenus added later keep their
    // own.
    for (QMenu* sub : findChildren<QMenu*>())
        sub->setStyle(style);
}

void TBarPopupMenu::paintEvent(QPaintEvent* event)
{
    QMenu::paintEvent(event);
    if (!barVisible_)
        return;
    QPainter painter(this);
    // This paints after QMenu so the bar covers the margin strip. The image is rendered again on
    // every paint, at the menu's current height.
    painter.drawImage(0, 0, RenderSideBar(height()));
}

} // namespace kolvarin
