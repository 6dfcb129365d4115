#include "shell/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include "codepage/codepage.h"
#include "temphome.h"

using namespace kolvarin::shell;
namespace fs = std::filesystem;

namespace {

std::u16string u16(const fs::path& p) { return p.u16string(); }

// Points HOME at the temporary folder too, so the trash and the user folders
// are looked up there and on the same file system as the test files.
class ShellFilesTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        if (const char* home = std::getenv("HOME"))
            savedHome_ = home;
        ::setenv("HOME", home().c_str(), 1);
    }
    void TearDown() override
    {
        if (savedHome_)
            ::setenv("HOME", savedHome_->c_str(), 1);
        else
            ::unsetenv("HOME");
        TempHomeTest::TearDown();
    }

private:
    std::optional<std::string> savedHome_;
};

} // namespace

// The trash's info file names where the file was, percent-encoded as Qt
// encodes a UTF-8 name, and any bytes where the name is not UTF-8.
TEST_F(ShellFilesTest, TrashKeepsTheFileRestorableWhateverItsNameIsMadeOf)
{
    const fs::path trash = dir().path() / "xdg-data" / "Trash";
    const struct {
        std::string Name;
        std::string Trashed; // the name in the trash
    } cases[] = {
        {"old song.mp3", "old song.mp3"}, {"Ünïcode 100%.flac", "Ünïcode 100%.flac"},
        {"Caf\xE9.wav", "Caf\xE9.wav"},   {"again/old song.mp3", "old song.2.mp3"}, // a name the trash holds already
        {"no extension", "no extension"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir().write("home/music/" + c.Name, c.Name);
        ASSERT_TRUE(MoveToTrash(kolvarin::codepage::FileNameToUtf16(file.string()))) << c.Name;
        EXPECT_FALSE(fs::exists(file)) << c.Name;
        EXPECT_EQ(ktest::readFile(trash / "files" / c.Trashed), c.Name);
        const std::string info = ktest::readFile(trash / "info" / (c.Trashed + ".trashinfo"));
        const QByteArray path = QUrl::toPercentEncoding(QFile::decodeName(file.c_str()), "/");
        EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + kolvarin::codepage::PercentEncoded(file.string()) +
                                     "\nDeletionDate="))
            << info;
        if (kolvarin::codepage::IsValidUtf8(file.string())) {
            EXPECT_NE(info.find("Path=" + path.toStdString() + "\n"), std::string::npos) << info;
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(trash / "files"), {}), 5);

    EXPECT_FALSE(MoveToTrash(u16(dir().path() / "home/music/old song.mp3"))) << "gone already";
    EXPECT_FALSE(MoveToTrash(u""));
}

// A file on another mount than the home trash goes to that mount's own trash,
// which names it relative to the mount's top: a move, never a copy.
TEST_F(ShellFilesTest, AFileOnAnotherMountGoesToThatMountsTrash)
{
    const fs::path mount = "/dev/shm";
    struct stat shm {
    }, data{};
    fs::create_directories(dir().path() / "xdg-data");
    if (::stat(mount.c_str(), &shm) != 0 || ::stat((dir().path() / "xdg-data").c_str(), &data) != 0 ||
        shm.st_dev == data.st_dev || ::access(mount.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no writable folder on another mount";
    const fs::path trash = mount / (".Trash-" + std::to_string(::getuid()));
    const fs::path file = mount / ("kolvarin-trash-" + std::to_string(::getpid())) / "Caf\xE9.wav";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "tone";

    ASSERT_TRUE(MoveToTrash(kolvarin::codepage::FileNameToUtf16(file.string())));
    EXPECT_FALSE(fs::exists(file));
    const fs::path moved = trash / "files" / "Caf\xE9.wav";
    const fs::path info = trash / "info" / "Caf\xE9.wav.trashinfo";
    EXPECT_EQ(ktest::readFile(moved), "tone");
    EXPECT_TRUE(ktest::readFile(info).starts_with("[Trash Info]\nPath=" + file.parent_path().filename().string() +
                                                  "/Caf%E9.wav\n"))
        << ktest::readFile(info);
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);
    // What this test made; folders only while empty (another may use them).
    std::error_code error;
    for (const fs::path& made : {moved, info, file.parent_path(), trash / "files", trash / "info", trash})
        fs::remove(made, error);
}

TEST_F(ShellFilesTest, NoTrashWhenTheDataFolderCannotBeMade)
{
    const fs::path blocker = dir().write("blocker", "a file, not a folder");
    ::setenv("XDG_DATA_HOME", (blocker / "data").c_str(), 1);
    const fs::path file = dir().write("home/keep.mp3", "abc");
    EXPECT_FALSE(MoveToTrash(u16(file)));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(fs::current_path() / "files" / "keep.mp3"));
}

TEST_F(ShellFilesTest, DisplayNameIsTheFileNameOfAnExistingFile)
{
    const fs::path file = dir().write("home/Ünïcode name.flac", "x");
    EXPECT_EQ(DisplayName(u16(file)), u"Ünïcode name.flac");
    EXPECT_EQ(DisplayName(u"/no/such/file.mp3"), u"/no/such/file.mp3");
    EXPECT_EQ(DisplayName(u""), u"");
}

TEST_F(ShellFilesTest, SpecialFoldersFollowTheUserDirsSettings)
{
    dir().write("xdg-config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_VIDEOS_DIR=\"$HOME/Films\"\n");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Music), u16(home() / "Tunes"));
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Videos), u16(home() / "Films"));
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Home), u16(home()));
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::Data), u16(dir().path() / "xdg-data"));
}
