// The scrobbler against the loopback HTTPS server: what arrives, a retry
// after a busy server, a restart with plays queued, a refused token, a
// rejected play, and a service switched off.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "audio_fixtures.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/text/klanguage.h"
#include "core/text/kstrings.h"
#include "playsystem_fixture.h"
#include "recording_server.h"
#include "scrobble/kscrobbler.h"

namespace {

using namespace kolvarin;
namespace ka = ktest::audio;
using ktest::RecordingServer;

// Runs TKScrobbler end to end against RecordingServer instances: local HTTPS servers that log each
// request and answer through a handler, whose default answer the scrobbler takes as success. The
// fixture starts a scrobbler over a queue file in the test home, with short poll and retry times
// and a fixed clock. It attaches the scrobbler to the play system so playback produces plays, and
// sends the log to a file the tests search. Helpers seed the queue file beforehand and reopen it
// to count what still waits on disk. kToken is a token the log must never contain.
constexpr const char* kToken = "5f1c-token-never-logged";

QJsonObject json(const RecordingServer::Request& request)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.Body)).object();
}

// Same decoding as in the protocol tests, applied to the body as the server received it.
std::map<std::string, std::string> form(const RecordingServer::Request& request)
{
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : QUrlQuery(QString::fromStdString(request.Body)).queryItems(QUrl::FullyDecoded))
        out[name.toStdString()] = value.toStdString();
    return out;
}

QString listenType(const RecordingServer::Request& request) { return json(request).value("listen_type").toString(); }

class ScrobblerTest : public ktest::PlaySystemTest {
protected:
    void SetUp() override
    {
        PlaySystemTest::SetUp();
        // The local servers use a test CA, which the trust member exports through SSL_CERT_FILE;
        // without it no HTTPS request could succeed.
        ASSERT_FALSE(ktest::TlsFront::caFile().empty());
        Config->Fader.Enabled = false;
        SetDefaultLanguage(Language);
        // The global DebugLog writes to trace.log, so tests can search what the scrobbler logged.
        trace = std::make_unique<TKDebug>((home() / "trace.log").string());
        trace->SetLogToFile(true);
        DebugLog = trace.get();
    }
    void TearDown() override
    {
        // The scrobbler goes first, while DebugLog and the trace it may still write to are alive.
        // The global is then cleared before the trace is freed.
        scrobbler.reset();
        DebugLog = nullptr;
        trace.reset();
        PlaySystemTest::TearDown();
    }
    std::string queueFile() const { return (home() / "scrobbles.json").string(); }
    // A scrobbler over the queue file that reads the position every 10 ms
    // and waits 100 ms after a first failure.
    void start(const TKConfig& config)
    {
        TKScrobblerOptions options;
        options.PollMs = 10;
        options.Timing = {100, 400};
        // The fixed clock makes every live play's timestamp 1700000000, as the request checks
        // expect.
        options.Clock = [] { return int64_t(1700000000); };
        scrobbler = std::make_unique<TKScrobbler>(queueFile(), options);
        scrobbler->Listen(*system);
        scrobbler->Apply(config);
    }
    TKConfig listenBrainz(const RecordingServer& server, const std::string& token = kToken) const
    {
        TKConfig config = *Config;
        // Enabled, the token, and the server's base URL ending in '/'.
        config.ListenBrainz = {true, token, server.url("/")};
        return config;
    }
    // Plays queued before the scrobbler starts, as a run before left them.
    void queued(std::initializer_list<const char*> titles, uint8_t services) const
    {
        // A separate queue object writes the seeds, as a previous run would. Times start at
        // 1700000300 and step 300 s: 1700000300, 1700000600, 1700000900.
        TKScrobbleQueue queue(queueFile());
        queue.Load();
        int64_t at = 1700000000;
        for (const char* title : titles)
            queue.Add({"Artist", title, "", 0, 200000}, at += 300, services);
    }
    size_t waiting(TKScrobbleService service) const
    {
        // Opens the file afresh, so the count reflects what the scrobbler has saved, not what it
        // holds in memory.
        TKScrobbleQueue queue(queueFile());
        queue.Load();
        return queue.Count(service);
    }
    // qWaitFor runs the event loop while polling, which the scrobbler's timers and network replies
    // need. The default limit is 10 s.
    bool waitFor(const std::function<bool()>& condition, int ms = 10000) { return QTest::qWaitFor(condition, ms); }
    // The trace is UTF-16 little-endian; its first two bytes are skipped before decoding.
    std::string log() const { return Utf16ToUtf8(LeBytesToUtf16(ktest::readFile(trace->FileName()).substr(2))); }

