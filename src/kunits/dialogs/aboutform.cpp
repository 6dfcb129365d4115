#include "dialogs/aboutform.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "core/desktop/kshellutils.h"
#include "core/system/kfiles.h"
#include "core/system/kpaths.h"
#include "core/text/kstrings.h"
#include "dialogs/captionstrip.h"
#include "gdi/qtimage.h"
#include "playback/ksystem.h"

namespace kolvarin {

namespace {

constexpr int FormWidth = 398;
constexpr int FormHeight = 376;
// Passed to RevisionText, so the version label ends in " - Revision 411".
constexpr const char* RevisionKeyword = "[$Rev: 411 $]";

// Turns an ANSI string into a QString by way of AnsiToUtf16.
QString qtext(const std::string& ansi) { return QString::fromStdU16String(AnsiToUtf16(ansi)); }

// The credits box: shows the scroller's bitmap as it is, never erasing.
class TScrollerBox : public QWidget {
public:
    TScrollerBox(const gdi::Bitmap& bitmap, QWidget* parent) : QWidget(parent), bitmap_(bitmap)
    {
        // Qt does not erase the background before painting this box. The drawn image covers the
        // whole box because the box is given the bitmap's exact size.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The image is drawn at the origin on every paint. New scroller frames reach the screen
        // only through the update() call in ScrollTimerTimer.
        painter.drawImage(0, 0, gdi::ViewAsQImage(bitmap_));
    }

private:
    // This is a reference to the form's bitmap, not a copy, so each paint shows the scroller's
    // latest frame.
    const gdi::Bitmap& bitmap_;
};

// A label that opens an address when clicked.
class TLinkLabel : public QLabel {
public:
    TLinkLabel(const QString& text, std::string address, QWidget* parent)
        : QLabel(text, parent), address_(std::move(address))
    {
        setCursor(Qt::PointingHandCursor);
        QFont underlined = font();
        underlined.setUnderline(true);
        setFont(underlined);
        setStyleSheet(QStringLiteral("color: #4CC2FF"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only the left button opens the address; other buttons do nothing here.
        if (event->button() == Qt::LeftButton)
            OpenURL(AnsiToUtf16(address_));
    }

private:
    std::string address_;
};

// The label is owned by parent through Qt's parent-child tree. It is returned so that callers can
// restyle it or keep it.
QLabel* label(QWidget* parent, const QString& text, QRect geometry, bool bold = false, bool italic = false)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(bold);
    f.setItalic(italic);
    l->setFont(f);
    l->setGeometry(geometry);
    return l;
}

} // namespace

std::string RevisionText(const std::string& keyword)
{
    const std::size_t start = keyword.find("[$Rev: ");
    const std::size_t end = keyword.find(" $]");
    // The end < start + 7 test rejects marks that overlap. For example, "[$Rev: $]" finds " $]" at
    // 6, below 0+7, so an empty string is returned. The 7 is the length of "[$Rev: ".
    if (start == std::string::npos || end == std::string::npos || end < start + 7)
        return {};
    // For "[$Rev: 411 $]": start is 0 and end is 10, so the substring from 7 with length 3 is
    // "411". The trims below then remove surrounding spaces. An all-space revision trims down to
    // empty.
    std::string revision = keyword.substr(start + 7, end - start - 7);
    revision.erase(0, revision.find_first_not_of(' '));
    revision.erase(revision.find_last_not_of(' ') + 1);
    return " - Revision " + revision;
}

TfrmAbout::TfrmAbout(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      lblVersion_(nullptr),
      lblPath_(nullptr),
      lblCopyright_(nullptr),
      btnOK_(new QPushButton(QStringLiteral("OK"), this)),
      kpbScroller_(nullptr)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(FormWidth, FormHeight);
    ApplyDialogPalette(this);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    // The 11-pixel Tahoma set on the form is inherited by every label created below unless that
    // label changes it.
    setFont(tahoma);

    auto* strip = new TCaptionStrip(this);
    // The strip fills the top 20 pixels, which is why the first label starts at y 30.
    strip->setGeometry(0, 0, FormWidth, 20);

    const std::string version = GetFileVersion("");
    const std::string copyright = GetFileCopyright("");
    auto* title = label(this, QStringLiteral("Kolvarin Media Player"), QRect(16, 30, 366, 22), true);
    QFont big = title->font();
    big.setPixelSize(16);
    title->setFont(big);
    label(this, QStringLiteral("Designed to play all stuff of mediafiles"), QRect(16, 52, 366, 16), false, true);
    lblVersion_ = label(this, qtext("Version: " + version + " Bugfix Release" + RevisionText(RevisionKeyword)),
                        QRect(16, 76, 366, 16));
    lblPath_ = label(this, qtext("Path: " + ApplicationPath), QRect(16, 94, 366, 16));
    // The tooltip repeats the full path for when the 366-pixel label cuts it off.
    lblPath_->setToolTip(lblPath_->text());
    lblCopyright_ = label(this, qtext(copyright), QRect(16, 112, 366, 16));
    (new TLinkLabel(QStringLiteral("www.kolvarin.org"), HomePage, this))->setGeometry(16, 134, 110, 16);
    (new TLinkLabel(QStringLiteral("info@kolvarin.org"), MailAddress, this))->setGeometry(140, 134, 120, 16);
    (new TLinkLabel(QStringLiteral("Forum"), ForumPage, this))->setGeometry(274, 134, 100, 16);
    auto* techs = label(this, QStringLiteral("Built with Qt, FFmpeg, SDL, libcurl, libcdio, zlib and unicorn"),
                        QRect(16, 154, 366, 16));
    QPalette secondary = techs->palette();
    secondary.setColor(QPalette::WindowText, QColor::fromRgb(QRgb(dialogcolors::Secondary)));
    techs->setPalette(secondary);

    auto* panCredits = new QWidget(this);
    panCredits->setGeometry(16, 176, 366, 152);
    panCredits->setAutoFillBackground(true);
    QPalette frame = panCredits->palette();
    frame.setColor(QPalette::Window, QColor::fromRgb(QRgb(dialogcolors::Edge)));
    panCredits->setPalette(frame);
    // 364x150 is the 366x152 panel less one pixel on each side. Placed at (1,1), the box leaves a
    // one-pixel frame in the panel's Edge colour.
    bitmap_ = gdi::Bitmap(364, 150);
    kpbScroller_ = new TScrollerBox(bitmap_, panCredits);
    kpbScroller_->setGeometry(1, 1, bitmap_.width(), bitmap_.height());

    // The scroller is created on the finished bitmap before addCredits fills its Lines.
    scroller_ = std::make_unique<TTextScroller>(bitmap_, 0);
    scroller_->Font = gdi::Font{.name = u"Tahoma", .size = 10};
    scroller_->Fade = true;
    addCredits(version, copyright);

    // 398 - 16 - 90 puts the button at x 292, aligned to the right margin of 16 pixels like the
    // labels.
    btnOK_->setGeometry(FormWidth - 16 - 90, 338, 90, 28);
    QObject::connect(btnOK_, &QPushButton::clicked, this, [this] { close(); });
    // Esc clicks OK, so it takes the same close path as the button.
    CloseOnEscape(*this, [this] { btnOK_->click(); });
    // The timer is only configured here; showEvent starts it.
    scrollTimer_.setInterval(50);
    QObject::connect(&scrollTimer_, &QTimer::timeout, this, [this] { ScrollTimerTimer(); });
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::addCredits(const std::string& version, const std::string& copyright)
{
    const char* const lines[] = {
        "",
        "",
        "",
        "<b>Credits",
        "",
        "<b>Development",
        "The Kolvarin team",
        "",
        "<b>Design",
        "The Kolvarin team",
        "Built-in skin: graphite and sky",
        "",
        "<b>Idea",
        "A player for every kind of media",
        "",
        "<b>Skins",
        "base[default]",
        "",
        "<b>Testers",
        "Everyone who sent a report",
        "",
        "<b>Technology used",
        "Qt 6 - qt.io",
        "FFmpeg - ffmpeg.org",
        "SDL 2 - libsdl.org",
        "libcurl - curl.se",
        "libcdio - gnu.org/software/libcdio",
        "zlib - zlib.net",
        "unicorn - unicorn-engine.org",
        "DejaVu fonts - dejavu-fonts.github.io",
        "",
        "<b>Thanks",
        "To all who use and translate Kolvarin",
        "",
        "<b>Build statistics",
        "C++20, Qt 6, CMake and Ninja",
        "",
        "",
        "Thanks for using Kolvarin!",
        "",
        "",
        "Thanks for using Kolvarin!",
        "",
        "",
    };
    std::vector<std::u16string>& credits = scroller_->Lines;
    credits.push_back(AnsiToUtf16("<u>Kolvarin Media Player " + version + " Bugfix Release"));
    for (const char* line : lines)
        credits.push_back(AnsiToUtf16(line));
    credits.push_back(AnsiToUtf16(copyright));
    credits.push_back(u"All rights reserved.");
}

void TfrmAbout::ScrollTimerTimer()
{
    // One scroller step is painted into bitmap_, and then the box is asked to repaint with it.
    scroller_->TextScrollerPaint(bitmap_);
    kpbScroller_->update();
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Resetting on every show makes the credits start over each time the window opens.
    scroller_->Reset(bitmap_);
    scrollTimer_.start();
}

void TfrmAbout::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Stopping the timer means no scroller painting happens while the window is hidden. PlaySystem
    // may be null, so it is checked before SwapMemory.
    scrollTimer_.stop();
    if (PlaySystem)
        PlaySystem->SwapMemory();
}

void TfrmAbout::ShowOn(const QWidget* mainForm)
{
    // The window is positioned before it is shown and raised.
    PlaceCentred(*this, mainForm);
    ShowInFront(*this);
}

} // namespace kolvarin
