// Scrobbling in the real program: "/play" of a tagged 32-second track with
// ListenBrainz and a service of the Last.fm protocol switched on, both on
// the loopback HTTPS server. The output is SDL's disk driver at its own
// pace, about the sound card's: a play counts after 16 seconds of it.
#include <csignal>
#include <filesystem>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "audio_fixtures.h"
#include "core/settings/kconfig.h"
#include "kolvarinprocess.h"
#include "loopback_server.h"
#include "recording_server.h"
#include "temphome.h"

namespace {

namespace fs = std::filesystem;
namespace ka = ktest::audio;
using ktest::RecordingServer;

// Set as the ListenBrainz token. It must come back in the Authorization header and must never
// appear in the log.
constexpr const char* kToken = "lb-token-0f3a";

QJsonObject json(const RecordingServer::Request& request)
{
    // Invalid JSON gives a null document, whose object() is empty. So form-encoded Last.fm bodies
    // never count as listens.
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.Body)).object();
}

QString value(const RecordingServer::Request& request, const char* name)
{
    // Reads the body as a URL-encoded form and returns the first fully decoded value of name. It
    // returns an empty string when the name is absent, as it is in JSON bodies.
    for (const auto& [key, text] : QUrlQuery(QString::fromStdString(request.Body)).queryItems(QUrl::FullyDecoded))
        if (key == QLatin1String(name))
            return text;
    return {};
}

size_t count(const RecordingServer& server, const std::function<bool(const RecordingServer::Request&)>& which)
{
    // Counts the requests recorded so far that the predicate accepts. The WaitUntil loops below
    // call this again and again.
    size_t n = 0;
    for (const auto& request : server.requests())
        n += which(request);
    return n;
}

// A "single" listen is a finished play, as opposed to the "playing_now" notice sent at start.
bool isListen(const RecordingServer::Request& r) { return json(r).value("listen_type") == QLatin1String("single"); }
bool isScrobble(const RecordingServer::Request& r) { return value(r, "method") == QLatin1String("track.scrobble"); }

class ScrobbleProgramTest : public ktest::TempHomeTest {
protected:
    fs::path config() const { return home() / "config.xml"; }
    // The settings with both services on, the listening one at lbUrl.
    void WriteSettings(const std::string& lbUrl, const std::string& fmUrl) const
    {
        // The logging config is written first and then loaded, so the service settings are added
        // on top of it rather than replacing it.
        ktest::WriteLoggingConfig(home());
        kolvarin::TKConfig settings;
        settings.SetDefaults();
        settings.LoadFromFile(config().string());
        settings.Fader.Enabled = false;
        settings.Fader.VolumeEnabled = false;
        settings.ListenBrainz = {true, kToken, lbUrl};
        settings.LastFmProtocol = {true, fmUrl, "KEY", "SECRET-7c", "ann", "SESSION-19"};
        settings.SaveToFile(config().string());
    }
    std::unique_ptr<ktest::KolvarinProcess> Run(std::vector<std::string> args) const
    {
        // The disk driver paces output like a sound card but throws it away. SSL_CERT_FILE points
        // at the loopback server's CA so the program can accept its HTTPS certificate.
        return std::make_unique<ktest::KolvarinProcess>(
            home(), std::move(args),
            std::vector<std::string>{"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null",
                                     "SSL_CERT_FILE=" + ktest::TlsFront::caFile().string()});
    }
    std::string log() const
    {
        // Joins the log into one string for substring searches and for printing on failure.
        std::string text;
        for (const std::string& line : ktest::ReadLogLines(home() / "kolvarin.log"))
            text += line + "\n";
        return text;
    }
};

RecordingServer::Answer lastFmAnswer(const RecordingServer::Request& r)
{
    RecordingServer::Answer answer;
    // A scrobble gets a scrobbles object, and any other request, such as the now-playing notice,
    // gets a nowplaying object.
    answer.Body = isScrobble(r) ? R"({"scrobbles":{}})" : R"({"nowplaying":{}})";
    return answer;
}

