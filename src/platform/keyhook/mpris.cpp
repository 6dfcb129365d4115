/*
 * Serves the MPRIS object on the session bus. TMprisService registers a TMprisObject at the fixed
 * path and claims the service name, and gives both up again when it is destroyed. Each incoming
 * message is read by ReadMprisCall into a TMprisCall. handleMessage sends refusals, and an OpenUri
 * the player rejects, back as errors; Run answers property reads from a fresh player state or
 * passes commands to the player. Changes are batched: Changed starts a zero-interval single-shot
 * timer, and when it fires the object compares the player's state with told_ and sends
 * PropertiesChanged, per interface, for only what differs.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include "keyhook/mpriscall.h"
#include "keyhook_p.h"

namespace kolvarin::keyhook {

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.kolvarin");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
// Interface names as QStrings, compared with what arrives in calls and put into outgoing signals.
const QString kRoot = QLatin1String(kMprisRoot);
const QString kPlayer = QLatin1String(kMprisPlayer);
const QString kProperties = QLatin1String(kDBusProperties);
// The track id MPRIS reserves for "nothing plays".
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// CanQuit and CanRaise follow whether a player is set, not anything in the state.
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
    // With no track id, only the reserved path is reported, so a stopped player's metadata is that
    // one entry alone.
    if (t.Id.isEmpty())
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack))}};
    QVariantMap m{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(t.Id))}};
    const std::pair<const char*, const QString*> texts[] = {
        {"xesam:title", &t.Title}, {"xesam:album", &t.Album}, {"xesam:url", &t.Url}, {"mpris:artUrl", &t.ArtUrl}};
    // Empty texts are left out rather than sent as empty strings; e.g. a track with only a title
    // gives mpris:trackid and xesam:title.
    for (const auto& [key, text] : texts)
        if (!text->isEmpty())
            m.insert(QString::fromLatin1(key), *text);
    if (!t.Artist.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{t.Artist});
    if (!t.Genre.isEmpty())
        m.insert(QStringLiteral("xesam:genre"), QStringList{t.Genre});
    if (!t.Date.isEmpty())
        m.insert(QStringLiteral("xesam:contentCreated"), t.Date);
    // Zero or below means unknown and is omitted, as is a zero track number.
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
    // A key missing from before reads as an invalid QVariant, which differs from any value, so a
    // newly present key counts as changed; Metadata compares as one map, so any field change
    // resends the whole map.
    for (auto it = now.begin(); it != now.end(); ++it)
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    return changed;
}

} // namespace

// player_ is declared before told_, so it is already set when State() runs here; told_ starts as
// the state at registration, so the first signal carries only later differences.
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
    // told_ becomes the new state whether or not the sends below succeed.
    told_ = now;
    for (const auto& [interface, changed] : changes) {
        if (changed.isEmpty())
            continue;
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kProperties, QStringLiteral("PropertiesChanged"));
        // PropertiesChanged takes the interface, the changed values and an empty list of
        // invalidated names.
        signal << interface << changed << QStringList();
        connection.send(signal);
    }
}

QVariant TMprisObject::Run(const TMprisCall& call, const TMprisState& state)
{
    using enum TMprisOp;
    // Properties are rebuilt from the state read for this message, so a Get reflects the player at
    // the moment of the call.
    if (call.Op == Get || call.Op == GetAll) {
        QVariantMap properties;
        // Any other interface, such as the bus library's own or an empty one passed through by
        // GetAll, gives an empty map.
        if (call.Interface == kRoot)
            properties = RootProperties(state, player_);
        else if (call.Interface == kPlayer) {
            properties = PlayerProperties(state);
            // Position is added only here, on request, because PlayerProperties leaves it out.
            properties.insert(QStringLiteral("Position"), player_ ? player_->PositionUs() : qint64(0));
        }
        if (call.Op == GetAll)
            return properties;
        // Get wraps the single value as a D-Bus variant, the reply type Properties.Get has.
        return QVariant::fromValue(QDBusVariant(properties.value(call.Text)));
    }
    // Without a player the interface plays nothing and takes nothing.
    if (!player_)
        return {};
    // OpenUri is not listed: handleMessage has already asked the player, so it falls to default
    // and gets an empty reply.
    switch (call.Op) {
    case Raise: player_->Raise(); break;
    case Quit: player_->Quit(); break;
    case Play: player_->Play(); break;
    case Pause: player_->Pause(); break;
    case PlayPause: player_->PlayPause(); break;
    case Stop: player_->Stop(); break;
    case Next: player_->Next(); break;
    case Previous: player_->Previous(); break;
    case Seek: player_->Seek(call.Number); break;
    case SetPosition: player_->SetPosition(call.Text, call.Number); break;
    case SetLoopStatus: player_->SetLoopStatus(call.Text); break;
    case SetShuffle: player_->SetShuffle(call.Flag); break;
    case SetRate: player_->SetRate(call.Value); break;
    case SetVolume: player_->SetVolume(call.Value); break;
    default: break;
    }
    return {};
}

QString TMprisObject::introspect(const QString&) const { return MprisIntrospection(); }

bool TMprisObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // The state is read once, so the rate range checked by ReadMprisCall and the values Run
    // replies with come from the same snapshot.
    const TMprisState state = State();
    const TMprisCall call =
        ReadMprisCall(message.interface(), message.member(), message.arguments(), state.MinimumRate, state.MaximumRate);
    switch (call.Op) {
    case TMprisOp::NotOurs: return false; // the bus library answers introspection and pings
    case TMprisOp::Refused: connection.send(message.createErrorReply(call.Error, call.ErrorText)); return true;
    case TMprisOp::OpenUri:
        // OpenUri runs here, before Run, because its failure must become an error reply, which
        // Run's return value cannot express.
        if (!player_ || !player_->OpenUri(call.Text)) {
            connection.send(
                message.createErrorReply(QDBusError::NotSupported, QStringLiteral("Cannot open this address")));
            return true;
        }
        break;
    default: break;
    }
    const QVariant reply = Run(call, state);
    // An invalid reply means a call with no return value, answered with an empty method return.
    connection.send(reply.isValid() ? message.createReply(reply) : message.createReply());
    return true;
}

std::unique_ptr<TMprisService> TMprisService::Register(TMprisPlayer* player)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    std::unique_ptr<TMprisService> service(new TMprisService());
    service->object_ = std::make_unique<TMprisObject>(player);
    // The object is registered before the name is claimed, so a client that sees the name can
    // already reach the path; if the name is taken, the path is released again.
    if (!bus.registerVirtualObject(kPath, service->object_.get()))
        return nullptr;
    if (!bus.registerService(kService)) {
        bus.unregisterObject(kPath);
        return nullptr;
    }
    return service;
}

TMprisService::TMprisService()
{
    // A zero-interval single-shot timer fires once the event loop regains control, so every
    // Changed call made before then is told together.
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    // The lambda uses object_, which Register fills right after construction, before the event
    // loop can fire the timer.
    QObject::connect(&pending_, &QTimer::timeout, [this] { object_->Changed(QDBusConnection::sessionBus()); });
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
    // A new player usually shows a different state, so clients hear of it through the same batched
    // path.
    Changed();
}

void TMprisService::Changed()
{
    // While a signal is pending, further calls are absorbed; e.g. a stop followed by a start in
    // one turn of the event loop yields one PropertiesChanged.
    if (!pending_.isActive())
        pending_.start();
}

void TMprisService::Seeked(qint64 positionUs)
{
    // Seeked goes out at once, not through the timer, because it reports a jump rather than a
    // property value.
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kPlayer, QStringLiteral("Seeked"));
    signal << positionUs;
    QDBusConnection::sessionBus().send(signal);
}

} // namespace kolvarin::keyhook
