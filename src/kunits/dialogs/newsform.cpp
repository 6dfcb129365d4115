/*
 * Fetches the news document over HTTP, turns it into list items, then fetches its pictures one at
 * a time before the window shows. ShowNews resets the per-showing state and starts a 100 ms timer.
 * The timer, or Retry, calls DownloadNews, whose callback documentArrived writes the body to a
 * temporary file for ParseNews to read back. DownloadImage and imageArrived then work through
 * images_ from the front, and each run ends in finish or fail. forced_ decides whether failures
 * and empty results show in the window or only go to the log, and hideEvent cancels everything and
 * records the identifier seen.
 */
#include "dialogs/newsform.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/desktop/kshellutils.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kfilesave.h"
#include "core/system/kpaths.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "dialogs/captionstrip.h"
#include "htmllist/markuplistbox.h"
#include "http/fetcher.h"

namespace kolvarin {

namespace {

// The client size is fixed, and the list box height comes from it: 523 - 20 - 2*10 - 44 = 439,
// leaving a 44-pixel bar at the bottom.
constexpr int ClientWidth = 452;
constexpr int ClientHeight = 523;
constexpr int StripHeight = 20;
constexpr int Margin = 10;
constexpr int BarHeight = 44;
// 4 << 20 is 4 MiB. It caps both the download (request.maxBytes) and ParseNews' re-read of the
// temporary file.
constexpr std::size_t MaxDocumentBytes = std::size_t(4) << 20;
// 8 MiB per picture, passed as each image request's maxBytes.
constexpr std::size_t MaxImageBytes = std::size_t(8) << 20;

// Creates or truncates the file and writes the bytes unchanged. The stream converts to true only
// when both the write and the flush succeeded.
bool writeFile(const std::string& fileName, const std::string& bytes)
{
    std::ofstream file(std::filesystem::path(fileName), std::ios::binary | std::ios::trunc);
    return file.write(bytes.data(), std::streamsize(bytes.size())) && file.flush();
}

// The error_code overload keeps a missing file or a failed removal from throwing, so callers can
// remove unconditionally.
void removeFile(const std::string& fileName)
{
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(fileName), ignored);
}

QString qtext(const std::string& ansi) { return QString::fromStdU16String(AnsiToUtf16(ansi)); }

// Numbers 1 to 3 of the News section are the caption, OK and checkbox texts, the same numbers
// ApplyLanguage later assigns to frmNews.
QString NewsText(int number) { return QString::fromStdU16String(Language.Text(TLanguageSection::News, number)); }

} // namespace