    // As a member, SSL_CERT_FILE is set for the whole life of the fixture, from construction on.
    const ktest::ScopedEnvironment trust{"SSL_CERT_FILE", ktest::TlsFront::caFile().string()};
    std::unique_ptr<TKDebug> trace;
    std::unique_ptr<TKScrobbler> scrobbler;
};

TEST_F(ScrobblerTest, APlayedTrackReachesBothServicesWithItsTags)
{
    RecordingServer lb;
    // Answers by method: a scrobbles object for track.scrobble and a nowplaying object for
    // anything else.
    RecordingServer fm([](const RecordingServer::Request& r) {
        RecordingServer::Answer answer;
        answer.Body = form(r)["method"] == "track.scrobble" ? R"({"scrobbles":{}})" : R"({"nowplaying":{}})";
        return answer;
    });
    TKConfig config = listenBrainz(lb);
    config.LastFmProtocol = {true, fm.url("/2.0/"), "KEY", "SECRET", "ann", "SESSION"};
    start(config);
    add(ka::taggedTrack(40));
    system->StartPlay();
    finishStart();
    // Starting playback sends one now-playing request to each service.
    ASSERT_TRUE(waitFor([&] { return lb.requests().size() == 1 && fm.requests().size() == 1; }));
    // 21 simulated seconds of a 40 s track. Each step waits 20 ms, so the 10 ms poll sees the new
    // position before the scrobble goes out.
    for (int second = 0; second < 21; ++second) {
        advance(1000);
        QTest::qWait(20); // the tracker's timer reads the position
    }
    ASSERT_TRUE(waitFor([&] { return lb.requests().size() == 2 && fm.requests().size() == 2; }));

    const auto lbs = lb.requests();
    EXPECT_EQ(lbs[0].Path, "/1/submit-listens");
    EXPECT_EQ(lbs[0].Header("Authorization"), std::string("Token ") + kToken);
    EXPECT_EQ(listenType(lbs[0]), "playing_now");
    EXPECT_EQ(listenType(lbs[1]), "single");
    const QJsonObject listen = json(lbs[1]).value("payload").toArray().at(0).toObject();
    EXPECT_EQ(listen.value("listened_at").toInteger(), 1700000000);
    const QJsonObject metadata = listen.value("track_metadata").toObject();
    EXPECT_EQ(metadata.value("artist_name").toString(), QString::fromUtf8(ka::kTaggedArtist));
    EXPECT_EQ(metadata.value("track_name").toString(), QString::fromUtf8(ka::kTaggedTitle));
    EXPECT_EQ(metadata.value("release_name").toString(), QString::fromUtf8(ka::kTaggedAlbum));
    EXPECT_EQ(metadata.value("additional_info").toObject().value("tracknumber").toInt(), ka::kTaggedTrack);
    // The fixture track lasts about 40 s, hence the 50 ms margin.
    EXPECT_NEAR(metadata.value("additional_info").toObject().value("duration_ms").toDouble(), 40000, 50);

    const auto fms = fm.requests();
    EXPECT_EQ(fms[0].Path, "/2.0/");
    EXPECT_EQ(form(fms[0]).at("method"), "track.updateNowPlaying");
    const auto scrobble = form(fms[1]);
    EXPECT_EQ(scrobble.at("method"), "track.scrobble");
    EXPECT_EQ(scrobble.at("sk"), "SESSION");
    EXPECT_EQ(scrobble.at("api_key"), "KEY");
    EXPECT_EQ(scrobble.at("artist[0]"), ka::kTaggedArtist);
    EXPECT_EQ(scrobble.at("track[0]"), ka::kTaggedTitle);
    EXPECT_EQ(scrobble.at("album[0]"), ka::kTaggedAlbum);
    EXPECT_EQ(scrobble.at("trackNumber[0]"), std::to_string(ka::kTaggedTrack));
    // 40000 ms sent as whole seconds.
    EXPECT_EQ(scrobble.at("duration[0]"), "40");
    EXPECT_EQ(scrobble.at("timestamp[0]"), "1700000000");
    // Only the length is checked: 32 hex digits of an MD5 digest.
    EXPECT_EQ(scrobble.at("api_sig").size(), 32u);

    // The servers have the requests; their answers may still be on the way.
    EXPECT_TRUE(waitFor([&] {
        return scrobbler->Status(TKScrobbleService::LastFm).Sent == 1 &&
               scrobbler->Status(TKScrobbleService::ListenBrainz).Sent == 1;
    }));
    // Both services' shares of the play have left the file.
    EXPECT_EQ(waiting(TKScrobbleService::ListenBrainz) + waiting(TKScrobbleService::LastFm), 0u);
    EXPECT_EQ(scrobbler->StatusText(TKScrobbleService::ListenBrainz), u"1 plays sent since the start, none waiting");
    // Heard to its end, the track is not sent again.
    advance(20000);
    QTest::qWait(200);
    EXPECT_EQ(lb.requests().size(), 2u);
}

