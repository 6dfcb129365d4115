/*
 * Asks the desktop screen saver over the session bus to stay off, and keeps track of the one
 * inhibition that is held. CallScreenSaver sends a blocking call that gives up after 500 ms.
 * Inhibit takes the reply's first argument as the cookie. TKScreensaverInhibit stores that cookie,
 * so Hold asks only when no cookie is held, and Release hands the cookie back once before
 * forgetting it.
 */
#include "forms/video/screensaver.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace kolvarin {

namespace {

// A screen saver that does not answer must not hold the window up.
constexpr int kBusTimeoutMs = 500;

QDBusMessage CallScreenSaver(const QString& method, const QList<QVariant>& arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus an empty message comes back; its type is not ReplyMessage, so Inhibit
    // yields nothing.
    if (!bus.isConnected())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                       QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                       QStringLiteral("org.freedesktop.ScreenSaver"), method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kBusTimeoutMs);
}

} // namespace

std::optional<uint32_t> TKDBusScreensaver::Inhibit()
{
    const QDBusMessage reply = CallScreenSaver(
        QStringLiteral("Inhibit"), {QStringLiteral("Kolvarin"), QStringLiteral("Playing video full screen")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().toUInt();
}

void TKDBusScreensaver::UnInhibit(uint32_t cookie) { CallScreenSaver(QStringLiteral("UnInhibit"), {cookie}); }

void TKScreensaverInhibit::SetScreensaver(TKScreensaver& screensaver)
{
    // A held cookie belongs to the old screen saver, so it goes back there before the switch.
    Release();
    screensaver_ = &screensaver;
}

void TKScreensaverInhibit::Hold()
{
    if (!cookie_)
        cookie_ = screensaver_->Inhibit();
}

void TKScreensaverInhibit::Release()
{
    if (cookie_)
        screensaver_->UnInhibit(*cookie_);
    cookie_.reset();
}

} // namespace kolvarin
