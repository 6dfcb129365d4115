// Names that are not UTF-8 between Qt and the program: what a dialog or a
// drop hands over finds the file's bytes again.
#include "shell/names.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include "codepage/codepage.h"
#include "temphome.h"

namespace kolvarin::shell {
namespace {

TEST(ShellNames, ADialogsNameFindsTheBytesOfEveryPartQtCouldNotDecode)
{
    ktest::TempDir dir;
    // A Latin-1 folder holding a Latin-1 file, beside a UTF-8 one Qt shows alike.
    const std::string folder = dir.path().string() + "/Caf\xE9";
    const std::string file = folder + "/Na\xEFve.wav";
    dir.write("Caf\xE9/Na\xEFve.wav", "x");
    dir.write("Caf\xC3\xA9/other.wav", "x");
    const QString shown = QFile::decodeName(QByteArray::fromStdString(file));
    ASSERT_TRUE(shown.contains(QChar(0xFFFD))) << "Qt loses the bytes";
    EXPECT_EQ(NameFromQt(shown), codepage::FileNameToUtf16(file));

    // A new file's name in such a folder, as a save dialog gives it.
    const QString saved = QFile::decodeName(QByteArray::fromStdString(folder)) + QStringLiteral("/list.kpl");
    EXPECT_EQ(NameFromQt(saved), codepage::FileNameToUtf16(folder + "/list.kpl"));
    // A UTF-8 name is taken as Qt gives it.
    EXPECT_EQ(NameFromQt(QString::fromUtf8(dir.path().string() + "/Caf\xC3\xA9")),
              codepage::FileNameToUtf16(dir.path().string() + "/Caf\xC3\xA9"));
}

TEST(ShellNames, ADroppedFileUrlAndAnOpenedFileKeepTheirBytes)
{
    const QUrl dropped = QUrl::fromEncoded("file:///music/Caf%E9%20bar.mp3");
    EXPECT_EQ(LocalFileOfUrl(dropped), std::u16string(u"/music/Caf\xDCE9 bar.mp3"));
    EXPECT_EQ(LocalFileOfUrl(QUrl(QStringLiteral("http://example.org/a.mp3"))), std::nullopt);

    const QUrl url = UrlOfLocalFile(u"/music/Caf\xDCE9 bar.mp3");
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(LocalFileOfUrl(url), std::u16string(u"/music/Caf\xDCE9 bar.mp3"));
    EXPECT_EQ(UrlOfLocalFile(u"/music/caf\u00E9.mp3"), QUrl::fromLocalFile(QStringLiteral("/music/caf\u00E9.mp3")));
}

} // namespace
} // namespace kolvarin::shell
