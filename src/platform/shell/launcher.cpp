/*
 * Opens documents and links with the desktop's handler through a replaceable launcher slot. Text
 * starting with a URL scheme is parsed as a URL; any other text is treated as a local file name.
 */
#include "shell/launcher.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include "shell/names.h"

namespace kolvarin::shell {

namespace {

class DesktopLauncher : public Launcher {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

DesktopLauncher desktopLauncher;

} // namespace

ServiceSlot<Launcher>& Launchers()
{
    static ServiceSlot<Launcher> slot(desktopLauncher);
    return slot;
}

QUrl UrlFromText(const std::u16string& text)
{
    const QString s = QString::fromStdU16String(text).trimmed();
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://|mailto:)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (scheme.match(s).hasMatch())
        return QUrl(s);
    return UrlOfLocalFile(s.toStdU16String());
}

bool OpenDocument(const std::u16string& text)
{
    const QUrl url = UrlFromText(text);
    // An invalid URL never reaches the launcher.
    return url.isValid() && Launchers().current().open(url);
}

} // namespace kolvarin::shell
