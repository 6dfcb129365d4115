#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include "keyhook_p.h"

namespace kolvarin::keyhook {

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.kolvarin");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// The track id MPRIS reserves for "nothing plays".
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

QVariantMap RootProperties(const TMprisState& s, bool player)
{
    return {
        {QStringLiteral("CanQuit"), player},
        {QStringLiteral("CanRaise"), player},
        {QStringLiteral("HasTrackList"), false},
        {QStringLiteral("Identity"), s.Identity},
        {QStringLiteral("DesktopEntry"), s.DesktopEntry},
        {QStringLiteral("SupportedUriSchemes"), s.UriSchemes},
        {QStringLiteral("SupportedMimeTypes"), s.MimeTypes},
    };
}

// xesam and mpris keys with the types MPRIS gives them: the id an object
// path, the length 64-bit, the artists a list.
QVariantMap Metadata(const TMprisTrack& t)
{
    if (t.Id.isEmpty())
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack))}};
    QVariantMap m{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(t.Id))}};
    const std::pair<const char*, const QString*> texts[] = {
        {"xesam:title", &t.Title}, {"xesam:album", &t.Album}, {"xesam:url", &t.Url}, {"mpris:artUrl", &t.ArtUrl}};
    for (const auto& [key, text] : texts)
        if (!text->isEmpty())
            m.insert(QString::fromLatin1(key), *text);
    if (!t.Artist.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{t.Artist});
    if (t.LengthUs > 0)
        m.insert(QStringLiteral("mpris:length"), t.LengthUs);
    if (t.Number > 0)
        m.insert(QStringLiteral("xesam:trackNumber"), t.Number);
    return m;
}

// Position is left out: clients ask for it, and hear jumps through Seeked.
QVariantMap PlayerProperties(const TMprisState& s)
{
    return {
        {QStringLiteral("PlaybackStatus"), s.PlaybackStatus},
        {QStringLiteral("LoopStatus"), s.LoopStatus},
        {QStringLiteral("Shuffle"), s.Shuffle},
        {QStringLiteral("Rate"), s.Rate},
        {QStringLiteral("MinimumRate"), s.MinimumRate},
        {QStringLiteral("MaximumRate"), s.MaximumRate},
        {QStringLiteral("Metadata"), Metadata(s.Track)},
        {QStringLiteral("Volume"), s.Volume},
        {QStringLiteral("CanGoNext"), s.CanGoNext},
        {QStringLiteral("CanGoPrevious"), s.CanGoPrevious},
        {QStringLiteral("CanPlay"), s.CanPlay},
        {QStringLiteral("CanPause"), s.CanPause},
        {QStringLiteral("CanSeek"), s.CanSeek},
        {QStringLiteral("CanControl"), true},
    };
}

// The properties that differ, by interface.
QVariantMap Differences(const QVariantMap& before, const QVariantMap& now)
{
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    return changed;
}

QVariant Argument(const QDBusMessage& message, int index)
{
    const QList<QVariant> args = message.arguments();
    if (index >= args.size())
        return {};
    const QVariant& arg = args[index];
    return arg.canConvert<QDBusVariant>() ? arg.value<QDBusVariant>().variant() : arg;
}

bool Reply(const QDBusMessage& message, const QDBusConnection& connection, const QVariant& value = {})
{
    connection.send(value.isValid() ? message.createReply(value) : message.createReply());
    return true;
}

bool Refuse(const QDBusMessage& message, const QDBusConnection& connection, QDBusError::ErrorType type,
            const QString& text)
{
    connection.send(message.createErrorReply(type, text));
    return true;
}

} // namespace

std::optional<int64_t> MprisAppCommand(const QString& interface, const QString& member)
{
    if (interface != kPlayer)
        return std::nullopt;
    if (member == QLatin1String("Next"))
        return kAppCommandNext;
    if (member == QLatin1String("Previous"))
        return kAppCommandPrevious;
    if (member == QLatin1String("Stop"))
        return kAppCommandStop;
    if (member == QLatin1String("PlayPause"))
        return kAppCommandPlayPause;
    return std::nullopt;
}

TMprisObject::TMprisObject(TMprisPlayer* player) : player_(player), told_(State()) {}

void TMprisObject::SetPlayer(TMprisPlayer* player) { player_ = player; }

