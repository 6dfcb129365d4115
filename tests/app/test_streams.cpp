// Internet streams in the real program: "/play list.m3u" with a station of a
// loopback server (plain and through a TLS front) and a file after it. The
// station is a 30 s MP3 file, more than the download buffer holds, so
// receiving pauses and resumes while it plays; the output runs as fast as it
// can (SDL's disk driver with no delay), so the 30 s pass in a few.
#include <csignal>
#include <fstream>

#include "audio_fixtures.h"
#include "core/settings/kconfig.h"
#include "kolvarinprocess.h"
#include "loopback_server.h"
#include "temphome.h"
#include "tls_front.h"

namespace {

namespace fs = std::filesystem;
namespace ka = ktest::audio;
using ktest::LoopbackServer;
using ktest::TlsFront;

const std::string& stationBytes()
{
    static const std::string bytes = [] {
        const fs::path mp3 =
            ka::encodedReference("station.mp3", "-filter:a aloop=loop=19:size=66150 -c:a libmp3lame -b:a 320k");
        return ktest::readFile(mp3);
    }();
    return bytes;
}

class StreamProgramTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_GT(stationBytes().size(), 1u << 20);
        ktest::WriteLoggingConfig(home());
        ka::writeWav(dir().path() / "after.wav", 44100, 2, ka::makeSamples(22050, 2, [](int, int) { return 0.1; }));
    }
    fs::path log() const { return home() / "kolvarin.log"; }
    // "/play" of a list of the station and a file, as fast as the output goes.
    std::unique_ptr<ktest::KolvarinProcess> PlayList(const std::string& station,
                                                     std::vector<std::string> env = {}) const
    {
        const fs::path list = dir().path() / "list.m3u";
        std::ofstream(list) << station << "\n" << (dir().path() / "after.wav").string() << "\n";
        env.insert(env.end(), {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null", "SDL_DISKAUDIODELAY=0"});
        return std::make_unique<ktest::KolvarinProcess>(home(), std::vector<std::string>{"/play", list.string()}, env);
    }
};

// The player froze for good when the buffer had filled once and the download
// took up again; played to its end the station stayed at "Buffering 100.0 %"
// and the play mode never moved on.
TEST_F(StreamProgramTest, AStationPlayedToItsEndMovesOnToTheNextEntry)
{
    LoopbackServer server([](int fd, const std::string&, const std::atomic<bool>&) {
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\ncontent-type: audio/mpeg\r\n\r\n" + stationBytes());
    });
    TlsFront front(server);
    ASSERT_FALSE(TlsFront::caFile().empty());
    for (const std::string& url : {server.url("/station.mp3"), front.url("/station.mp3")}) {
        fs::remove(log());
        auto program = PlayList(url, {"SSL_CERT_FILE=" + TlsFront::caFile().string()});
        // The default play mode stops fully after the last entry.
        EXPECT_TRUE(ktest::WaitForLogLine(log(), "TKSystem.Stop - Enter with Fullstop=\"true\"", 30000)) << url;
        program->Signal(SIGTERM);
        EXPECT_EQ(program->Wait(10000), 0) << url;
        EXPECT_TRUE(ktest::InOrder(ktest::ReadLogLines(log()),
                                   {
                                       "TKSystem.Play - Enter with Index=\"0\"",
                                       "TKSystem.GetSystemTypFromFileName - Detected bass audio url stream, Exiting.",
                                       "TKSystem.EndOfTrack - Stream stopped without sync",
                                       "TKSystem.Play - Enter with Index=\"1\"",
                                       "TKSystem.Play - Play stream ok",
                                   }))
            << url;
    }
}

} // namespace
