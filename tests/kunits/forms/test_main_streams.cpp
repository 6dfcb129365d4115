// The main window when an internet station cannot be reached: what it says.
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

} // namespace
} // namespace ktest
