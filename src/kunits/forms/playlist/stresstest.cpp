/*
 * Runs a timed stress test of the play system and shows its progress in an on-top strip. Start
 * resets the counters and arms the round timer. Each round timeout counts the round, shows the
 * progress text, plays the next entry and hands over to NextJump, which arms the jump timer ten
 * times and then the round timer again. Each jump seeks to a random position of the skin's
 * progress control, or re-arms itself while the entry is still opening. Each timeout arms the next
 * step, so the chain runs until the counter passes the maximum or Stop cancels both timers.
 */
#include "forms/playlist/stresstest.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QWidget>

#include "core/system/kglobals.h"
#include "forms/commands/useractions.h"
#include "playback/ksystem.h"
#include "skin/kgui.h"

namespace kolvarin {

namespace {

// Seeks per round; NextJump ends the round once jump_ reaches it.
constexpr int kJumps = 10;
constexpr int kProgressX = 10;
// Both offsets are measured from the work area's left edge: the strip starts at kProgressX, and
// the jump text is drawn kJumpX - kProgressX pixels into it, so at kJumpX on the screen.
constexpr int kJumpX = 500;

} // namespace

// The strip the texts are written in: black Verdana on white, on the line
// one letter height above the bottom of the work area, over every window and
// never taking the focus.
class TKStressTest::Strip : public QWidget {
public:
    Strip()
        : QWidget(nullptr,
                  Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        QFont font(QStringLiteral("Verdana"));
        font.setPointSize(16);
        setFont(font);
    }

    void Show(const QString& progress, const QString& jump)
    {
        progress_ = progress;
        jump_ = jump;
        const QFontMetrics metrics(font());
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a primary screen, a 1024 by 768 area at the origin is used.
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        // The strip reaches from its left edge to the end of the jump text, or of the progress
        // text while there is no jump text; a jump text 150 pixels wide gives 490 + 150 = 640.
        const int width = kJumpX - kProgressX + metrics.horizontalAdvance(jump_.isEmpty() ? progress_ : jump_);
        // QRect's bottom is inclusive, so bottom() + 1 is the first row below the area; with
        // bottom 1079 and a 26-pixel font the strip covers rows 1054 to 1079.
        setGeometry(area.left() + kProgressX, area.bottom() + 1 - metrics.height(), width, metrics.height());
        show();
        // show() does nothing for a strip that is already visible, so the repaint for the new
        // texts is requested here.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::black);
        // Drawing at the ascent puts the tops of the letters at the strip's top edge.
        const int baseline = QFontMetrics(font()).ascent();
        painter.drawText(0, baseline, progress_);
        painter.drawText(kJumpX - kProgressX, baseline, jump_);
    }

private:
    QString progress_;
    QString jump_;
};

TKStressTest::TKStressTest() : strip_(std::make_unique<Strip>())
{
    roundTimer_.setSingleShot(true);
    jumpTimer_.setSingleShot(true);
    // Both timers are single-shot, so every pause is armed by the step before it and only one of
    // them runs at a time.
    connect(&roundTimer_, &QTimer::timeout, this, [this] { Round(); });
    connect(&jumpTimer_, &QTimer::timeout, this, [this] { Jump(); });
}

TKStressTest::~TKStressTest() = default;

bool TKStressTest::Running() const { return roundTimer_.isActive() || jumpTimer_.isActive(); }

bool TKStressTest::StripShown() const { return strip_->isVisible(); }

void TKStressTest::Start(int maximum)
{
    // Stopping first ends a test under way before the new one begins.
    Stop();
    if (PlaySystem && SysActive)
        PlaySystem->Stop(true);
    counter_ = 0;
    maximum_ = maximum;
    progressText_.clear();
    jumpText_.clear();
    // Even for a maximum below 1 the first round timeout still comes; Round then sees the counter
    // past the maximum and stops.
    roundTimer_.start(RoundPause);
}

void TKStressTest::Stop()
{
    roundTimer_.stop();
    jumpTimer_.stop();
    strip_->hide();
}

void TKStressTest::Round()
{
    // The counter is raised before the check, so with maximum 2 rounds 1 and 2 play and the third
    // timeout ends the test.
    ++counter_;
    if (counter_ > maximum_) {
        Stop();
        if (PlaySystem)
            PlaySystem->Stop(true);
        return;
    }
    progressText_ = QStringLiteral("Stresstest running, processed %1/%2").arg(counter_).arg(maximum_);
    jumpText_.clear();
    ShowTexts();
    if (PlaySystem)
        PlaySystem->PlayNext(true);
    // Reset so NextJump announces jump 1 and the round ends after kJumps jumps.
    jump_ = 0;
    NextJump();
}

void TKStressTest::NextJump()
{
    // After the tenth jump the round is over, and the next round waits RoundPause.
    if (jump_ == kJumps) {
        roundTimer_.start(RoundPause);
        return;
    }
    ++jump_;
    // The text appears when the jump is armed, JumpPause before its seek.
    jumpText_ = QStringLiteral("Jump %1 / %2 processed").arg(jump_).arg(kJumps);
    ShowTexts();
    jumpTimer_.start(JumpPause);
}

void TKStressTest::Jump()
{
    // The round's jumps are made in its entry: they wait while it opens.
    if (PlaySystem && PlaySystem->Opening()) {
        // Re-arming without NextJump keeps the jump number, so a slow open does not use up the
        // round's jumps.
        jumpTimer_.start(JumpPause);
        return;
    }
    // The control the skin shows: the seek bar, else the bar.
    const TKSMain& m = GUI.Main;
    const int64_t max = m.ProgressSeekBar.Visible ? m.ProgressSeekBar.Max : m.ProgressBar.Max;
    if (PlaySystem && max > 0) {
        // bounded gives 0 to max - 1 and needs a positive bound, hence the max > 0 check.
        const int64_t position = QRandomGenerator::global()->bounded(qint64{max});
        PlaySystem->SetPosition(TKBar{max, position});
        ShowTimeJump(position);
    }
    // Called whether or not a seek happened, so a round without a play system or a progress range
    // still ends after ten attempts.
    NextJump();
}

void TKStressTest::ShowTexts() { strip_->Show(progressText_, jumpText_); }

} // namespace kolvarin
