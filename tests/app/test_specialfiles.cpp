// A pipe named like a medium (or a list) wherever a name comes in: in an
// .m3u, on the command line, handed over, opened through the desktop's
// media-player interface. Opening one waits for a writer for ever; the
// player opens none, and answers and ends as always.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <sys/stat.h>

#include "audio_fixtures.h"
#include "kolvarinprocess.h"
#include "temphome.h"

namespace {

namespace fs = std::filesystem;

// Runs a shell command; whether it ended well, and its output.
bool Shell(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::string out;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    if (output)
        *output = out;
    return ::pclose(pipe) == 0;
}

class SpecialFileTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ktest::WriteLoggingConfig(home());
        fifo_ = dir().path() / "media" / "pipe.mp3";
        fs::create_directories(fifo_.parent_path());
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        wav_ = dir().path() / "media" / "sound.wav";
        ktest::audio::writeWav(wav_, 44100, 2, ktest::audio::makeSamples(4410, 2, [](int, int) { return 0.1; }));
        list_ = dir().write("media/list.m3u", fifo_.string() + "\n" + wav_.string() + "\n");
        pipeList_ = dir().path() / "media" / "pipe.m3u";
        ASSERT_EQ(::mkfifo(pipeList_.c_str(), 0600), 0);
    }
    fs::path Log() const { return home() / "kolvarin.log"; }
    // The running program still takes a hand-over, then ends on SIGTERM.
    void AnswersAndEnds(ktest::KolvarinProcess& program, const std::string& what)
    {
        ktest::KolvarinProcess second(home(), {"/add", wav_.string()});
        EXPECT_EQ(second.Wait(10000), 0) << what;
        EXPECT_TRUE(ktest::WaitForLogLine(Log(), "KIPCServerReceiveProc - Leave", 10000)) << what;
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(20000), 0) << what;
    }

    fs::path fifo_, wav_, list_, pipeList_;
};

TEST_F(SpecialFileTest, APipeInAListOnTheCommandLineOrHandedOverIsNeverOpened)
{
    const struct {
        const char* what;
        std::vector<std::string> first, second;
        bool pipePlayed; // the play starts with the list's first entry, the pipe
    } cases[] = {
        {"a list on the command line", {"/play", list_.string()}, {}, true},
        {"pipes on the command line", {fifo_.string(), pipeList_.string(), wav_.string()}, {}, false},
        {"a list handed over", {}, {"/play", list_.string()}, true},
        {"pipes handed over", {}, {fifo_.string(), pipeList_.string()}, false},
    };
    for (const auto& c : cases) {
        fs::remove(Log());
        ktest::KolvarinProcess program(home(), c.first);
        ASSERT_TRUE(ktest::WaitForLogLine(Log(), "Project - Run application...")) << c.what;
        if (!c.second.empty()) {
            ktest::KolvarinProcess second(home(), c.second);
            EXPECT_EQ(second.Wait(10000), 0) << c.what;
        }
        if (c.pipePlayed) {
            EXPECT_TRUE(ktest::WaitForLogLine(Log(), "TKSystem.StartPlay - Enter")) << c.what;
        }
        AnswersAndEnds(program, c.what);
    }
}

// OpenUri of the desktop's media-player interface, called by gdbus on a
// private session bus as a desktop widget calls it.
TEST_F(SpecialFileTest, APipeOpenedThroughTheDesktopInterfaceIsNeverOpened)
{
    std::string started;
    ASSERT_TRUE(Shell("dbus-daemon --session --fork --print-address=1 --print-pid=1", &started))
        << "no session bus (Debian package dbus)";
    std::istringstream lines(started);
    std::string address, pid;
    std::getline(lines, address);
    std::getline(lines, pid);
    struct Bus {
        pid_t pid;
        ~Bus() { ::kill(pid, SIGTERM); }
    } bus{std::atoi(pid.c_str())};
    const std::string call = "DBUS_SESSION_BUS_ADDRESS='" + address +
                             "' gdbus call --session --timeout 10 --dest org.mpris.MediaPlayer2.kolvarin "
                             "--object-path /org/mpris/MediaPlayer2 --method ";
    const std::string status =
        call + "org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player PlaybackStatus";
    ktest::KolvarinProcess program(home(), {}, {"DBUS_SESSION_BUS_ADDRESS=" + address});
    ASSERT_TRUE(ktest::WaitUntil([&] { return Shell(status + " 2>/dev/null"); }, std::chrono::seconds(20)));
    Shell(call + "org.mpris.MediaPlayer2.Player.OpenUri 'file://" + fifo_.string() + "' 2>&1");
    std::string answer;
    EXPECT_TRUE(Shell(status + " 2>&1", &answer)) << "the player no longer answers: " << answer;
    AnswersAndEnds(program, "OpenUri");
}

} // namespace
