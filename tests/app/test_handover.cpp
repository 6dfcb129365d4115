// A second start hands its command line to the running program and ends.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <random>

#include "core/playlist/kplaylistfiles.h"
#include "core/settings/kconfig.h"
#include "core/text/kstrings.h"
#include "ipc/instancelock.h"
#include "ipc/pipe.h"
#include "kolvarinprocess.h"
#include "temphome.h"

namespace {

class HandOverTest : public ktest::TempHomeTest {
protected:
    std::filesystem::path Log() const { return home() / "kolvarin.log"; }
    std::vector<std::u16string> SavedPlaylist() const { return ktest::SavedPlaylist(home()); }
    // Where the program's single-instance lock and socket are, without ending.
    std::string Channel() const
    {
        return kolvarin::ipc::InstanceChannelName(home().string() + "/", ktest::RuntimeDirOf(home()).c_str());
    }
};

} // namespace

TEST_F(HandOverTest, AddArrivesUnchangedAndExitEndsTheRunningProgram)
{
    ktest::WriteLoggingConfig(home());
    const auto media = dir().write("music/a  \"b\".mp3", "not really audio");
    ktest::KolvarinProcess first(home());
    ASSERT_TRUE(ktest::WaitForLogLine(Log(), "Project - Run application..."));
    // A start while the first one runs must not delete its log.
    const auto logBefore = std::filesystem::file_size(Log());

    ktest::KolvarinProcess second(home(), {"/add", media.string()});
    EXPECT_EQ(second.Wait(), 0);
    ASSERT_TRUE(ktest::WaitForLogLine(Log(), "KIPCServerReceiveProc - Leave"));
    EXPECT_GE(std::filesystem::file_size(Log()), logBefore);

    ktest::KolvarinProcess exit(home(), {"/exit"});
    EXPECT_EQ(exit.Wait(), 0);
    EXPECT_EQ(first.Wait(), 0) << "the running program ends on /exit";
    const auto lines = ktest::ReadLogLines(Log());
    EXPECT_TRUE(ktest::InOrder(lines, {"KIPCServerReceiveProc - Got close signal", "Project - Run application ok",
                                       "KKill - Leave", "Project - Release log"}));
    EXPECT_EQ(SavedPlaylist(), std::vector<std::u16string>{kolvarin::Utf8ToUtf16(media.string())});
}

TEST_F(HandOverTest, TwentyStartsAtOnceAllArrive)
{
    ktest::WriteLoggingConfig(home());
    ktest::KolvarinProcess first(home());
    ASSERT_TRUE(ktest::WaitForLogLine(Log(), "Project - Run application..."));
    std::vector<std::unique_ptr<ktest::KolvarinProcess>> starts;
    std::vector<std::u16string> expected;
    for (int i = 0; i < 20; ++i) {
        const auto media = dir().write("music/track " + std::to_string(i) + ".mp3", "x");
        expected.push_back(kolvarin::Utf8ToUtf16(media.string()));
        starts.push_back(
            std::make_unique<ktest::KolvarinProcess>(home(), std::vector<std::string>{"/add", media.string()}));
    }
    for (auto& start : starts)
        EXPECT_EQ(start->Wait(), 0);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0);
    auto saved = SavedPlaylist();
    std::sort(saved.begin(), saved.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(saved, expected);
}

TEST_F(HandOverTest, VolumeAndTimeJumpOptionsReachTheUserActions)
{
    ktest::WriteLoggingConfig(home()); // volume 5000 of 10000
    ktest::KolvarinProcess first(home());
    ASSERT_TRUE(ktest::WaitForLogLine(Log(), "Project - Run application..."));
    for (const char* option : {"/vdown", "/vdown", "/vup", "/tjforward"}) {
        ktest::KolvarinProcess start(home(), {option});
        EXPECT_EQ(start.Wait(), 0) << option;
    }
    ktest::KolvarinProcess exit(home(), {"/exit"});
    EXPECT_EQ(exit.Wait(), 0);
    EXPECT_EQ(first.Wait(), 0);
    kolvarin::TKConfig saved;
    saved.SetDefaults();
    saved.LoadFromFile((home() / "config.xml").string());
    EXPECT_EQ(saved.Volume, 4900) << "two steps of 100 down, one up; the time jump with nothing playing does nothing";
}

// A command line larger than one record of the channel still arrives whole.
TEST_F(HandOverTest, ACommandLineLargerThanOneRecordArrives)
{
    ktest::WriteLoggingConfig(home());
    ktest::KolvarinProcess first(home());
    ASSERT_TRUE(ktest::WaitForLogLine(Log(), "Project - Run application..."));
    const std::string deep = "music/" + std::string(180, 'd') + "/" + std::string(180, 'e') + "/";
    std::vector<std::string> args = {"/add"};
    std::vector<std::u16string> expected;
    for (int i = 0; i < 40; ++i) {
        const auto media = dir().write(deep + "track " + std::to_string(i) + ".mp3", "x");
        args.push_back(media.string());
        expected.push_back(kolvarin::Utf8ToUtf16(media.string()));
    }
    ktest::KolvarinProcess second(home(), args);
    EXPECT_EQ(second.Wait(), 0);
    ktest::KolvarinProcess exit(home(), {"/exit"});
    EXPECT_EQ(exit.Wait(), 0);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(SavedPlaylist(), expected);
}