TEST_F(ScrobbleProgramTest, APlayedTrackReachesBothServicesAndTheCredentialsStayPrivate)
{
    ASSERT_FALSE(ktest::TlsFront::caFile().empty());
    // A 32-second tagged track. An empty path means it could not be made.
    const fs::path track = ka::taggedTrack(32);
    ASSERT_FALSE(track.empty());
    RecordingServer lb;
    RecordingServer fm(lastFmAnswer);
    WriteSettings(lb.url(""), fm.url("/2.0/"));
    // Opened up by someone: the program writes it private again.
    fs::permissions(config(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // The 60-second wait covers start-up plus the 16 seconds of playback after which a play
    // counts.
    auto program = Run({"/play", track.string()});
    EXPECT_TRUE(ktest::WaitUntil([&] { return count(lb, isListen) == 1 && count(fm, isScrobble) == 1; },
                                 std::chrono::seconds(60)));
    EXPECT_TRUE(ktest::WaitForLogLine(home() / "kolvarin.log", "TKScrobbler - Last.fm protocol: 1 play sent", 20000));
    EXPECT_TRUE(ktest::WaitForLogLine(home() / "kolvarin.log", "TKScrobbler - ListenBrainz: 1 play sent", 20000));
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(), 0);

    const auto lbs = lb.requests();
    // Each service sees exactly two requests: the now-playing notice first, then the play.
    ASSERT_EQ(lbs.size(), 2u);
    EXPECT_EQ(json(lbs[0]).value("listen_type").toString(), "playing_now");
    EXPECT_EQ(lbs[1].Header("Authorization"), std::string("Token ") + kToken);
    const QJsonObject metadata =
        json(lbs[1]).value("payload").toArray().at(0).toObject().value("track_metadata").toObject();
    EXPECT_EQ(metadata.value("artist_name").toString(), QString::fromUtf8(ka::kTaggedArtist));
    EXPECT_EQ(metadata.value("track_name").toString(), QString::fromUtf8(ka::kTaggedTitle));
    EXPECT_EQ(metadata.value("release_name").toString(), QString::fromUtf8(ka::kTaggedAlbum));
    const auto fms = fm.requests();
    ASSERT_EQ(fms.size(), 2u);
    EXPECT_EQ(value(fms[0], "method"), "track.updateNowPlaying");
    EXPECT_EQ(value(fms[1], "artist[0]"), QString::fromUtf8(ka::kTaggedArtist));
    // Matches the 32-second length of the track.
    EXPECT_EQ(value(fms[1], "duration[0]"), "32");
    EXPECT_EQ(value(fms[1], "sk"), "SESSION-19");

    // Masked to exactly owner read and write, so the group and others read bits set above are
    // gone.
    EXPECT_EQ(fs::status(config()).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    const std::string trace = log();
    // None of the token, secret or session key may appear in the program's log.
    for (const char* secret : {kToken, "SECRET-7c", "SESSION-19"})
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
    // The title is no longer in scrobbles.json, so no play is left queued.
    EXPECT_EQ(ktest::readFile(home() / "scrobbles.json").find(ka::kTaggedTitle), std::string::npos)
        << "nothing left waiting";
}

TEST_F(ScrobbleProgramTest, PlaysQueuedWhileTheServerWasAwayGoAtTheNextStart)
{
    const fs::path track = ka::taggedTrack(32);
    ASSERT_FALSE(track.empty());
    RecordingServer fm(lastFmAnswer);
    // ListenBrainz points at a port nobody listens on, so its send fails while the Last.fm
    // protocol one succeeds.
    WriteSettings("https://127.0.0.1:" + std::to_string(ktest::closedPort()), fm.url("/2.0/"));
    auto program = Run({"/play", track.string()});
    ASSERT_TRUE(ktest::WaitUntil([&] { return count(fm, isScrobble) == 1; }, std::chrono::seconds(60))) << log();
    EXPECT_TRUE(ktest::WaitForLogLine(home() / "kolvarin.log", "TKScrobbler - Last.fm protocol: 1 play sent", 20000));
    EXPECT_TRUE(
        ktest::WaitUntil([&] { return log().find("ListenBrainz: sending 1 play failed") != std::string::npos; }));
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(), 0);
    // After shutdown the failed play is still queued in scrobbles.json for the next start.
    EXPECT_NE(ktest::readFile(home() / "scrobbles.json").find(ka::kTaggedTitle), std::string::npos);

    RecordingServer lb;
    WriteSettings(lb.url(""), fm.url("/2.0/"));
    // Starting with no arguments plays nothing, so the only listen the server can get is the
    // queued one.
    program = Run({});
    EXPECT_TRUE(ktest::WaitUntil([&] { return count(lb, isListen) == 1; }, std::chrono::seconds(30)));
    EXPECT_TRUE(ktest::WaitForLogLine(home() / "kolvarin.log", "TKScrobbler - ListenBrainz: 1 play sent", 20000));
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(), 0);
    EXPECT_EQ(lb.requests().size(), 1u) << "no playing now: nothing played";
    // The Last.fm protocol service still has only its one scrobble from the first run.
    EXPECT_EQ(count(fm, isScrobble), 1u) << "the service that took the play hears nothing more of it";
    EXPECT_EQ(ktest::readFile(home() / "scrobbles.json").find(ka::kTaggedTitle), std::string::npos);
}

} // namespace
