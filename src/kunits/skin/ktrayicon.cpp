/*
 * Drives a QSystemTrayIcon when the desktop has a notification area. Each setter stores its value
 * and pushes icon, tooltip and visibility through Update. Every balloon is recorded in balloons_,
 * but it is only drawn, by a TKTrayBalloon made on first need, while the tray icon is visible. The
 * tray's activation signal becomes Clicked or DoubleClicked. A left click reaches OnClick only
 * after the double-click interval, through clickDelay_, and a double click cancels it.
 */
#include "skin/ktrayicon.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QStyleHints>
#include <QSystemTrayIcon>

#include "core/text/kstrings.h"
#include "skin/ktrayballoon.h"

namespace kolvarin {

namespace {

// The activation signal carries only a reason, so the modifiers are queried at the moment of the
// call, with no button.
TShiftState CurrentShift() { return ShiftStateOf(Qt::NoButton, QGuiApplication::queryKeyboardModifiers()); }

} // namespace

TKTrayIcon::TKTrayIcon()
{
    clickDelay_.AutoDisable = true;
    // Fires once the delay set by Clicked has passed without a double click; DoubleClicked
    // disables it before that.
    clickDelay_.SetOnTimer([this](TSimpleTimer&) {
        if (OnClick)
            OnClick();
    });
    // Without a notification area tray_ stays null; Update and ShowBalloonHint check it, so
    // setters and balloons only record their values.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            // Trigger is the single left click; any reason not listed here is ignored.
            if (reason == QSystemTrayIcon::Trigger)
                Clicked(TMouseButton::mbLeft);
            else if (reason == QSystemTrayIcon::DoubleClick)
                DoubleClicked();
            else if (reason == QSystemTrayIcon::Context)
                Clicked(TMouseButton::mbRight);
            else if (reason == QSystemTrayIcon::MiddleClick)
                Clicked(TMouseButton::mbMiddle);
        });
    }
}

TKTrayIcon::~TKTrayIcon() = default;

bool TKTrayIcon::Shown() const { return tray_ && tray_->isVisible(); }

QWidget* TKTrayIcon::BalloonShown() const { return balloon_ && balloon_->isVisible() ? balloon_.get() : nullptr; }

void TKTrayIcon::SetIcon(const QIcon& icon)
{
    icon_ = icon;
    Update();
}

void TKTrayIcon::SetIconVisible(bool visible)
{
    visible_ = visible;
    Update();
}

void TKTrayIcon::SetHint(const std::u16string& hint)
{
    hint_ = hint;
    Update();
}

void TKTrayIcon::SetShowHint(bool show)
{
    showHint_ = show;
    Update();
}

// With ShowHint off the tooltip is empty; otherwise a 200-unit hint gives its first 127 UTF-16
// units, and a shorter one is kept whole.
std::u16string TKTrayIcon::Tip() const { return showHint_ ? hint_.substr(0, 127) : std::u16string(); }

void TKTrayIcon::Update()
{
    if (!tray_)
        return;
    tray_->setIcon(icon_);
    // The tray hears UTF-8: an escaped byte of a file name shows as U+FFFD.
    tray_->setToolTip(QString::fromStdU16String(DisplayText(Tip())));
    tray_->setVisible(visible_);
}

void TKTrayIcon::ShowBalloonHint(const std::u16string& title, const std::u16string& text, int iconType, int timeoutSecs)
{
    // Title and text are cut to 63 and 255 UTF-16 units, and a negative time-out becomes 0, so 5 s
    // gives 5000 ms; the record is kept before the visibility check so Balloons() also lists
    // balloons never drawn.
    TBalloon balloon{title.substr(0, 63), text.substr(0, 255), iconType, std::max(timeoutSecs, 0) * 1000};
    balloons_.push_back(balloon);
    if (!tray_ || !tray_->isVisible())
        return;
    // Made once and reused; its Show replaces a balloon still showing.
    if (!balloon_) {
        balloon_ = std::make_unique<TKTrayBalloon>();
        balloon_->OnClick = [this] {
            if (OnBalloonClick)
                OnBalloonClick();
        };
    }
    // The texts break lines as the other platform does, with CR LF.
    balloon_->Show(
        QString::fromStdU16String(DisplayText(balloon.Title)),
        QString::fromStdU16String(DisplayText(balloon.Text)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
        iconType, balloon.TimeoutMs, tray_->geometry());
}

void TKTrayIcon::Clicked(TMouseButton button)
{
    const QPoint at = QCursor::pos();
    if (OnMouseDown)
        OnMouseDown(button, CurrentShift(), at.x(), at.y());
    // The menu opens at the cursor between OnMouseDown and OnMouseUp.
    if (button == TMouseButton::mbRight && PopupMenu && AutoPopup)
        PopupMenu->popup(at);
    if (OnMouseUp)
        OnMouseUp(button, CurrentShift(), at.x(), at.y());
    // The interval is read from the style hints on every left click, and enabling starts the
    // delayed OnClick.
    if (button == TMouseButton::mbLeft) {
        clickDelay_.SetInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        clickDelay_.SetEnabled(true);
    }
}

void TKTrayIcon::DoubleClicked()
{
    // Cancels the pending single click, so a double click fires OnDblClick without OnClick; the
    // left press before it has already sent OnMouseDown and OnMouseUp.
    clickDelay_.SetEnabled(false);
    if (OnDblClick)
        OnDblClick();
}

} // namespace kolvarin