TMprisState TMprisObject::State() const { return player_ ? player_->State() : TMprisState(); }

void TMprisObject::Changed(const QDBusConnection& connection)
{
    const TMprisState now = State();
    const std::pair<QString, QVariantMap> changes[] = {
        {kRoot, Differences(RootProperties(told_, player_), RootProperties(now, player_))},
        {kPlayer, Differences(PlayerProperties(told_), PlayerProperties(now))},
    };
    told_ = now;
    for (const auto& [interface, changed] : changes) {
        if (changed.isEmpty())
            continue;
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kProperties, QStringLiteral("PropertiesChanged"));
        signal << interface << changed << QStringList();
        connection.send(signal);
    }
}

bool TMprisObject::HandleProperties(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString interface = Argument(message, 0).toString();
    const QString name = Argument(message, 1).toString();
    const TMprisState state = State();
    QVariantMap properties;
    if (interface == kRoot)
        properties = RootProperties(state, player_);
    else if (interface == kPlayer)
        properties = PlayerProperties(state);
    else
        return Refuse(message, connection, QDBusError::InvalidArgs, QStringLiteral("No such interface"));
    if (interface == kPlayer)
        properties.insert(QStringLiteral("Position"), player_ ? player_->PositionUs() : qint64(0));
    const QString member = message.member();
    if (member == QLatin1String("GetAll"))
        return Reply(message, connection, properties);
    if (!properties.contains(name))
        return Refuse(message, connection, QDBusError::UnknownProperty, QStringLiteral("No such property"));
    if (member == QLatin1String("Get"))
        return Reply(message, connection, QVariant::fromValue(QDBusVariant(properties.value(name))));
    if (member != QLatin1String("Set"))
        return Refuse(message, connection, QDBusError::UnknownMethod, QStringLiteral("No such method"));
    const QVariant value = Argument(message, 2);
    if (interface != kPlayer || !player_)
        return Refuse(message, connection, QDBusError::PropertyReadOnly, QStringLiteral("Read-only"));
    if (name == QLatin1String("LoopStatus"))
        player_->SetLoopStatus(value.toString());
    else if (name == QLatin1String("Shuffle"))
        player_->SetShuffle(value.toBool());
    else if (name == QLatin1String("Rate"))
        player_->SetRate(value.toDouble());
    else if (name == QLatin1String("Volume"))
        player_->SetVolume(value.toDouble());
    else
        return Refuse(message, connection, QDBusError::PropertyReadOnly, QStringLiteral("Read-only"));
    return Reply(message, connection);
}

bool TMprisObject::HandlePlayer(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString member = message.member();
    if (member == QLatin1String("Play"))
        player_->Play();
    else if (member == QLatin1String("Pause"))
        player_->Pause();
    else if (member == QLatin1String("Seek"))
        player_->Seek(Argument(message, 0).toLongLong());
    else if (member == QLatin1String("SetPosition"))
        player_->SetPosition(Argument(message, 0).value<QDBusObjectPath>().path(), Argument(message, 1).toLongLong());
    else if (member == QLatin1String("OpenUri") && !player_->OpenUri(Argument(message, 0).toString()))
        return Refuse(message, connection, QDBusError::NotSupported, QStringLiteral("Cannot open this address"));
    return Reply(message, connection);
}

