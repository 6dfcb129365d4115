/*
 * Shows the playing medium's title, artist, cover and lyrics in a window with rounded corners,
 * painted in the skin's playlist colours. Follow connects the play system's medium, tag and seek
 * events to MediumChanged and FollowPosition. When the file or the cover changes, MediumChanged
 * clears the old content and asks the reader, whose callback ContentRead stores the cover and
 * lyrics. While the window is hidden, the read is put off (stale_) and done in showEvent. While it
 * is shown, a 100 ms timer and seeks drive FollowPosition, which picks the current synced line.
 * Painting and hit tests both lay the window out again through Layout.
 */
#include "forms/nowplaying/nowplayingform.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QWheelEvent>

#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/text/klanguage.h"
#include "forms/commands/commands.h"
#include "forms/commands/useractions.h"
#include "forms/nowplaying/nowplayingreader.h"
#include "playback/ksystem.h"

namespace kolvarin {

namespace {

constexpr int kMargin = 8;
constexpr int kCaptionHeight = 22;
constexpr int kGripSize = 12;
constexpr int kRadius = 6;
constexpr int kFollowMilliseconds = 100;

bool Running() { return AppInitialized && !AppKilled; }

// Takes only the red, green and blue channels of the gdi colour.
QColor ToQColor(gdi::Color c) { return QColor(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c)); }

QColor Mix(const QColor& from, const QColor& to, double share)
{
    // Each channel moves by share of the way from one colour to the other, with rounding; red 100
    // toward 200 at 0.22 gives 100 + 22 + 0.5, truncated to 122.
    const auto mix = [share](int a, int b) { return static_cast<int>(a + (b - a) * share + 0.5); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

// The window's colours, from the skin's playlist (its rows are what this
// window's lines are): the body a shade darker than the list's panel, the
// edges and the second text between the panel and the text.
struct TColors {
    QColor Body, Panel, Hair, Text, Text2, Accent;
};

TColors Colors(const TKGUI& skin)
{
    const TKSPlaylistEditor& e = skin.Playlist.PlaylistEditor;
    const QColor panel = ToQColor(e.NormalBgColor);
    const QColor text = ToQColor(e.NormalTextColor);
    // The body is the panel moved 22 % toward black; the hairline is 8 % and the second text 62 %
    // of the way from panel to text.
    return {.Body = Mix(panel, Qt::black, 0.22),
            .Panel = panel,
            .Hair = Mix(panel, text, 0.08),
            .Text = text,
            .Text2 = Mix(panel, text, 0.62),
            .Accent = ToQColor(e.PlayedTextColor)};
}

QFont SkinFont(const TKGUI& skin, bool bold = false)
{
    const TKSPlaylistEditor& e = skin.Playlist.PlaylistEditor;
    QFont font(QString::fromStdU16String(e.FontName));
    // A skin font size outside 6..24 points is clamped; for example, 30 becomes 24.
    font.setPointSize(std::clamp(e.FontSize, 6, 24));
    font.setBold(bold);
    return font;
}

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// The native file a file:// URL names; empty for anything else.
std::string LocalFile(const std::string& url)
{
    const QUrl parsed = QUrl::fromEncoded(QByteArray::fromStdString(url));
    return parsed.isLocalFile() ? parsed.toLocalFile().toStdString() : std::string();
}

} // namespace

TfrmNowPlaying::TfrmNowPlaying(TKGUI& skin)
    : skin_(skin),
      reader_(std::make_unique<TKNowPlayingReader>(*this, [this](TKNowPlayingContent c) { ContentRead(std::move(c)); }))
{
    RegisterPlayerWindow(*this, TKWindowKind::NowPlayingWindow);
    setObjectName(QStringLiteral("frmNowPlaying"));
    ApplyLanguage();
    setMinimumSize(200, 160);
    resize(kDefaultWidth, kDefaultHeight);
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(false);
    positionTimer_.setInterval(kFollowMilliseconds);
    QObject::connect(&positionTimer_, &QTimer::timeout, this, [this] { FollowPosition(); });
    Commands().Handle(TKCommand::ToggleNowPlaying, this, &TfrmNowPlaying::Toggle);
}

TfrmNowPlaying::~TfrmNowPlaying() = default;

void TfrmNowPlaying::Follow(TKSystem& system)
{
    system_ = &system;
    // Connections made by an earlier call are dropped before the new ones are added.
    connections_.clear();
    TKPlayEvents& e = system.Events();
    connections_.push_back(e.MediumStarted.Connect([this](const TKMedium& m) { MediumChanged(m); }));
    connections_.push_back(e.TagsChanged.Connect([this](const TKMedium& m) { MediumChanged(m); }));
    connections_.push_back(e.Seeked.Connect([this](int64_t) { FollowPosition(); }));
    // The current medium is shown at once instead of waiting for the next event.
    MediumChanged(system.Medium());
}

void TfrmNowPlaying::OpenOnCaption(QMenu* menu) { captionMenu_ = menu; }

// With a configuration, the saved visibility decides the toggle, not isVisible.
void TfrmNowPlaying::Toggle() { setVisible(!(Config ? Config->NowPlayingVis : isVisible())); }

void TfrmNowPlaying::ApplyLanguage()
{
    setWindowTitle(Q(Language.Text(TOwnText::NowPlaying)));
    update();
}

void TfrmNowPlaying::ApplySkin()
{
    scaledCover_ = QPixmap();
    update();
}

void TfrmNowPlaying::MediumChanged(const TKMedium& medium)
{
    // With no title tag, the medium's caption is shown instead.
    title_ = !medium.Tags.Title.empty() ? medium.Tags.Title : medium.Caption;
    artist_ = medium.Tags.Artist;
    const std::string cover = LocalFile(medium.CoverUrl);
    const bool otherMedium = medium.FileName != fileName_;
    if (otherMedium || cover != coverFile_) {
        // For a stream, no file name is kept, so only its cover can be read.
        fileName_ = medium.Stream ? std::u16string() : medium.FileName;
        coverFile_ = cover;
        stale_ = true;
        // Nothing of the medium before stays while this one's is read.
        if (otherMedium) {
            cover_ = QImage();
            scaledCover_ = QPixmap();
            lyrics_ = {};
            currentLine_ = -1;
            scrollRow_ = 0;
        }
        // While hidden, the content is only marked stale; showEvent reads it.
        if (isVisible())
            ReadContent();
    }
    update();
}

void TfrmNowPlaying::ReadContent()
{
    stale_ = false;
    // With neither a file nor a cover, the flag is cleared and the content stays empty.
    if (fileName_.empty() && coverFile_.empty())
        return;
    reader_->Read(fileName_, coverFile_);
}

void TfrmNowPlaying::ContentRead(TKNowPlayingContent content)
{
    cover_ = std::move(content.Cover);
    scaledCover_ = QPixmap();
    lyrics_ = std::move(content.Lyrics);
    // The highlight and the scroll start again for the new lyrics; FollowPosition then picks the
    // line for the current position.
    currentLine_ = -1;
    scrollRow_ = 0;
    FollowPosition();
    update();
}

void TfrmNowPlaying::FollowPosition()
{
    // Unsynced lyrics or no play system leave currentLine_ at -1.
    if (!lyrics_.Synced || !system_)
        return;
    const int line = LyricLineAt(lyrics_, system_->PositionMs());
    // Repaints only when the line changes, not on every timer tick.
    if (line != currentLine_) {
        currentLine_ = line;
        update();
    }
}

TfrmNowPlaying::TLayout TfrmNowPlaying::Layout() const
{
    TLayout l;
    const int w = width(), h = height();
    l.Caption = QRect(kMargin, 4, w - 2 * kMargin, kCaptionHeight - 6);
    l.Close = QRect(w - kMargin - 14, 4, 14, 14);
    // The cover grows with the window, up to half its width.
    const int side = std::clamp((h - kCaptionHeight - 3 * kMargin) * 2 / 5, 32, std::max(32, w / 2));
    l.Cover = QRect(kMargin, kCaptionHeight, side, side);
    l.Info = QRect(l.Cover.right() + 1 + kMargin, kCaptionHeight, w - side - 3 * kMargin, side);
    const int top = l.Cover.bottom() + 1 + kMargin;
    // The lyrics box fills the rest below the cover; its height is never negative.
    l.Lyrics = QRect(kMargin, top, w - 2 * kMargin, std::max(0, h - top - kMargin));
    l.Grip = QRect(w - kGripSize, h - kGripSize, kGripSize, kGripSize);
    // Rows are as tall as the bold font plus 4 pixels, the same for bold and normal rows.
    l.RowHeight = QFontMetrics(SkinFont(skin_, true)).height() + 4;
    return l;
}

int TfrmNowPlaying::FirstRowTop(const TLayout& l) const
{
    const int inner = l.Lyrics.top() + 4;
    if (!lyrics_.Synced)
        return inner - scrollRow_ * l.RowHeight;
    // The line sung stands in the middle; before the first, the first
    // stands just below it.
    const int middle = l.Lyrics.center().y() - l.RowHeight / 2;
    // For example, with middle = 300, RowHeight = 20 and currentLine_ = 3, row 0 starts at 240.
    return middle - currentLine_ * l.RowHeight;
}

int TfrmNowPlaying::LineAt(QPoint point) const
{
    const TLayout l = Layout();
    if (!l.Lyrics.contains(point) || lyrics_.Empty())
        return -1;
    // Points above the first row or below the last give -1, as do points outside the box or empty
    // lyrics.
    const int offset = point.y() - FirstRowTop(l);
    if (offset < 0)
        return -1;
    const int row = offset / l.RowHeight;
    return row < static_cast<int>(lyrics_.Lines.size()) ? row : -1;
}

void TfrmNowPlaying::resizeEvent(QResizeEvent* event)
{
    TKForm::resizeEvent(event);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // The mask follows the rounded outline, and the cover must be scaled again for the new size.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    scaledCover_ = QPixmap();
}

void TfrmNowPlaying::paintEvent(QPaintEvent*)
{
    const TColors c = Colors(skin_);
    const TLayout l = Layout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The body with its hairline edge and 1-pixel lift, as every window has.
    const QRectF body = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(c.Hair);
    p.drawRoundedRect(body, kRadius, kRadius);
    p.setBrush(Mix(c.Hair, c.Text, 0.05));
    p.drawRoundedRect(body.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    p.setBrush(c.Body);
    p.drawRoundedRect(body.adjusted(1, 2, -1, -1), kRadius - 1, kRadius - 1);

    // The caption and its close glyph.
    QFont small = SkinFont(skin_);
    p.setFont(small);
    p.setPen(c.Text2);
    p.drawText(l.Caption, Qt::AlignHCenter | Qt::AlignVCenter, windowTitle().toUpper());
    QPen cross(c.Text2, 1.6);
    cross.setCapStyle(Qt::RoundCap);
    p.setPen(cross);
    // A 14-pixel box inset by 4 pixels on each side leaves a 6-pixel cross.
    const QRectF x = QRectF(l.Close).adjusted(4, 4, -4, -4);
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());

    PaintCover(p, l.Cover);

    // Title and artist beside the cover.
    const QFont bold = SkinFont(skin_, true);
    const QFontMetrics boldMetrics(bold), smallMetrics(small);
    p.setFont(bold);
    p.setPen(c.Text);
    // Title and artist are cut with an ellipsis to the width beside the cover.
    p.drawText(QRect(l.Info.left(), l.Info.top(), l.Info.width(), boldMetrics.height()), Qt::AlignLeft,
               boldMetrics.elidedText(Q(title_), Qt::ElideRight, l.Info.width()));
    p.setFont(small);
    p.setPen(c.Text2);
    p.drawText(QRect(l.Info.left(), l.Info.top() + boldMetrics.height() + 2, l.Info.width(), smallMetrics.height()),
               Qt::AlignLeft, smallMetrics.elidedText(Q(artist_), Qt::ElideRight, l.Info.width()));

    PaintLyrics(p, l);

    // The size grip: three short diagonals in the corner.
    p.setPen(QPen(c.Hair, 1));
    for (int i = 1; i <= 3; ++i)
        p.drawLine(QPointF(l.Grip.right() - 3 * i, l.Grip.bottom() - 1),
                   QPointF(l.Grip.right() - 1, l.Grip.bottom() - 3 * i));
}

void TfrmNowPlaying::PaintCover(QPainter& p, const QRect& box)
{
    const TColors c = Colors(skin_);
    p.setPen(Qt::NoPen);
    p.setBrush(c.Panel);
    p.drawRoundedRect(QRectF(box), 4, 4);
    if (cover_.isNull()) {
        // A note where no cover is.
        p.setPen(QPen(c.Hair, 2));
        const QPointF centre = QRectF(box).center();
        // The note is drawn in units of an eighth of the box's width, so it scales with the cover.
        const double unit = box.width() / 8.0;
        p.setBrush(c.Hair);
        p.drawEllipse(QPointF(centre.x() - unit, centre.y() + unit), unit * 0.7, unit * 0.55);
        p.drawLine(QPointF(centre.x() - unit * 0.3, centre.y() + unit),
                   QPointF(centre.x() - unit * 0.3, centre.y() - 2 * unit));
        p.drawLine(QPointF(centre.x() - unit * 0.3, centre.y() - 2 * unit),
                   QPointF(centre.x() + unit, centre.y() - unit * 1.4));
        return;
    }
    // Scaled once per size and pixel ratio, smoothly, at the screen's own
    // pixels: sharp at any scale factor.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(box.size()) * ratio).toSize();
    // The cover is scaled again when the size it would have at the current pixels differs; for
    // example, a 1000x500 image in a 240x240 box becomes 240x120.
    if (scaledCover_.isNull() || scaledCover_.size() != cover_.size().scaled(pixels, Qt::KeepAspectRatio)) {
        scaledCover_ = QPixmap::fromImage(cover_.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        scaledCover_.setDevicePixelRatio(ratio);
    }
    // The logical size is centred in the box, so a wide cover leaves bands above and below it.
    const QSizeF shown = QSizeF(scaledCover_.size()) / ratio;
    const QPointF at(box.left() + (box.width() - shown.width()) / 2, box.top() + (box.height() - shown.height()) / 2);
    p.drawPixmap(at, scaledCover_);
}

void TfrmNowPlaying::PaintLyrics(QPainter& p, const TLayout& l)
{
    const TColors c = Colors(skin_);
    p.setPen(c.Hair);
    p.setBrush(c.Panel);
    p.drawRoundedRect(QRectF(l.Lyrics).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // A box shorter than one row gets only its frame.
    if (l.Lyrics.height() < l.RowHeight)
        return;
    const QFont normal = SkinFont(skin_), bold = SkinFont(skin_, true);
    if (lyrics_.Empty()) {
        // Nothing to say while nothing plays.
        if (fileName_.empty())
            return;
        p.setFont(normal);
        p.setPen(c.Text2);
        p.drawText(l.Lyrics, Qt::AlignCenter, Q(Language.Text(TOwnText::NoLyrics)));
        return;
    }
    p.save();
    p.setClipRect(l.Lyrics.adjusted(1, 1, -1, -1));
    const QRect inner = l.Lyrics.adjusted(6, 0, -6, 0);
    const QFontMetrics metrics(bold);
    int top = FirstRowTop(l);
    const int count = static_cast<int>(lyrics_.Lines.size());
    // Only the rows in view are drawn.
    const int first = std::max(0, (l.Lyrics.top() - top) / l.RowHeight);
    for (int i = first; i < count && top + i * l.RowHeight < l.Lyrics.bottom(); ++i) {
        const bool current = i == currentLine_;
        p.setFont(current ? bold : normal);
        // The current line is bold in the accent colour; other synced lines are dimmed, and
        // unsynced lines use the normal text colour.
        p.setPen(current ? c.Accent : lyrics_.Synced ? c.Text2 : c.Text);
        const QRect row(inner.left(), top + i * l.RowHeight, inner.width(), l.RowHeight);
        const Qt::Alignment align = lyrics_.Synced ? Qt::AlignHCenter : Qt::AlignLeft;
        p.drawText(row, align | Qt::AlignVCenter,
                   metrics.elidedText(Q(lyrics_.Lines[static_cast<size_t>(i)].Text), Qt::ElideRight, inner.width()));
    }
    p.restore();
}

void TfrmNowPlaying::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const TLayout l = Layout();
    if (event->button() == Qt::LeftButton) {
        if (l.Close.contains(at)) {
            hide();
            return;
        }
        // The grip is checked before the lyrics, so a click there resizes the window rather than
        // seeking.
        if (l.Grip.contains(at)) {
            StartSystemSize(event->globalPosition().toPoint());
            return;
        }
        // A click seeks only on synced lyrics; FollowPosition then moves the highlight without
        // waiting for the timer.
        if (const int line = LineAt(at); line >= 0 && lyrics_.Synced && system_) {
            system_->SeekTo(lyrics_.Lines[static_cast<size_t>(line)].TimeMs);
            FollowPosition();
            return;
        }
    }
    // Other buttons, and clicks that hit nothing, go to the base form.
    TKForm::mousePressEvent(event);
}

void TfrmNowPlaying::wheelEvent(QWheelEvent* event)
{
    // Synced lyrics follow the playback, so the wheel is passed on instead of scrolling them.
    if (lyrics_.Synced || lyrics_.Empty()) {
        event->ignore();
        return;
    }
    const TLayout l = Layout();
    // For example, a 200-pixel box with 20-pixel rows holds 9 rows, and with 30 lines the last
    // scroll position is 21.
    const int visible = std::max(1, l.Lyrics.height() / std::max(1, l.RowHeight) - 1);
    const int last = std::max(0, static_cast<int>(lyrics_.Lines.size()) - visible);
    // A standard 120-unit notch is 3 rows; turning the wheel up lowers scrollRow_ and shows
    // earlier lines.
    const int steps = event->angleDelta().y() / 40;
    scrollRow_ = std::clamp(scrollRow_ - steps, 0, last);
    update();
}

void TfrmNowPlaying::contextMenuEvent(QContextMenuEvent* event)
{
    // Only a right click in the caption strip opens the menu; elsewhere nothing opens.
    if (captionMenu_ && event->pos().y() < kCaptionHeight)
        captionMenu_->popup(event->globalPos());
}

void TfrmNowPlaying::showEvent(QShowEvent* event)
{
    TKForm::showEvent(event);
    // Content for a medium that started while the window was hidden is read now.
    if (stale_)
        ReadContent();
    FollowPosition();
    // The timer runs only while the window is shown, and hideEvent stops it.
    positionTimer_.start();
    // A minimised window coming back is no change of the setting.
    if (!event->spontaneous() && Running()) {
        if (Config)
            Config->NowPlayingVis = true;
        if (OnShowHide)
            OnShowHide(true);
    }
}

void TfrmNowPlaying::hideEvent(QHideEvent* event)
{
    TKForm::hideEvent(event);
    positionTimer_.stop();
    if (!event->spontaneous() && Running()) {
        if (Config)
            Config->NowPlayingVis = false;
        if (OnShowHide)
            OnShowHide(false);
    }
}

} // namespace kolvarin