// A command line beyond what the channel carries (1 MiB) is refused by the
// second start itself, at once, on its standard error and with a failure
// exit code; the running program's list stays as it was.
TEST_F(HandOverTest, ACommandLineTooLongToHandOverIsRefusedAtOnce)
{
    ktest::WriteLoggingConfig(home());
    const auto media = dir().write("music/kept.mp3", "not really audio");
    ktest::KolvarinProcess first(home(), {"/add", media.string()});
    ASSERT_TRUE(ktest::WaitForLogLine(Log(), "Project - Run application..."));
    // Nine words of 120 KiB: one word may not pass 128 KiB on its way to a program.
    std::vector<std::string> args = {"/add"};
    for (int i = 0; i < 9; ++i)
        args.push_back((dir().path() / "music" / std::string(120 * 1024, char('a' + i))).string());
    const auto errors = dir().path() / "second.err";
    const std::vector<std::string> keepErrors = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"" + errors.string() + "\""};
    ktest::KolvarinProcess second(home(), args, {}, keepErrors);
    // Waiting for the lock, as an unanswered start does, would take 20 s.
    EXPECT_EQ(second.Wait(10000), EXIT_FAILURE);
    EXPECT_NE(ktest::readFile(errors).find("kolvarin: The command line ("), std::string::npos)
        << ktest::readFile(errors);
    EXPECT_NE(ktest::readFile(errors).find("is too long to hand over to the running player"), std::string::npos);
    ktest::KolvarinProcess exit(home(), {"/exit"});
    EXPECT_EQ(exit.Wait(), 0);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(SavedPlaylist(), std::vector<std::u16string>{kolvarin::Utf8ToUtf16(media.string())});
}

// A running instance that is ending does not take a hand-over: the start
// waits for it and runs in its place, with its own files.
TEST_F(HandOverTest, AStartThatIsRefusedTakesThePlaceOfTheEndingInstance)
{
    ktest::WriteLoggingConfig(home());
    const auto media = dir().write("music/late.mp3", "x");
    auto ending = std::make_unique<kolvarin::ipc::TInstanceLock>(Channel() + ".lock");
    ASSERT_TRUE(ending->Owned());
    std::atomic<int> refused{0};
    auto channel = std::make_unique<kolvarin::ipc::TKPipeServer>(Channel() + ".pipe", [&](uint8_t, const std::string&) {
        ++refused;
        return false;
    });
    ktest::KolvarinProcess start(home(), {"/add", media.string()});
    ASSERT_TRUE(ktest::WaitUntil([&] { return refused > 0; }));
    channel.reset();
    ending.reset();
    ASSERT_TRUE(ktest::WaitForLogLine(Log(), "Project - Run application..."));
    start.Signal(SIGTERM);
    EXPECT_EQ(start.Wait(), 0);
    EXPECT_EQ(SavedPlaylist(), std::vector<std::u16string>{kolvarin::Utf8ToUtf16(media.string())});
}

// A user folder that cannot be written keeps nothing of the user's and says
// so once; the starts still find each other, as the lock and the socket are
// in the session's folder: a second start hands over and ends.
TEST_F(HandOverTest, AReadOnlyUserFolderStillHandsOver)
{
    if (std::system("unshare --mount true 2>/dev/null") != 0)
        GTEST_SKIP() << "no private mount namespace here";
    ktest::WriteLoggingConfig(home());
    ktest::TraceViewer viewer((home() / "trace.socket").string());
    // The user folder read-only for the program alone.
    const std::vector<std::string> readOnly = {
        "/usr/bin/unshare",
        "--mount",
        "/bin/sh",
        "-c",
        "mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" && exec \"$@\"",
        home().string()};
    const std::string said = "cannot be written";
    ktest::KolvarinProcess first(home(), {}, {}, readOnly);
    ASSERT_TRUE(viewer.WaitFor(said, 20000));
    const auto media = dir().write("music/handed over.mp3", "x");
    ktest::KolvarinProcess second(home(), {"/add", media.string()}, {}, readOnly);
    EXPECT_EQ(second.Wait(10000), 0) << "the second start ran as a player of its own";
    EXPECT_TRUE(viewer.WaitFor("KIPCServerReceiveProc - Leave", 10000));
    const auto lines = viewer.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(said) != std::string::npos; }),
              1);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0);
}

// "/play" with what adds nothing that plays (a typing error, a file that
// does not decode, a folder or list without a medium) leaves the list as it
// was, and the status line says why.
TEST_F(HandOverTest, APlayOfNothingThatPlaysKeepsThePlaylistAndSaysWhy)
{
    ktest::WriteLoggingConfig(home());
    const auto media = dir().write("music/kept.mp3", "not really audio");
    std::mt19937 random(44);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const auto garbage = dir().write("music/garbage.mp3", noise);
    std::filesystem::create_directories(dir().path() / "music" / "empty");
    const auto list = dir().write("music/list.m3u", (dir().path() / "music" / "gone.mp3").string() + "\n");
    ktest::KolvarinProcess first(home(), {"/add", media.string()});
    ASSERT_TRUE(ktest::WaitForLogLine(Log(), "Project - Run application..."));
    const struct {
        std::string name;
        std::string why;
    } cases[] = {
        {(dir().path() / "music" / "no such.mp3").string(), "File \"no such.mp3\" not found!"},
        {garbage.string(), "File \"garbage.mp3\" could not be played!"},
        {(dir().path() / "music" / "empty").string(), "Folder \"empty\" holds no file to play!"},
        {list.string(), "File \"gone.mp3\" could not be played!"},
    };
    for (const auto& c : cases) {
        ktest::KolvarinProcess second(home(), {c.name});
        EXPECT_EQ(second.Wait(), 0);
        EXPECT_TRUE(
            ktest::WaitForLogLine(Log(), "KLoadParameter - Nothing to play was added, the playlist stays: " + c.why))
            << c.name;
    }
    ktest::KolvarinProcess exit(home(), {"/exit"});
    EXPECT_EQ(exit.Wait(), 0);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(SavedPlaylist(), std::vector<std::u16string>{kolvarin::Utf8ToUtf16(media.string())});
}
