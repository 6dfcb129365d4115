#pragma once

// File names between Qt and the program. Linux file names are bytes; Qt
// turns them into QString as UTF-8 with U+FFFD for the bytes that are not,
// and back with U+FFFD's bytes, so a name that is not UTF-8 does not survive
// a Qt dialog, a drop's URL or a QFile. The program keeps names in the
// lossless form of codepage::FileNameToUtf16; these find that form again.

#include <optional>
#include <string>

class QString;
class QUrl;

namespace kolvarin::shell {

// The name a Qt file dialog chose. Each part that Qt could not have decoded
// (it holds U+FFFD) is looked up among the entries of the folder before it:
// the entry whose name Qt shows as that part stands for it. A part found in
// no folder (a new file's name) is taken as it is written.
std::u16string NameFromQt(const QString& name);

// The local file a file: URL names, from the URL's percent-encoded bytes;
// none for another scheme or a URL with a host.
std::optional<std::u16string> LocalFileOfUrl(const QUrl& url);

// The file: URL of a local file of any name (an absolute one, where the
// name is not UTF-8).
QUrl UrlOfLocalFile(const std::u16string& name);

} // namespace kolvarin::shell
