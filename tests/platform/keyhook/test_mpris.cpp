// The desktop's media-player interface on a private session bus, asked by a
// client connection of the test's own: the types MPRIS gives each property,
// writes and calls reaching the player, and changes told once, when they
// happen.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "keyhook/keyhook.h"
#include "keyhook/mpris.h"

namespace kolvarin::keyhook {
namespace {

// The bus name the service owns. The client sends its calls and matches its signals against this
// name and the object path below.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.kolvarin");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Records what the interface asks of the player.
class FakePlayer : public TMprisPlayer {
public:
    // State returns the public field, so a test edits `state` and then calls KMprisChanged to have
    // the service pick it up.
    TMprisState State() override { return state; }
    // A fixed 12.5 s, which must come back as the Position property in microseconds.
    qint64 PositionUs() override { return 12'500'000; }
    void Raise() override { calls.push_back("Raise"); }
    void Quit() override { calls.push_back("Quit"); }
    void Play() override { calls.push_back("Play"); }
    void Pause() override { calls.push_back("Pause"); }
    // Calls are kept in arrival order. Numbers are formatted with std::to_string, which gives six
    // decimals for doubles, as in "Volume 0.250000".
    void Seek(qint64 offset) override { calls.push_back("Seek " + std::to_string(offset)); }
    void SetPosition(const QString& id, qint64 position) override
    {
        calls.push_back("SetPosition " + id.toStdString() + " " + std::to_string(position));
    }
    bool OpenUri(const QString& uri) override
    {
        calls.push_back("OpenUri " + uri.toStdString());
        // Only file: URIs are accepted. The test expects a refused URI to come back to the client
        // as an error reply.
        return uri.startsWith(QLatin1String("file:"));
    }
    void SetLoopStatus(const QString& status) override { calls.push_back("Loop " + status.toStdString()); }
    void SetShuffle(bool on) override { calls.push_back(on ? "Shuffle on" : "Shuffle off"); }
    void SetRate(double rate) override { calls.push_back("Rate " + std::to_string(rate)); }
    void SetVolume(double volume) override { calls.push_back("Volume " + std::to_string(volume)); }

    TMprisState state;
    std::vector<std::string> calls;
};

// The client's ear for the interface's signals.
class Listener : public QObject {
    Q_OBJECT
public slots:
    // Records one "interface property" entry for each changed key. The invalidated list is
    // ignored.
    void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        for (auto it = changed.begin(); it != changed.end(); ++it)
            heard.push_back(interface.toStdString() + " " + it.key().toStdString());
    }
    void Seeked(qlonglong position) { heard.push_back("Seeked " + std::to_string(position)); }

public:
    std::vector<std::string> heard;
};

class MprisTest : public ::testing::Test {
protected:
    // One bus for the program: the service takes the session bus of the
    // environment once, on its first use, and keeps it.
    static void SetUpTestSuite()
    {
        // Starts a private bus daemon that prints its address and then its pid, each on its own
        // line. If popen fails, the address stays empty and every test fails in SetUp.
        FILE* pipe = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!pipe)
            return;
        char line[512] = {};
        std::string pid;
        if (std::fgets(line, sizeof line, pipe))
            address_ = line;
        if (std::fgets(line, sizeof line, pipe))
            pid = line;
        ::pclose(pipe);
        // Strips the newline from the address. The pid's trailing newline is harmless to atoi.
        while (!address_.empty() && address_.back() == '\n')
            address_.pop_back();
        busPid_ = std::atoi(pid.c_str());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        ::unsetenv("DISPLAY");
    }
    static void TearDownTestSuite()
    {
        // The daemon is stopped only if a pid was actually read.
        if (busPid_ > 0)
            ::kill(busPid_, SIGTERM);
    }

    void SetUp() override
    {
        ASSERT_FALSE(address_.empty()) << "no session bus (Debian package dbus)";
        // A separate, named connection, so the test talks to the service as an outside client
        // would.
        client_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(address_), QStringLiteral("mpris-client")));
        ASSERT_TRUE(client_->isConnected());
        // The handler and the player are registered before the hook is enabled. TearDown undoes
        // them in reverse.
        KSetKolvHandler(&window_);
        KSetMprisPlayer(&player);
        ASSERT_TRUE(KEnableHook());
        // Subscribes the listener to property changes and Seeked signals from the service's
        // object.
        client_->connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), &listener,
                         SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
        client_->connect(kService, kPath, kPlayer, QStringLiteral("Seeked"), &listener, SLOT(Seeked(qlonglong)));
    }
    void TearDown() override
    {
        KDisableHook();
        KSetMprisPlayer(nullptr);
        KSetKolvHandler(nullptr);
        // The connection object is dropped before its named connection is closed.
        client_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-client"));
    }

    QDBusMessage Ask(const QString& interface, const QString& member, const QList<QVariant>& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, member);
        call.setArguments(arguments);
        return client_->call(call, QDBus::BlockWithGui, 5000); // the service answers from this thread
    }
    QVariantMap All(const QString& interface)
    {
        const QDBusMessage reply = Ask(kProperties, QStringLiteral("GetAll"), {interface});
        // An error reply has no arguments, so a failed GetAll yields an empty map.
        return reply.arguments().isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(reply.arguments().first());
    }
    // Lets the bus deliver for a while; what the listener heard by then.
    std::vector<std::string> Heard(int ms = 300)
    {
        QElapsedTimer timer;
        timer.start();
        // Spins the event loop for up to 20 ms per pass until the time is up, so signals can be
        // delivered. The heard list is then taken and cleared.
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return std::exchange(listener.heard, {});
    }

    FakePlayer player;
    Listener listener;

