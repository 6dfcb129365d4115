// Internet streams from a loopback server: ICY headers and titles, the bytes
// handed to the download callback, buffering, and every way a server fails.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <future>
#include <numbers>
#include <thread>

#include "audio/offline.h"
#include "audio_fixtures.h"
#include "loopback_server.h"
#include "temphome.h"
#include "tls_front.h"

namespace {

using namespace kolvarin;
using namespace kolvarin::audio;
using namespace ktest::audio;
using ktest::closedPort;
using ktest::LoopbackServer;
using ktest::TlsFront;
using Clock = std::chrono::steady_clock;

const std::string& mp3Bytes()
{
    static const std::string bytes = [] {
        const std::filesystem::path wav = mediaDir() / "net.wav";
        writeWav(wav, 44100, 2, makeSamples(88200, 2, [](int i, int) {
                     return 0.5 * std::sin(2 * std::numbers::pi * 660 * i / 44100);
                 }));
        const std::filesystem::path mp3 = mediaDir() / "net.mp3";
        encode(wav, "-c:a libmp3lame -b:a 128k", mp3);
        std::ifstream in(mp3, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// The same tone as FLAC, whose decoder knows no bit rate of a stream.
const std::string& flacBytes()
{
    static const std::string bytes = [] {
        mp3Bytes(); // writes the tone
        const std::filesystem::path flac = mediaDir() / "net.flac";
        encode(mediaDir() / "net.wav", "-c:a flac", flac);
        std::ifstream in(flac, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// 30 s of MP3 at 320 kbit/s: more than the download buffer holds before the
// stream knows its bit rate (1 MiB), and six times what it holds after (5 s),
// so receiving pauses and resumes again and again while it plays.
const std::string& longMp3Bytes()
{
    static const std::string bytes = [] {
        mp3Bytes(); // writes the tone
        const std::filesystem::path mp3 = mediaDir() / "long.mp3";
        encode(mediaDir() / "net.wav", "-filter:a aloop=loop=14:size=88200 -c:a libmp3lame -b:a 320k", mp3);
        std::ifstream in(mp3, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// The body with a metadata block after every interval bytes: the first
// carries meta (padded to 16 bytes), the others are empty.
std::string icyBody(const std::string& audio, std::size_t interval, const std::string& meta)
{
    std::string body;
    for (std::size_t at = 0, block = 0; at < audio.size(); at += interval, ++block) {
        body += audio.substr(at, interval);
        if (at + interval > audio.size())
            break;
        const std::string text = block == 0 ? meta : "";
        const std::size_t units = (text.size() + 15) / 16;
        body += static_cast<char>(units);
        body += text + std::string(units * 16 - text.size(), '\0');
    }
    return body;
}

// A station that sends its headers and the first bytes of the MP3, then
// holds the rest back until released.
class HeldBackStation {
public:
    HeldBackStation(std::string headers, std::size_t first)
        : server_([this, headers = std::move(headers), first](int fd, const std::string&,
                                                              const std::atomic<bool>& stopping) {
              LoopbackServer::send(fd, headers + mp3Bytes().substr(0, first));
              // The first bytes are sent before the lock is taken, so the client receives them
              // while this connection waits.
              std::unique_lock lock(mutex_);
              // Stopping is not announced: it is looked at now and then.
              while (!go_.wait_for(lock, std::chrono::milliseconds(20), [&] { return released_ || stopping; }))
                  continue;
              // The rest is sent once the wait ends, whether release or stopping ended it.
              LoopbackServer::send(fd, mp3Bytes().substr(first));
          })
    {}
    // The URL is the server's own, so each request for it reaches the handler given in the
    // constructor.
    std::string url(const std::string& path) const { return server_.url(path); }
    void release()
    {
        {
            // released_ is set under the mutex before notifying, so a handler that checks the
            // predicate just before the notify cannot miss it; notify_all wakes every waiting
            // connection.
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        go_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable go_;
    bool released_ = false;
    // Members are destroyed in reverse order, so server_ goes first and its handlers finish before
    // mutex_ and go_ are destroyed.
    LoopbackServer server_; // last: its connections wait on the members above
};

// Gathers what the download callback is given: the bytes it passes and the number of end calls.
// The tests lock mutex before reading either.
struct Recorder {
    std::mutex mutex;
    std::string bytes;
    int endings = 0;
    static void proc(const void* buffer, DWORD length, void* user)
    {
        auto* self = static_cast<Recorder*>(user);
        // The lock keeps appends and the test's reads of bytes and endings from overlapping.
        std::lock_guard lock(self->mutex);
        // A null buffer is the end signal. The tests expect one per completed download and none
        // when the stream is freed first.
        if (buffer)
            self->bytes.append(static_cast<const char*>(buffer), length);
        else
            ++self->endings;
    }
};

class NetTest : public OfflineAudioTest {
protected:
    void SetUp() override
    {
        OfflineAudioTest::SetUp();
        // Generous, for a loaded machine; the tests of time-outs set their own.
        BASS_SetConfig(bass::kConfigNetTimeout, 10000);
        // Prebuffer 0 lets playback start without waiting for the buffer to fill. TearDown
        // restores 5000 ms and 75, so a test that changes either does not affect the next one.
        BASS_SetConfig(bass::kConfigNetPrebuf, 0);
        // Encoded before a server answers, so that encoding on a loaded
        // machine does not hold the response past a test's time-out.
        mp3Bytes();
    }
    void TearDown() override
    {
        OfflineAudioTest::TearDown();
        BASS_SetConfig(bass::kConfigNetTimeout, 5000);
        BASS_SetConfig(bass::kConfigNetPrebuf, 75);
    }
};

TEST_F(NetTest, IcyStreamPlaysWithTitleHeadersAndRecordedBytes)
{
    const std::string header = "ICY 200 OK\r\nicy-name: Test Radio\r\nicy-metaint: 8192\r\n"
                               "content-type: audio/mpeg\r\n\r\n";
    LoopbackServer server([&](int fd, const std::string& request, const std::atomic<bool>&) {
        // Requests without the Icy-MetaData header get nothing sent, so the stream can only open
        // if it asks for metadata.
        if (request.find("Icy-MetaData: 1") == std::string::npos)
            return;
        LoopbackServer::send(fd, header + icyBody(mp3Bytes(), 8192, "StreamTitle='First Song';StreamUrl='';"));
    });
    Recorder recorder;
    const HSTREAM stream =
        BASS_StreamCreateURL(server.url("/live").c_str(), 0, bass::kStreamStatus, &Recorder::proc, &recorder);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    BassChannelInfo info;
    ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
    EXPECT_EQ(info.ctype, bass::kCtypeMp3);
    // A live stream with no content-length has no length, reported as all ones.
    EXPECT_EQ(BASS_ChannelGetLength(stream, bass::kPosByte), static_cast<QWORD>(-1));

    const char* headers = BASS_ChannelGetTags(stream, bass::kTagIcy);
    ASSERT_NE(headers, nullptr);
    std::vector<std::string> lines;
    // The ICY tags are NUL-terminated strings ended by an empty one; each step jumps past a
    // terminator and the loop stops at the empty string.
    for (const char* p = headers; *p; p += std::strlen(p) + 1)
        lines.emplace_back(p);
    EXPECT_EQ(lines.front(), "ICY 200 OK");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "icy-name: Test Radio"), lines.end());

    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    const std::vector<float> out = playToEnd(stream);
    EXPECT_EQ(BASS_ChannelIsActive(stream), bass::kActiveStopped);
    // 2 s of tone, give or take the encoder's padding.
    EXPECT_NEAR(static_cast<double>(BASS_ChannelGetPosition(stream, bass::kPosByte)) / 4, 88200, 3000);
    ASSERT_GT(out.size(), 2u * 60000);
    // Output is interleaved stereo, so 2 × 20000 floats skips 20000 frames of onset before 32768
    // frames are measured for the 0.5 amplitude.
    EXPECT_NEAR(toneLevel(out.data() + 2 * 20000, 32768, 2, 660, 44100), 0.5, 0.05);

    const char* meta = BASS_ChannelGetTags(stream, bass::kTagMeta);
    ASSERT_NE(meta, nullptr);
    EXPECT_STREQ(meta, "StreamTitle='First Song';StreamUrl='';");
    std::lock_guard lock(recorder.mutex);
    // icyBody inserted a block every 8192 bytes, yet the callback must receive the encoded file
    // byte for byte.
    EXPECT_EQ(recorder.bytes, mp3Bytes()); // metadata taken out
    EXPECT_EQ(recorder.endings, 1);
    // The download position counts only audio bytes: neither headers nor metadata blocks.
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, bass::kFilePosDownload), mp3Bytes().size());
}

// The stream's bit rate: its decoder's, else what the station says it sends.
TEST_F(NetTest, TheBitrateIsTheDecodersOrTheStations)
{
    // Encoded before any server starts, for the same reason SetUp encodes the MP3.
    flacBytes();
    const struct {
        const char* Path;
        const char* Header;
        float Kbps;
    } cases[] = {
        {"/a.mp3", "", 128},
        {"/b.mp3", "icy-br: 96\r\n", 128},
        {"/c.flac", "icy-br: 700,700\r\n", 700},
        {"/d.flac", "", 0},
    };
    // Each pass builds its own server, which is destroyed at the end of the pass. The MP3
    // decoder's 128 wins over icy-br; FLAC takes the first value of the station's list, or 0
    // without one.
    for (const auto& c : cases) {
        LoopbackServer server([&](int fd, const std::string&, const std::atomic<bool>&) {
            const bool flac = std::string_view(c.Path).ends_with(".flac");
            LoopbackServer::send(fd, std::string("HTTP/1.0 200 OK\r\n") + c.Header + "\r\n" +
                                         (flac ? flacBytes() : mp3Bytes()));
        });
        const std::string url = server.url(c.Path);
        const HSTREAM stream = std::string_view(c.Path).ends_with(".flac")
                                   ? BASS_FLAC_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr)
                                   : BASS_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr);
        ASSERT_NE(stream, 0u) << c.Path << " " << BASS_ErrorGetCode();
        float kbps = -1;
        EXPECT_TRUE(BASS_ChannelGetAttribute(stream, bass::kAttribBitrate, &kbps)) << c.Path;
        EXPECT_FLOAT_EQ(kbps, c.Kbps) << c.Path;
        // The attribute is read only, so setting it must fail.
        EXPECT_FALSE(BASS_ChannelSetAttribute(stream, bass::kAttribBitrate, 1)) << "read only";
        BASS_StreamFree(stream);
    }
}

TEST_F(NetTest, ABufferThatFillsAndDrainsPlaysEveryByteOverHttpAndHttps)
{
    ASSERT_FALSE(TlsFront::caFile().empty());
    // Points the TLS library at the test CA for the rest of the test, so the https pass can trust
    // TlsFront's certificate.
    const ktest::ScopedEnvironment trust("SSL_CERT_FILE", TlsFront::caFile().string());
    const std::string& mp3 = longMp3Bytes();
    LoopbackServer server([&](int fd, const std::string&, const std::atomic<bool>&) {
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\ncontent-type: audio/mpeg\r\n\r\n" + mp3);
    });
    TlsFront front(server);
    // The same bytes are fetched directly and through TlsFront, which passes requests to the same
    // server.
    for (const std::string& url : {server.url("/long.mp3"), front.url("/long.mp3")}) {
        Recorder recorder;
        const HSTREAM stream = BASS_StreamCreateURL(url.c_str(), 0, 0, &Recorder::proc, &recorder);
        ASSERT_NE(stream, 0u) << url << " " << BASS_ErrorGetCode() << " " << BASS_ErrorGetText();
        ASSERT_TRUE(BASS_ChannelPlay(stream, false));
        playToEnd(stream);
        EXPECT_EQ(BASS_ChannelIsActive(stream), bass::kActiveStopped) << url;
        // 15 copies of the 2 s tone make 30 s.
        EXPECT_NEAR(static_cast<double>(BASS_ChannelGetPosition(stream, bass::kPosByte)) / 4, 30 * 44100, 3000) << url;
        {
            std::lock_guard lock(recorder.mutex);
            EXPECT_EQ(recorder.bytes.size(), mp3.size()) << url;
            // The comparison sits in EXPECT_TRUE, so a failure does not print two strings of
            // megabytes.
            EXPECT_TRUE(recorder.bytes == mp3) << url;
            EXPECT_EQ(recorder.endings, 1) << url;
        }
        BASS_StreamFree(stream);
    }
}

TEST_F(NetTest, StalledWhileThePrebufferFills)
{
    // With prebuffer at 100 the stream waits for a full buffer, which the 20000 bytes sent before
    // release cannot give.
    BASS_SetConfig(bass::kConfigNetPrebuf, 100);
    HeldBackStation server("HTTP/1.0 200 OK\r\ncontent-type: audio/mpeg\r\n\r\n", 20000);
    const HSTREAM stream = BASS_StreamCreateURL(server.url("/slow").c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    // Waits up to about 1 s for the first 20000 bytes to arrive before mixing.
    for (int i = 0; i < 1000 && BASS_StreamGetFilePosition(stream, bass::kFilePosDownload) < 20000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A stalled stream adds nothing to this mix, so its position stays 0 below.
    pull(1000);
    EXPECT_EQ(BASS_ChannelIsActive(stream), bass::kActiveStalled);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, bass::kPosByte), 0u);
    const QWORD downloaded = BASS_StreamGetFilePosition(stream, bass::kFilePosDownload);
    const QWORD end = BASS_StreamGetFilePosition(stream, bass::kFilePosEnd);
    EXPECT_EQ(downloaded, 20000u);
    EXPECT_GT(end, downloaded); // the buffer display shows a part filled
    server.release();
    const std::vector<float> out = playToEnd(stream);
    // Once released, the rest arrives and playback passes 80000 frames.
    EXPECT_GT(BASS_ChannelGetPosition(stream, bass::kPosByte), 4u * 80000);
}

TEST_F(NetTest, AServerThatStallsHoldsUpNeitherTheQueriesNorTheMixer)
{
    // The time-out is far off: the stream waits for the server all along.
    BASS_SetConfig(bass::kConfigNetTimeout, 30000);
    // The handler sends only 12000 bytes until release, which the polling task below checks.
    HeldBackStation server("HTTP/1.0 200 OK\r\nicy-name: Stalling\r\n\r\n", 12000);
    const HSTREAM stream = BASS_StreamCreateURL(server.url("/stall").c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    // Played dry: the stream's reading thread now waits for the server.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // Mixes until the stream has played at least 20000 frames and stalled. While stalled, each
    // pass first sleeps 1 ms to give the reading thread time.
    while (Clock::now() < deadline && (BASS_ChannelGetPosition(stream, bass::kPosByte) < 4u * 20000 ||
                                       BASS_ChannelIsActive(stream) != bass::kActiveStalled)) {
        if (BASS_ChannelIsActive(stream) == bass::kActiveStalled)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pull(1024);
    }
    ASSERT_EQ(BASS_ChannelIsActive(stream), bass::kActiveStalled);
    ASSERT_GE(BASS_ChannelGetPosition(stream, bass::kPosByte), 4u * 20000);
    // A little extra time for the reading thread to be blocked on the server.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // What the play timer asks three times a second, and a period of the mixer.
    auto polled = std::async(std::launch::async, [&] {
        return BASS_StreamGetFilePosition(stream, bass::kFilePosDownload) == 12000 &&
               BASS_ChannelGetTags(stream, bass::kTagHttp) != nullptr && pull(1024).size() == 2048;
    });
    // Release comes before the assertion: the destructor of a std::async future waits for its
    // task, so a task still blocked on the server would hang the test on failure.
    const bool answered = polled.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    server.release();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(polled.get());
    BASS_StreamFree(stream);
}

TEST_F(NetTest, FailingServersFailTheCreateCallInTime)
{
    // Each path fails a different way; /silent never answers, and /headersonly stops after its
    // headers. Neither returns until the server stops.
    LoopbackServer server([&](int fd, const std::string& request, const std::atomic<bool>& stopping) {
        if (request.find("/missing") != std::string::npos) {
            LoopbackServer::send(fd, "HTTP/1.1 404 Not Found\r\ncontent-length: 0\r\n\r\n");
        } else if (request.find("/badmetaint") != std::string::npos) {
            LoopbackServer::send(fd, "ICY 200 OK\r\nicy-metaint: lots\r\n\r\n" + mp3Bytes());
        } else if (request.find("/notaudio") != std::string::npos) {
            LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\ncontent-type: text/html\r\n\r\n" + std::string(50000, 'x'));
        } else if (request.find("/silent") != std::string::npos) {
            while (!stopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (request.find("/headersonly") != std::string::npos) {
            LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\ncontent-type: audio/mpeg\r\n\r\n");
            while (!stopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    TlsFront front(server);
    // The system's certificates only: the test CA is not among them.
    const ktest::ScopedEnvironment file("SSL_CERT_FILE", std::nullopt), folder("SSL_CERT_DIR", std::nullopt);
    const struct {
        std::string url;
        int error;
        DWORD timeout;
        std::string reason; // how the reason starts
    } cases[] = {
        // Failures that are not time-outs get the fixture's generous time-out:
        // a loaded machine must not turn them into one.
        {server.url("/missing"), bass::kErrorNoNet, 10000, "HTTP/1.1 404 Not Found"},
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/refused", bass::kErrorNoNet, 10000,
         "Failed to connect to 127.0.0.1 port "},
        {front.url("/missing"), bass::kErrorCertificate, 10000, "SSL certificate problem: "},
        {server.url("/badmetaint"), bass::kErrorFileForm, 10000, ""},
        {server.url("/notaudio"), bass::kErrorFileForm, 10000, ""},
        {server.url("/silent"), bass::kErrorTimeout, 300, ""},
        {server.url("/headersonly"), bass::kErrorTimeout, 300, ""},
        {"ftp://127.0.0.1/x.mp3", bass::kErrorIllParam, 10000, ""},
    };
    for (const auto& c : cases) {
        // Only the two time-out cases get 300 ms.
        BASS_SetConfig(bass::kConfigNetTimeout, c.timeout);
        const auto started = Clock::now();
        EXPECT_EQ(BASS_StreamCreateURL(c.url.c_str(), 0, 0, nullptr, nullptr), 0u) << c.url;
        EXPECT_EQ(BASS_ErrorGetCode(), c.error) << c.url;
        const std::string reason = BASS_ErrorGetText();
        EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.url;
        // Requires the reason text to be empty exactly when no prefix is expected.
        EXPECT_EQ(reason.empty(), c.reason.empty()) << c.url << ": " << reason;
        if (c.error == bass::kErrorTimeout) { // within the time-out, give or take a loaded machine
            // The budget is the time-out plus 1.5 s, e.g. 1800 ms for a 300 ms case.
            EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(c.timeout + 1500)) << c.url;
        }
    }
}

TEST_F(NetTest, StreamThatStallsOrSendsJunkMetadataEnds)
{
    LoopbackServer server([&](int fd, const std::string& request, const std::atomic<bool>& stopping) {
        const std::string& mp3 = mp3Bytes();
        if (request.find("/junk") != std::string::npos) {
            // Metadata blocks of binary junk, some with NULs, some without a title.
            std::string body = icyBody(mp3, 4096, std::string("\x01\xff\x7f=';;'=", 9) + std::string(40, '\xee'));
            LoopbackServer::send(fd, "ICY 200 OK\r\nicy-metaint: 4096\r\n\r\n" + body);
            return;
        }
        // Every other path gets half the MP3, then no more data.
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\n\r\n" + mp3.substr(0, mp3.size() / 2));
        while (!stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    for (const char* path : {"/junk", "/stall"}) {
        // The stall ends the stream after the time-out; the junk gets the
        // fixture's generous one, so a loaded machine does not time it out.
        if (std::string(path) == "/stall")
            BASS_SetConfig(bass::kConfigNetTimeout, 300);
        const HSTREAM stream = BASS_StreamCreateURL(server.url(path).c_str(), 0, 0, nullptr, nullptr);
        ASSERT_NE(stream, 0u) << path << " " << BASS_ErrorGetCode();
        ASSERT_TRUE(BASS_ChannelPlay(stream, false));
        const auto started = Clock::now();
        playToEnd(stream);
        EXPECT_EQ(BASS_ChannelIsActive(stream), bass::kActiveStopped) << path;
        // Both cases must end by themselves within 4 s, not wait on the server for good.
        EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(4000)) << path;
        // Both play past 20000 frames before ending, so the junk must not end the stream early and
        // the stall ends only after the half that was sent.
        EXPECT_GT(BASS_ChannelGetPosition(stream, bass::kPosByte), 4u * 20000) << path;
        BASS_StreamFree(stream);
    }
}

TEST_F(NetTest, FreeingStopsTheDownloadWithoutAFinalCallback)
{
    LoopbackServer server([&](int fd, const std::string&, const std::atomic<bool>& stopping) {
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\n\r\n" + mp3Bytes().substr(0, 30000));
        while (!stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    Recorder recorder;
    const HSTREAM stream = BASS_StreamCreateURL(server.url("/forever").c_str(), 0, 0, &Recorder::proc, &recorder);
    ASSERT_NE(stream, 0u);
    const auto started = Clock::now();
    // The server is still holding the connection open, yet freeing must return within 500 ms.
    EXPECT_TRUE(BASS_StreamFree(stream));
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(500));
    std::lock_guard lock(recorder.mutex);
    // Freeing ends the download without the null-buffer callback.
    EXPECT_EQ(recorder.endings, 0);
}

TEST_F(NetTest, DownloadCallbackMayFreeItsStream)
{
    // The callback is a lambda without captures that becomes a function pointer, so it can reach
    // only statics. They are reset because statics outlive a single run of the test.
    static std::atomic<HSTREAM> handle{0};
    static std::atomic<bool> freed{false};
    handle = 0;
    freed = false;
    std::atomic<bool> created{false};
    LoopbackServer server([&](int fd, const std::string&, const std::atomic<bool>& stopping) {
        LoopbackServer::send(fd, "HTTP/1.0 200 OK\r\n\r\n" + mp3Bytes().substr(0, 20000));
        // The rest of the file is held back until the handle is stored, so data arriving after
        // that finds a non-zero handle.
        while (!created && !stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LoopbackServer::send(fd, mp3Bytes().substr(20000));
    });
    const HSTREAM stream = BASS_StreamCreateURL(
        server.url("/self").c_str(), 0, 0,
        [](const void* buffer, DWORD, void*) {
            // The handle check skips data that arrives before it is stored, and freed keeps the
            // stream from being freed twice.
            if (buffer && handle && !freed)
                freed = BASS_StreamFree(handle);
        },
        nullptr);
    ASSERT_NE(stream, 0u);
    handle = stream;
    created = true;
    for (int i = 0; i < 2000 && !freed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(freed);
    // The handle is gone after the free, so play fails.
    EXPECT_FALSE(BASS_ChannelPlay(stream, false));
}

} // namespace
