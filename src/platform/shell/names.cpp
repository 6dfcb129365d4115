/*
 * Recovers the program's lossless file names from what Qt returns, and builds file: URLs from
 * them. NameFromQt rebuilds a path one part at a time, looking up any part that holds U+FFFD in
 * the folder built so far. The URL functions work on raw percent-encoded bytes, so names that are
 * not UTF-8 pass through.
 */
#include "shell/names.h"

#include <dirent.h>

#include <QFile>
#include <QString>
#include <QUrl>

#include "codepage/codepage.h"

namespace kolvarin::shell {

namespace {

// The folder's entry whose name Qt decodes as `shown`; empty when none does.
std::string EntryShownAs(const std::string& folder, const QString& shown)
{
    // An empty folder, as for a relative name's first part, means the working folder.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        // The first entry that decodes the same wins; two byte names shown alike are not told
        // apart.
        if (QFile::decodeName(entry->d_name) == shown) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::u16string NameFromQt(const QString& name)
{
    static const QChar kReplacement(0xFFFD);
    if (!name.contains(kReplacement))
        return name.toStdU16String();
    std::string bytes;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            bytes += '/';
        const QString& part = parts[i];
        std::string entry;
        if (part.contains(kReplacement))
            entry = EntryShownAs(bytes, part);
        // Without a matching entry, Qt's own encoding of the part is used.
        bytes += entry.empty() ? QFile::encodeName(part).toStdString() : entry;
    }
    return codepage::FileNameToUtf16(bytes);
}

std::optional<std::u16string> LocalFileOfUrl(const QUrl& url)
{
    if (!url.isLocalFile() || !url.host().isEmpty())
        return std::nullopt;
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    // Percent-decoded straight to bytes, without UTF-8, so every byte survives.
    return codepage::FileNameToUtf16(QByteArray::fromPercentEncoding(encoded).toStdString());
}

QUrl UrlOfLocalFile(const std::u16string& name)
{
    const std::string bytes = codepage::Utf16ToFileName(name);
    // UTF-8, empty and relative names go through Qt; only an absolute non-UTF-8 name is
    // percent-encoded by hand, keeping its '/'.
    if (codepage::IsValidUtf8(bytes) || bytes.empty() || bytes[0] != '/')
        return QUrl::fromLocalFile(QString::fromStdString(bytes));
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(bytes).toPercentEncoding("/"), QUrl::StrictMode);
}

} // namespace kolvarin::shell