QString TMprisObject::introspect(const QString&) const
{
    return QStringLiteral(
        "<interface name=\"org.mpris.MediaPlayer2\">"
        "<method name=\"Raise\"/><method name=\"Quit\"/>"
        "<property name=\"CanQuit\" type=\"b\" access=\"read\"/>"
        "<property name=\"CanRaise\" type=\"b\" access=\"read\"/>"
        "<property name=\"HasTrackList\" type=\"b\" access=\"read\"/>"
        "<property name=\"Identity\" type=\"s\" access=\"read\"/>"
        "<property name=\"DesktopEntry\" type=\"s\" access=\"read\"/>"
        "<property name=\"SupportedUriSchemes\" type=\"as\" access=\"read\"/>"
        "<property name=\"SupportedMimeTypes\" type=\"as\" access=\"read\"/>"
        "</interface>"
        "<interface name=\"org.mpris.MediaPlayer2.Player\">"
        "<method name=\"Next\"/><method name=\"Previous\"/><method name=\"Pause\"/>"
        "<method name=\"PlayPause\"/><method name=\"Stop\"/><method name=\"Play\"/>"
        "<method name=\"Seek\"><arg name=\"Offset\" type=\"x\" direction=\"in\"/></method>"
        "<method name=\"SetPosition\"><arg name=\"TrackId\" type=\"o\" direction=\"in\"/>"
        "<arg name=\"Position\" type=\"x\" direction=\"in\"/></method>"
        "<method name=\"OpenUri\"><arg name=\"Uri\" type=\"s\" direction=\"in\"/></method>"
        "<signal name=\"Seeked\"><arg name=\"Position\" type=\"x\"/></signal>"
        "<property name=\"PlaybackStatus\" type=\"s\" access=\"read\"/>"
        "<property name=\"LoopStatus\" type=\"s\" access=\"readwrite\"/>"
        "<property name=\"Rate\" type=\"d\" access=\"readwrite\"/>"
        "<property name=\"Shuffle\" type=\"b\" access=\"readwrite\"/>"
        "<property name=\"Metadata\" type=\"a{sv}\" access=\"read\"/>"
        "<property name=\"Volume\" type=\"d\" access=\"readwrite\"/>"
        "<property name=\"Position\" type=\"x\" access=\"read\"/>"
        "<property name=\"MinimumRate\" type=\"d\" access=\"read\"/>"
        "<property name=\"MaximumRate\" type=\"d\" access=\"read\"/>"
        "<property name=\"CanGoNext\" type=\"b\" access=\"read\"/>"
        "<property name=\"CanGoPrevious\" type=\"b\" access=\"read\"/>"
        "<property name=\"CanPlay\" type=\"b\" access=\"read\"/>"
        "<property name=\"CanPause\" type=\"b\" access=\"read\"/>"
        "<property name=\"CanSeek\" type=\"b\" access=\"read\"/>"
        "<property name=\"CanControl\" type=\"b\" access=\"read\"/>"
        "</interface>"
        "<interface name=\"org.freedesktop.DBus.Properties\">"
        "<method name=\"Get\"><arg name=\"interface\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"property\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/>"
        "</method>"
        "<method name=\"GetAll\"><arg name=\"interface\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"properties\" type=\"a{sv}\" direction=\"out\"/></method>"
        "<method name=\"Set\"><arg name=\"interface\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"property\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"in\"/>"
        "</method>"
        "<signal name=\"PropertiesChanged\"><arg name=\"interface\" type=\"s\"/>"
        "<arg name=\"changed\" type=\"a{sv}\"/><arg name=\"invalidated\" type=\"as\"/></signal>"
        "</interface>");
}

bool TMprisObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString interface = message.interface();
    if (interface == kProperties)
        return HandleProperties(message, connection);
    if (const std::optional<int64_t> command = MprisAppCommand(interface, message.member())) {
        KPostHookMessage(kHookAppCommandMessage, 0, *command);
        return Reply(message, connection);
    }
    if (interface != kRoot && interface != kPlayer)
        return false;
    if (!player_)
        return Reply(message, connection); // accepted: nothing plays here
    if (interface == kPlayer)
        return HandlePlayer(message, connection);
    if (message.member() == QLatin1String("Raise"))
        player_->Raise();
    else if (message.member() == QLatin1String("Quit"))
        player_->Quit();
    return Reply(message, connection);
}

std::unique_ptr<TMprisService> TMprisService::Register(TMprisPlayer* player)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    std::unique_ptr<TMprisService> service(new TMprisService());
    service->object_ = std::make_unique<TMprisObject>(player);
    if (!bus.registerVirtualObject(kPath, service->object_.get()))
        return nullptr;
    if (!bus.registerService(kService)) {
        bus.unregisterObject(kPath);
        return nullptr;
    }
    return service;
}

TMprisService::~TMprisService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(kService);
    bus.unregisterObject(kPath);
}

void TMprisService::SetPlayer(TMprisPlayer* player)
{
    object_->SetPlayer(player);
    Changed();
}

void TMprisService::Changed() { object_->Changed(QDBusConnection::sessionBus()); }

void TMprisService::Seeked(qint64 positionUs)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kPlayer, QStringLiteral("Seeked"));
    signal << positionUs;
    QDBusConnection::sessionBus().send(signal);
}

} // namespace kolvarin::keyhook