private:
    QObject window_;
    std::unique_ptr<QDBusConnection> client_;
    // Shared by every test in the suite, since the service keeps the first bus it connects to.
    static inline std::string address_;
    static inline pid_t busPid_ = -1;
};

TEST_F(MprisTest, PropertiesCarryTheTypesMprisGivesThem)
{
    player.state.DesktopEntry = QStringLiteral("kolvarin");
    player.state.UriSchemes = {QStringLiteral("file")};
    player.state.PlaybackStatus = QStringLiteral("Playing");
    // The fields in order: track id, length in microseconds, title, artist, album, track number,
    // file URL and art URL.
    player.state.Track = {QStringLiteral("/org/kolvarin/Kolvarin/Track/1"),
                          30'000'000,
                          QStringLiteral("Песня"),
                          QStringLiteral("Группа"),
                          QStringLiteral("Альбом"),
                          3,
                          QStringLiteral("file:///m/a.mp3"),
                          QStringLiteral("file:///m/cover.jpg")};
    // Without this call the service would not see the edited state before GetAll.
    KMprisChanged();
    const QVariantMap root = All(QStringLiteral("org.mpris.MediaPlayer2"));
    EXPECT_EQ(root.value(QStringLiteral("DesktopEntry")).toString(), QStringLiteral("kolvarin"));
    EXPECT_TRUE(root.value(QStringLiteral("CanRaise")).toBool());
    EXPECT_EQ(root.value(QStringLiteral("SupportedUriSchemes")).toStringList(), QStringList{QStringLiteral("file")});

    const QVariantMap all = All(kPlayer);
    EXPECT_EQ(all.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_EQ(all.value(QStringLiteral("Position")).toLongLong(), 12'500'000);
    const QVariantMap metadata = qdbus_cast<QVariantMap>(all.value(QStringLiteral("Metadata")));
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              QStringLiteral("/org/kolvarin/Kolvarin/Track/1"));
    // The length must be carried as a 64-bit integer, not as an int or a double.
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).userType(), QMetaType::LongLong);
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 30'000'000);
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Песня"));
    // The artist is sent as a list of strings, even with a single name.
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("Группа")});
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:trackNumber")).toInt(), 3);
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:artUrl")).toString(), QStringLiteral("file:///m/cover.jpg"));

    // Nothing playing: the id MPRIS reserves for it, and nothing else.
    player.state.Track = {};
    KMprisChanged();
    const QVariantMap none = qdbus_cast<QVariantMap>(All(kPlayer).value(QStringLiteral("Metadata")));
    EXPECT_EQ(none.size(), 1);
    EXPECT_EQ(none.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
}

TEST_F(MprisTest, WritesAndCallsReachThePlayer)
{
    // Properties.Set takes its value as a variant, so the value is wrapped in a QDBusVariant.
    const auto set = [&](const char* name, const QVariant& value) {
        return Ask(kProperties, QStringLiteral("Set"),
                   {kPlayer, QString::fromLatin1(name), QVariant::fromValue(QDBusVariant(value))});
    };
    EXPECT_EQ(set("Volume", 0.25).type(), QDBusMessage::ReplyMessage);
    set("LoopStatus", QStringLiteral("Track"));
    set("Shuffle", true);
    set("Rate", 1.5);
    // A read-only property and an unknown property both give errors. Neither reaches the player,
    // as the call list below shows.
    EXPECT_EQ(set("Position", qlonglong(5)).errorName(), QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"));
    EXPECT_EQ(set("Loudness", 1.0).errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"));
    Ask(kPlayer, QStringLiteral("Play"), {});
    Ask(kPlayer, QStringLiteral("Seek"), {qlonglong(-5'000'000)});
    Ask(kPlayer, QStringLiteral("SetPosition"),
        {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/t/1"))), qlonglong(7'000'000)});
    EXPECT_EQ(Ask(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("file:///m/a.mp3")}).type(),
              QDBusMessage::ReplyMessage);
    // The player refuses this URI, so the call comes back as an error. The attempt still appears
    // in the call list.
    EXPECT_EQ(Ask(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("cdda://1")}).type(), QDBusMessage::ErrorMessage);
    Ask(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"), {});
    EXPECT_EQ(player.calls, (std::vector<std::string>{"Volume 0.250000", "Loop Track", "Shuffle on", "Rate 1.500000",
                                                      "Play", "Seek -5000000", "SetPosition /t/1 7000000",
                                                      "OpenUri file:///m/a.mp3", "OpenUri cdda://1", "Raise"}));
}

TEST_F(MprisTest, ChangesAreToldOnceWhenTheyHappen)
{
    // Drains any signals left over from setup, so only this test's changes are counted.
    Heard();
    player.state.Volume = 0.5;
    player.state.PlaybackStatus = QStringLiteral("Paused");
    KMprisChanged();
    std::vector<std::string> heard = Heard();
    // Sorted so the check does not depend on the order in which the two changes arrive.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"org.mpris.MediaPlayer2.Player PlaybackStatus",
                                               "org.mpris.MediaPlayer2.Player Volume"}));
    // Nothing changed: nothing is told, and nothing is told unasked.
    KMprisChanged();
    EXPECT_TRUE(Heard().empty());
    // Seeked is emitted only when asked for, and the position is passed through unchanged.
    KMprisSeeked(4'000'000);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Seeked 4000000"}));
}

} // namespace
} // namespace kolvarin::keyhook

#include "test_mpris.moc"