TEST_F(ScrobblerTest, ABusyServerIsTriedAgainAndThePlaysGoOnce)
{
    std::atomic<int> answered{0};
    RecordingServer lb([&](const RecordingServer::Request&) {
        RecordingServer::Answer answer;
        // The first two requests get 503; from the third on, the default answer accepts.
        if (answered++ < 2)
            answer = {503, "<html>Service Unavailable</html>"};
        return answer;
    });
    queued({"one", "two"}, ScrobbleServiceBit(TKScrobbleService::ListenBrainz));
    start(listenBrainz(lb));
    ASSERT_TRUE(waitFor([&] { return scrobbler->Status(TKScrobbleService::ListenBrainz).Sent == 2; }));
    const auto requests = lb.requests();
    ASSERT_EQ(requests.size(), 3u) << "two refusals and the batch that passed";
    // Each retry resends the same batch body for body, so a 503 neither splits the batch nor adds
    // to it.
    for (const auto& request : requests)
        EXPECT_EQ(request.Body, requests[0].Body);
    EXPECT_EQ(listenType(requests[2]), "import");
    EXPECT_EQ(waiting(TKScrobbleService::ListenBrainz), 0u);
    const std::string logged = log();
    EXPECT_NE(logged.find("ListenBrainz: sending 2 plays failed (HTTP 503); next try in 1 s"), std::string::npos);
    EXPECT_NE(logged.find("ListenBrainz: 2 plays sent"), std::string::npos);
    // After success, no further request follows.
    QTest::qWait(300);
    EXPECT_EQ(lb.requests().size(), 3u);
}

TEST_F(ScrobblerTest, PlaysQueuedWhileNoServerAnsweredGoAtTheNextStartAndNeverTwice)
{
    queued({"one", "two", "three"}, ScrobbleServiceBit(TKScrobbleService::ListenBrainz));
    {
        TKConfig config = *Config;
        // closedPort gives a port where nothing listens, so every connection fails and the
        // scrobbler keeps retrying.
        config.ListenBrainz = {true, kToken, "https://127.0.0.1:" + std::to_string(ktest::closedPort())};
        start(config);
        ASSERT_TRUE(waitFor([&] { return scrobbler->Status(TKScrobbleService::ListenBrainz).Retrying; }));
        EXPECT_NE(scrobbler->StatusText(TKScrobbleService::ListenBrainz).find(u"3 plays waiting; next try at "),
                  std::u16string::npos);
        // Destroying the scrobbler mid-retry leaves all three plays in the file.
        scrobbler.reset();
    }
    EXPECT_EQ(waiting(TKScrobbleService::ListenBrainz), 3u);
    RecordingServer lb;
    start(listenBrainz(lb));
    ASSERT_TRUE(waitFor([&] { return waiting(TKScrobbleService::ListenBrainz) == 0; }));
    const auto requests = lb.requests();
    ASSERT_EQ(requests.size(), 1u);
    const QJsonArray payload = json(requests[0]).value("payload").toArray();
    ASSERT_EQ(payload.size(), 3);
    EXPECT_EQ(payload.at(0).toObject().value("track_metadata").toObject().value("track_name").toString(), "one");
    // The third play's time: 1700000000 + 3 × 300.
    EXPECT_EQ(payload.at(2).toObject().value("listened_at").toInteger(), 1700000900);
    // A third start finds nothing left to send.
    scrobbler.reset();
    start(listenBrainz(lb));
    QTest::qWait(300);
    EXPECT_EQ(lb.requests().size(), 1u);
}

