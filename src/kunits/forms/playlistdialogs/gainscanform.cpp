/*
 * Runs the ReplayGain scan window. Start hands the files to a TKGainScan and starts a timer; on
 * each tick, Poll copies the scan's progress into the bar. Once the scan reports Finished, Poll
 * takes it out of scan_, shows the count written and any failures, turns the button into Close and
 * passes the written files to OnFinished. A non-null scan_ is what Running, the button and
 * hideEvent treat as a scan in progress.
 */
#include "forms/playlistdialogs/gainscanform.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/text/klanguage.h"
#include "dialogs/captionstrip.h"
#include "playback/kgainscan.h"
#include "skin/kcontrol.h"

namespace kolvarin {

namespace {

// What the scan shows ten times a second.
constexpr int kPollMs = 100;

QString Text(TOwnText id) { return QString::fromStdU16String(Language.Text(id)); }

// NotWritten, and any value the switch does not list, gets the NotWritten text returned after the
// switch.
TOwnText ReasonOf(TGainScanFault fault)
{
    switch (fault) {
    case TGainScanFault::Missing: return TOwnText::GainFaultMissing;
    case TGainScanFault::ReadOnly: return TOwnText::GainFaultReadOnly;
    case TGainScanFault::Unsupported: return TOwnText::GainFaultUnsupported;
    case TGainScanFault::NotDecoded: return TOwnText::GainFaultNotDecoded;
    case TGainScanFault::Silent: return TOwnText::GainFaultSilent;
    case TGainScanFault::CueTrack: return TOwnText::GainFaultCueTrack;
    case TGainScanFault::NotWritten: break;
    }
    return TOwnText::GainFaultNotWritten;
}

} // namespace

TfrmGainScan::TfrmGainScan(QWidget* parent) : TKPlaylistDialog("frmGainScan", parent)
{
    setWindowTitle(Text(TOwnText::CalculateReplayGain));
    Label1 = Named(new QLabel(this), "Label1");
    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setMinimumWidth(360);
    Memo1 = Named(new QPlainTextEdit(this), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->hide();
    Button1 = Named(new QPushButton(Text(TOwnText::GainScanCancel), this), "Button1");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Memo1, 1);
    AddButtonRow(*layout, {Button1}, nullptr);
    // Cancel stays on the window, to say what the scan left.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (scan_)
            scan_->Cancel();
        else
            hide();
    });
    CloseOnEscape(*this, [this] { Button1->click(); });
    timer_ = new QTimer(this);
    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
}

TfrmGainScan::~TfrmGainScan() = default;

bool TfrmGainScan::Running() const { return scan_ != nullptr; }

void TfrmGainScan::Start(std::vector<std::u16string> files)
{
    // A Start during a scan leaves that scan alone, and an empty list starts nothing. Either way
    // the window is still shown and brought forward.
    if (!scan_ && !files.empty()) {
        Label1->setText(
            QString::fromStdU16String(Language.Format(TOwnText::GainScanRunning, static_cast<int>(files.size()))));
        scan_ = std::make_unique<TKGainScan>(std::move(files));
        ProgressBar1->setRange(0, scan_->Steps());
        ProgressBar1->setValue(0);
        Memo1->clear();
        Memo1->hide();
        Button1->setText(Text(TOwnText::GainScanCancel));
        timer_->start();
    }
    adjustSize();
    show();
    raise();
    activateWindow();
}

void TfrmGainScan::hideEvent(QHideEvent* event)
{
    // A scan nobody sees stops.
    if (scan_)
        scan_->Cancel();
    // The timer is not stopped here, so Poll still collects the cancelled scan and calls
    // OnFinished while the window is hidden.
    TKPlaylistDialog::hideEvent(event);
}

void TfrmGainScan::Poll()
{
    if (!scan_)
        return;
    ProgressBar1->setValue(scan_->Done());
    if (!scan_->Finished())
        return;
    timer_->stop();
    // Taking the scan out of scan_ ends the running state before OnFinished, so the callback can
    // Start a new scan. This one is destroyed when Poll returns.
    const std::unique_ptr<TKGainScan> scan = std::move(scan_);
    const std::vector<std::u16string> written = scan->Written();
    const int count = static_cast<int>(written.size());
    Label1->setText(QString::fromStdU16String(
        Language.Format(scan->Cancelled() ? TOwnText::GainScanCancelled : TOwnText::GainScanDone, count)));
    // A cancelled scan leaves the bar where it stopped; a finished one fills it, e.g. 40 of 40
    // steps.
    ProgressBar1->setValue(scan->Cancelled() ? ProgressBar1->value() : ProgressBar1->maximum());
    Button1->setText(Text(TOwnText::GainScanClose));
    const std::vector<TKGainScanFailure> failures = scan->Failures();
    if (!failures.empty()) {
        QString lines = Text(TOwnText::GainScanLeft);
        for (const TKGainScanFailure& failure : failures)
            lines += QStringLiteral("\n") + QString::fromStdU16String(failure.FileName) + QStringLiteral(": ") +
                     Text(ReasonOf(failure.Fault));
        Memo1->setPlainText(lines);
        Memo1->show();
        adjustSize();
    }
    if (OnFinished)
        OnFinished(written);
}

} // namespace kolvarin