std::string NewsImageFileName(const std::string& folder, const std::string& windowName, const std::string& url)
{
    // Query and fragment are cut first so that a dot inside them is not taken for an extension.
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = path.find("://");
    path = scheme == std::string::npos ? path : path.substr(scheme + 3);
    const std::size_t slash = path.find('/');
    const std::string last = slash == std::string::npos ? "" : path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = last.find_last_of('.');
    std::string extension = dot == std::string::npos ? "" : last.substr(dot + 1);
    const bool plain =
        !extension.empty() && extension.size() <= 4 && std::all_of(extension.begin(), extension.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
    return folder + "tempimage_" + windowName + (plain ? "." + extension : "");
}

TfrmNews::TfrmNews(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      lbNews_(new TMarkupListBox(this)),
      btnOK_(new QPushButton(NewsText(2), this)),
      cbDontShowWindow_(new QCheckBox(NewsText(3), this)),
      panDownloadStatus_(new QFrame(this)),
      lblDownloadStatus_(new QLabel(panDownloadStatus_)),
      btnRetry_(new QPushButton(QStringLiteral("Retry"), panDownloadStatus_)),
      fetcher_(std::make_unique<http::Fetcher>(this))
{
    setObjectName(QStringLiteral("frmNews"));
    setWindowTitle(NewsText(1));
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    cbDontShowWindow_->setObjectName(QStringLiteral("cbDontShowWindow"));
    ApplyDialogPalette(this);
    setFixedSize(ClientWidth, ClientHeight);
    // A replaceable hook; ShowNews and DownloadNews call it instead of the connection test
    // directly.
    IsConnected = [] { return IsInternetConnected(); };

    auto* strip = new TCaptionStrip(this);
    strip->setGeometry(0, 0, ClientWidth, StripHeight);

    // At x 10, y 30, the list box is 432 wide and 439 high.
    lbNews_->setGeometry(Margin, StripHeight + Margin, ClientWidth - 2 * Margin,
                         ClientHeight - StripHeight - 2 * Margin - BarHeight);
    lbNews_->SetItemFont(gdi::Font{.name = u"Tahoma", .pixelSize = 16});
    lbNews_->SetEllipsis(false);
    lbNews_->SetScrollHorizontal(true);
    lbNews_->SetShowSelection(false);
    lbNews_->SetShadowOffset(2);
    lbNews_->SetSelectionFontColor(clHighlightText);
    lbNews_->SetMultiline(false);
    // The list box keeps a pointer to pictures_, which imageArrived fills as pictures arrive; the
    // destructor takes the pointer back.
    lbNews_->SetPictureContainer(&pictures_);
    // The news are written for a light list; the skin's is dark.
    lbNews_->SetKeepColorsReadable(true);

    // barTop is 479, so the checkbox sits at y 489 and OK at x 352, y 487.
    const int barTop = ClientHeight - BarHeight;
    cbDontShowWindow_->setGeometry(Margin, barTop + 10, 300, 24);
    btnOK_->setGeometry(ClientWidth - Margin - 90, barTop + 8, 90, 28);
    QObject::connect(btnOK_, &QPushButton::clicked, this, [this] { close(); });
    // The setting is stored inverted: a ticked box means the window does not open at start-up.
    QObject::connect(cbDontShowWindow_, &QCheckBox::clicked, this,
                     [](bool checked) { Config->NewsWindowOnStartUp = !checked; });

    // A panel with a one-pixel accent edge; its text keeps the dialog's colour.
    panDownloadStatus_->setFixedSize(300, 73);
    panDownloadStatus_->setFrameStyle(QFrame::Box | QFrame::Plain);
    panDownloadStatus_->setAutoFillBackground(true);
    QPalette panel = panDownloadStatus_->palette();
    panel.setColor(QPalette::Window, QColor::fromRgb(QRgb(dialogcolors::Panel)));
    panel.setColor(QPalette::WindowText, QColor::fromRgb(QRgb(dialogcolors::Accent)));
    panDownloadStatus_->setPalette(panel);
    QPalette text = lblDownloadStatus_->palette();
    text.setColor(QPalette::WindowText, QColor::fromRgb(QRgb(dialogcolors::Text)));
    lblDownloadStatus_->setPalette(text);
    QFont bold = lblDownloadStatus_->font();
    bold.setBold(true);
    lblDownloadStatus_->setFont(bold);
    lblDownloadStatus_->setAlignment(Qt::AlignCenter);
    lblDownloadStatus_->setWordWrap(true);
    // The label (284 wide, 8 px in) and Retry (x 110 + 40 = centre 150) are centred inside the
    // 300-pixel panel.
    lblDownloadStatus_->setGeometry(8, 6, 284, 34);
    btnRetry_->setGeometry(110, 42, 80, 26);
    btnRetry_->hide();
    // Stays hidden until setStatus shows it; finish hides it again.
    panDownloadStatus_->hide();
    // Retry restarts through the timer rather than calling DownloadNews, so it takes the same 100
    // ms path as ShowNews.
    QObject::connect(btnRetry_, &QPushButton::clicked, this, [this] {
        btnRetry_->hide();
        timerDownloadNewsStart_.start();
    });

    // The handler stops the timer first, so each start leads to one DownloadNews.
    timerDownloadNewsStart_.setInterval(100);
    QObject::connect(&timerDownloadNewsStart_, &QTimer::timeout, this, [this] {
        timerDownloadNewsStart_.stop();
        DownloadNews();
    });
}

TfrmNews::~TfrmNews()
{
    fetcher_.reset(); // no download may arrive at a half-destroyed window
    // pictures_ is a member and is destroyed before the QWidget base deletes the list box. The
    // list box's pointer to it is dropped first.
    lbNews_->SetPictureContainer(nullptr);
}

std::string TfrmNews::NewsURL()
{
    const auto& server = Config->NewsServer;
    const bool secure = server.Port == 443;
    std::string url = secure ? "https://" : "http://";
    url += server.Host;
    // When secure the port is 443, so this adds a port only for plain http on a port other than
    // 80.
    if (server.Port != (secure ? 443 : 80)) {
        url += ':';
        url += std::to_string(server.Port);
    }
    return url + (server.Path.starts_with('/') ? "" : "/") + server.Path;
}

// The folder is appended directly, so UserPath is expected to end in a separator.
std::string TfrmNews::tempFolder() const { return UserPath + "data/temp/"; }

// Everything per showing is reset before any request. cancelAll drops callbacks from an earlier
// showing, so they cannot fill the cleared list.
void TfrmNews::ShowNews(bool forced)
{
    forced_ = forced;
    newsID_.clear();
    documentRead_ = false;
    fetcher_->cancelAll();
    images_.clear();
    // The checkbox is resynchronised with the setting on every showing.
    cbDontShowWindow_->setChecked(!Config->NewsWindowOnStartUp);
    lbNews_->Clear();
    ClearPictures();
    // Unasked and offline, nothing starts and state_ keeps its earlier value.
    if (!forced && !IsConnected())
        return;
    // Unasked, the window waits for the news: a machine whose network does
    // not reach the news server gets no error window at every start.
    if (forced)
        Appear();
    state_ = TNewsState::Downloading; // from the timer on
    timerDownloadNewsStart_.start();
}

// repaint paints at once instead of at the next event loop pass. DownloadNews sets two texts in a
// row, and the first would otherwise never be drawn. raise keeps the panel above the list box.
void TfrmNews::setStatus(const std::string& text)
{
    lblDownloadStatus_->setText(qtext(text));
    panDownloadStatus_->show();
    panDownloadStatus_->raise();
    panDownloadStatus_->repaint();
}

// Unasked, a failure only goes to the log and the window stays as it was. Asked, the message shows
// with Retry.
void TfrmNews::fail(const char* message)
{
    if (!forced_) {
        Log("TfrmNews", std::string("News not shown: ") + message);
        state_ = TNewsState::Failed;
        return;
    }
    setStatus(message);
    btnRetry_->show();
    state_ = TNewsState::Failed;
}

// Unasked with an empty list, including the nothing-new case of ParseNews, the window stays
// hidden. Asked, it shows even when empty.
void TfrmNews::finish()
{
    panDownloadStatus_->hide();
    if (!forced_ && lbNews_->Count() == 0) {
        state_ = TNewsState::Hidden; // nothing new
        return;
    }
    state_ = TNewsState::Showing;
    Appear();
}

void TfrmNews::Appear()
{
    // Centred on the desktop when it opens; where the user moved it while it shows.
    if (!isVisible())
        PlaceCentred(*this, nullptr);
    show();
}

// The time-outs are read at each call, so changing ConnectTimeoutMs or TotalTimeoutMs affects the
// next request. The callback receives the result by const reference.
void TfrmNews::get(const std::string& url, std::size_t maxBytes, std::function<void(const http::HttpResult&)> done)
{
    http::HttpRequest request;
    request.url = url;
    request.connectTimeoutMs = ConnectTimeoutMs;
    request.totalTimeoutMs = TotalTimeoutMs;
    request.maxBytes = maxBytes;
    request.accept = "text/html, */*";
    request.contentType = "text/html";
    fetcher_->get(std::move(request), [done = std::move(done)](http::HttpResult result) { done(result); });
}

// Unasked, the connection was already checked in ShowNews, so only an asked download checks again
// here. false means it never started.
bool TfrmNews::DownloadNews()
{
    state_ = TNewsState::Downloading;
    btnRetry_->hide();
    setStatus(MsgChecking);
    if (forced_ && !IsConnected()) {
        fail(MsgNotAvailable);
        return false;
    }
    setStatus(MsgDownloading);
    get(NewsURL(), MaxDocumentBytes, [this](const http::HttpResult& result) { documentArrived(result); });
    return true;
}

// result.connected picks the message: reached but failed means "Download updateinformation
// failed", never reached means the connect message.
void TfrmNews::documentArrived(const http::HttpResult& result)
{
    if (!result.ok()) {
        fail(result.connected ? MsgDownloadFailed : MsgConnectFailed);
        return;
    }
    std::error_code ignored;
    // A failure to create the folder is ignored here; it then shows as a failed write and the
    // "News loading failed" message.
    std::filesystem::create_directories(std::filesystem::path(tempFolder()), ignored);
    const std::string fileName = tempFolder() + "currentnews.xml";
    const bool written = writeFile(fileName, result.body);
    const bool parsed = written && ParseNews(fileName);
    // The temporary document is removed whether or not it parsed.
    removeFile(fileName);
    if (!parsed) {
        fail(MsgLoadingFailed);
        return;
    }
    DownloadImage();
}

// The document is read back with the same 4 MiB cap as the download.
bool TfrmNews::ParseNews(const std::string& fileName)
{
    std::string bytes;
    if (!ReadWholeFile(fileName, bytes, MaxDocumentBytes))
        return false;
    TNewsReadResult read = ReadNewsDocument(bytes);
    if (read.Status != TNewsStatus::Ok)
        return false;
    // The identifier and documentRead_ are set before the nothing-new check, so hiding records the
    // identifier even when nothing is listed.
    newsID_ = read.Document.ID;
    documentRead_ = true;
    // Unasked, with show-new-only set and the same identifier as last seen: true, but no items and
    // images_ stays empty. DownloadImage then goes straight to finish, which keeps the window
    // hidden.
    if (!forced_ && Config->NewsWindowShowNewOnly && Config->LatestNews == newsID_)
        return true; // nothing new
    for (const TNewsEntry& entry : read.Document.Entries) {
        AddTitle(entry.Title);
        for (const std::string& line : entry.Lines)
            AddLine(line);
    }
    // Pictures are queued only when the entries were listed.
    images_ = std::move(read.Document.Images);
    return true;
}

void TfrmNews::AddTitle(const std::string& title)
{
    // Each title becomes one list item: size 3, white, bold and shaded, on a grey-to-white
    // background.
    lbNews_->Add("<BODY bgcolor=\"#808080\" bgcolorto=\"clWhite\"><FONT size=\"3\" color=\"clWhite\"><SHADE><B>" +
                 title + "</B></SHADE></FONT></BODY>");
}

// Each line stays markup of its own (it may hold IMG or A tags) inside a size 2 black font.
void TfrmNews::AddLine(const std::string& text)
{
    lbNews_->Add("<FONT size=\"2\" color=\"clBlack\">" + text + "</FONT>");
}

// The front image is only read here; imageArrived erases it. The copy captured by the callback
// outlives any change to images_ before the answer comes.
void TfrmNews::DownloadImage()
{
    if (images_.empty()) {
        finish();
        return;
    }
    const TNewsImage image = images_.front();
    const std::size_t separator = image.Name.find_last_of("/\\");
    // The status shows the part of Name after the last slash or backslash: "pics\\logo" shows as
    // "logo".
    setStatus("Download image " + (separator == std::string::npos ? image.Name : image.Name.substr(separator + 1)) +
              " ...");
    get(image.Source, MaxImageBytes, [this, image](const http::HttpResult& result) { imageArrived(image, result); });
}

void TfrmNews::imageArrived(const TNewsImage& image, const http::HttpResult& result)
{
    // Erased first, so each picture is tried exactly once whatever the outcome.
    images_.erase(images_.begin());
    // Every picture uses the same temporary name apart from the extension, since the window name
    // "frmNews" is fixed. Each file is removed before the next request.
    const std::string fileName = NewsImageFileName(tempFolder(), objectName().toStdString(), image.Source);
    // A failed download or write skips the picture silently; only the document can make the whole
    // showing fail.
    if (result.ok() && writeFile(fileName, result.body)) {
        TPictureItem* item = pictures_.Add();
        item->Name = image.Name;
        try {
            item->Picture.LoadFromFile(FileNameToUtf16(fileName));
        } catch (const std::runtime_error&) {
            pictures_.Delete(pictures_.Count() - 1); // not a picture: skipped like a failed download
        }
        // Items whose IMG names this picture are measured again now that it has a size.
        lbNews_->UpdateItemSizes();
    }
    removeFile(fileName);
    // Moves on to the next picture, or to finish when none is left.
    DownloadImage();
}

// Deletes from the last index down, so each deletion leaves the lower indices valid.
void TfrmNews::ClearPictures()
{
    for (int i = pictures_.Count() - 1; i >= 0; --i)
        pictures_.Delete(i);
}

// Hiding, including OK's close(), stops the timer and drops pending requests, so nothing continues
// while the window is hidden.
void TfrmNews::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timerDownloadNewsStart_.stop();
    fetcher_->cancelAll();
    // Only a document that was read changes what counts as seen.
    if (documentRead_)
        Config->LatestNews = newsID_;
    state_ = TNewsState::Hidden;
}

// Keeps the status panel centred: (452/2 - 300/2, 523/2 - 73/2) = (76, 225).
void TfrmNews::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    panDownloadStatus_->move(width() / 2 - panDownloadStatus_->width() / 2,
                             height() / 2 - panDownloadStatus_->height() / 2);
}

} // namespace kolvarin