TEST_F(ScrobblerTest, ARefusedTokenKeepsThePlaysAndSaysWhyUntilAnotherIsApplied)
{
    RecordingServer lb([](const RecordingServer::Request& r) {
        RecordingServer::Answer answer;
        // Any token other than "good-token" gets 401.
        if (r.Header("Authorization") != "Token good-token")
            answer = {401, R"({"code":401,"error":"Invalid authorization token."})"};
        return answer;
    });
    queued({"one"}, ScrobbleServiceBit(TKScrobbleService::ListenBrainz));
    start(listenBrainz(lb));
    ASSERT_TRUE(waitFor([&] { return scrobbler->Status(TKScrobbleService::ListenBrainz).Refused; }));
    EXPECT_EQ(scrobbler->StatusText(TKScrobbleService::ListenBrainz),
              u"Refused: the token was refused (HTTP 401: Invalid authorization token.). 1 plays wait until other "
              u"credentials are applied.");
    // Nothing more is sent with that token, neither what plays now nor new plays.
    add(ka::taggedTrack(40));
    system->StartPlay();
    finishStart();
    QTest::qWait(300);
    // Only the request that earned the refusal ever arrived; the new play's share was not sent
    // either.
    EXPECT_EQ(lb.requests().size(), 1u);
    EXPECT_EQ(waiting(TKScrobbleService::ListenBrainz), 1u);
    const std::string logged = log();
    EXPECT_NE(logged.find("ListenBrainz: refused (the token was refused (HTTP 401: Invalid authorization token.)); 1 "
                          "plays stay queued until other settings are applied"),
              std::string::npos);
    EXPECT_EQ(logged.find(kToken), std::string::npos) << "the token is never logged";

    // Applying other credentials clears the refusal, and the waiting play goes out at once.
    scrobbler->Apply(listenBrainz(lb, "good-token"));
    ASSERT_TRUE(waitFor([&] { return waiting(TKScrobbleService::ListenBrainz) == 0; }));
    EXPECT_FALSE(scrobbler->Status(TKScrobbleService::ListenBrainz).Refused);
    EXPECT_EQ(log().find("good-token"), std::string::npos);
}

TEST_F(ScrobblerTest, ARejectedPlayIsFoundAloneAndDroppedTheOthersGo)
{
    RecordingServer lb([](const RecordingServer::Request& r) {
        RecordingServer::Answer answer;
        // Any request whose body holds the bad title fails, whether a batch or a single play.
        if (r.Body.find("bad one") != std::string::npos)
            answer = {400, R"({"code":400,"error":"track_name is too odd"})"};
        return answer;
    });
    queued({"first", "bad one", "last"}, ScrobbleServiceBit(TKScrobbleService::ListenBrainz));
    start(listenBrainz(lb));
    ASSERT_TRUE(waitFor([&] { return waiting(TKScrobbleService::ListenBrainz) == 0; }));
    std::vector<int> sizes;
    for (const auto& request : lb.requests())
        sizes.push_back(int(json(request).value("payload").toArray().size()));
    // The batch of 3 fails, then each play is sent alone. Only the bad one is dropped, and the
    // other two count as sent.
    EXPECT_EQ(sizes, (std::vector<int>{3, 1, 1, 1}));
    EXPECT_EQ(scrobbler->Status(TKScrobbleService::ListenBrainz).Sent, 2u);
    EXPECT_EQ(scrobbler->StatusText(TKScrobbleService::ListenBrainz),
              u"The service rejected a play, which was dropped: HTTP 400: track_name is too odd");
}

TEST_F(ScrobblerTest, MissingCredentialsAndAServiceSwitchedOff)
{
    queued({"one"},
           ScrobbleServiceBit(TKScrobbleService::ListenBrainz) | ScrobbleServiceBit(TKScrobbleService::LastFm));
    TKConfig config = *Config;
    // Only the API key is set; the secret and session key stay empty.
    config.LastFmProtocol.Enabled = true;
    config.LastFmProtocol.APIKey = "KEY";
    start(config);
    // Nothing can go without a secret and a session key: the play waits.
    EXPECT_EQ(scrobbler->StatusText(TKScrobbleService::LastFm),
              u"Refused: missing the shared secret and the session key. 1 plays wait until other credentials are "
              u"applied.");
    // ListenBrainz is off in the base config, so applying it dropped that service's share of the
    // queued play.
    EXPECT_EQ(scrobbler->StatusText(TKScrobbleService::ListenBrainz), u"Switched off");
    // ListenBrainz was off at the start: its share of the play went.
    EXPECT_EQ(waiting(TKScrobbleService::ListenBrainz), 0u);
    EXPECT_EQ(waiting(TKScrobbleService::LastFm), 1u);
    config.LastFmProtocol.Enabled = false;
    scrobbler->Apply(config);
    // Switching off the last service that wants the play empties the queue, both in the file and
    // in memory.
    EXPECT_EQ(waiting(TKScrobbleService::LastFm), 0u);
    EXPECT_TRUE(scrobbler->Queue().Plays().empty());
}

} // namespace
