// The main window with internet stations: what it says of one that cannot
// be reached, and of one that plays.
#include <fstream>

#include "audio_fixtures.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/text/kstrings.h"
#include "loopback_server.h"
#include "mainformfixture.h"
#include "temphome.h"
#include "tls_front.h"
#include "tracefile.h"

using namespace kolvarin;

namespace ktest {
namespace {

// "could not be played!" alone left the user guessing.
TEST_F(MainFormTest, AStationWhoseCertificateIsNotTrustedSaysSoInTheStatusAndTheLog)
{
    TraceFile trace(home() / "trace.log");
    LoopbackServer server([](int fd, const std::string&, const std::atomic<bool>&) {
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\n\r\n");
    });
    TlsFront front(server);
    // The system's certificates only: the test CA is not among them.
    const ScopedEnvironment file("SSL_CERT_FILE", std::nullopt), folder("SSL_CERT_DIR", std::nullopt);
    Config->TryURLTime = 10000;
    main->SetStatusText(u"Ready");
    PlaylistAdd(u"station", Utf8ToUtf16(front.url("/live")), "00:00:00", false, "00");
    system->Play(0);
    EXPECT_FALSE(SysActive);
    EXPECT_TRUE(main->StatusText().starts_with(u"Certificate not trusted: SSL certificate problem: "))
        << Utf16ToUtf8(main->StatusText());
    EXPECT_NE(trace.Text().find("Connect to \"" + front.url("/live") + "\" failed: SSL certificate problem: "),
              std::string::npos);
}

// A station has no file to measure: its bit rate is its decoder's.
TEST_F(MainFormTest, AStationsMediaInformationShowsItsBitrate)
{
    std::ifstream in(audio::encodedReference("station.mp3", "-c:a libmp3lame -b:a 64k"), std::ios::binary);
    const std::string mp3((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(mp3.empty());
    LoopbackServer server([&](int fd, const std::string&, const std::atomic<bool>&) {
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\ncontent-type: audio/mpeg\r\n\r\n" + mp3);
    });
    Config->Notifications.ShowMediaInfoBalloon = true;
    PlaylistAdd(u"station", Utf8ToUtf16(server.url("/live")), "00:00:00", false, "00");
    system->Play(0);
    ASSERT_TRUE(SysActive);
    const auto& balloons = main->TrayIcon().Balloons();
    ASSERT_FALSE(balloons.empty());
    EXPECT_NE(balloons.back().Text.find(u"Audio stream: MPEG layer 3, 2 channels, 64 kbits, 44.100 khz"),
              std::u16string::npos)
        << Utf16ToUtf8(balloons.back().Text);
}

} // namespace
} // namespace ktest
