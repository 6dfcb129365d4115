/*
 * Turns each D-Bus call on the MPRIS path into a checked TMprisCall, and describes the same
 * interface to clients. ReadMprisCall sorts out the interface, finds the member in kMethods and
 * matches argument types against its signature letters. It then reads the arguments into the call,
 * or hands Properties calls to ReadProperties, which looks the name up in kProperties and, for a
 * write, lets ReadWrite check the value. A failure comes back as a call carrying a D-Bus error;
 * calls for the bus library's own interfaces come back as NotOurs. kMethods and kProperties also
 * drive MprisProperties and the introspection XML, so one table entry governs checking, values and
 * introspection together.
 */
#include "keyhook/mpriscall.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <QDBusObjectPath>
#include <QDBusVariant>

namespace kolvarin::keyhook {

namespace {

using enum TMprisOp;

// The bus library's own interfaces: calls to them are passed back as NotOurs, and Properties may
// be asked about them.
constexpr char kIntrospectable[] = "org.freedesktop.DBus.Introspectable";
constexpr char kPeer[] = "org.freedesktop.DBus.Peer";

// A method: one D-Bus type letter per argument, and their names.
struct TMethod {
    const char* Interface;
    const char* Name;
    TMprisOp Op;
    // Empty means no arguments; ArgumentsMatch compares the argument count with this string's
    // length.
    const char* Signature = "";
    // Indexed by signature position in MprisIntrospection, so an introspected method takes at most
    // two arguments and each needs a name; Properties entries are never introspected.
    std::array<const char*, 2> ArgNames = {};
};

// Member names are unique across all entries, so a call without an interface still finds exactly
// one method; Set maps to Refused, which ReadProperties treats as a write.
constexpr TMethod kMethods[] = {
    {kMprisRoot, "Raise", Raise},
    {kMprisRoot, "Quit", Quit},
    {kMprisPlayer, "Next", Next},
    {kMprisPlayer, "Previous", Previous},
    {kMprisPlayer, "Pause", Pause},
    {kMprisPlayer, "PlayPause", PlayPause},
    {kMprisPlayer, "Stop", Stop},
    {kMprisPlayer, "Play", Play},
    {kMprisPlayer, "Seek", Seek, "x", {"Offset"}},
    {kMprisPlayer, "SetPosition", SetPosition, "ox", {"TrackId", "Position"}},
    {kMprisPlayer, "OpenUri", OpenUri, "s", {"Uri"}},
    // The bus library introspects these itself.
    {kDBusProperties, "Get", Get, "ss"},
    {kDBusProperties, "GetAll", GetAll, "s"},
    {kDBusProperties, "Set", Refused, "ssv"}, // what it sets is the property's
};

// The track id MPRIS reserves for "nothing plays".
constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// xesam and mpris keys with the types MPRIS gives them: the id an object
// path, the length 64-bit, the artists a list.
QVariantMap Metadata(const TMprisTrack& t)
{
    // The track id is always present, with the reserved path when nothing plays, and in that case
    // nothing else is added.
    QVariantMap m{{QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(t.Id.isEmpty() ? QLatin1String(kNoTrack) : t.Id))}};
    if (t.Id.isEmpty())
        return m;
    const std::pair<const char*, const QString*> texts[] = {
        {"xesam:title", &t.Title}, {"xesam:album", &t.Album}, {"xesam:url", &t.Url}, {"mpris:artUrl", &t.ArtUrl}};
    for (const auto& [key, text] : texts)
        if (!text->isEmpty())
            m.insert(QString::fromLatin1(key), *text);
    if (!t.Artist.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{t.Artist});
    if (!t.Genre.isEmpty())
        m.insert(QStringLiteral("xesam:genre"), QStringList{t.Genre});
    if (!t.Date.isEmpty())
        m.insert(QStringLiteral("xesam:contentCreated"), t.Date);
    if (t.LengthUs > 0)
        m.insert(QStringLiteral("mpris:length"), t.LengthUs);
    if (t.Number > 0)
        m.insert(QStringLiteral("xesam:trackNumber"), t.Number);
    return m;
}

// A property: its D-Bus type, what a write makes of it (Refused for
// read-only ones) and its value in the state (the root's Can* answer
// whether a player is set). Position has none: the player is asked for it
// when it is read, and clients hear its jumps through Seeked.
struct TProperty {
    const char* Interface;
    const char* Name;
    const char* Type;
    // Refused is the default, so an entry without a write op, such as Position, answers a Set with
    // PropertyReadOnly.
    TMprisOp Set = Refused;
    // Null only for Position; MprisProperties skips entries without one.
    QVariant (*Value)(const TMprisState& state, bool player) = nullptr;
};

using S = const TMprisState&;

// Names are unique across both interfaces, so a Get with an empty interface resolves to one entry;
// this order is the order of properties in the introspection XML.
constexpr TProperty kProperties[] = {
    {kMprisRoot, "CanQuit", "b", Refused, [](S, bool player) { return QVariant(player); }},
    {kMprisRoot, "CanRaise", "b", Refused, [](S, bool player) { return QVariant(player); }},
    {kMprisRoot, "HasTrackList", "b", Refused, [](S, bool) { return QVariant(false); }},
    {kMprisRoot, "Identity", "s", Refused, [](S s, bool) { return QVariant(s.Identity); }},
    {kMprisRoot, "DesktopEntry", "s", Refused, [](S s, bool) { return QVariant(s.DesktopEntry); }},
    {kMprisRoot, "SupportedUriSchemes", "as", Refused, [](S s, bool) { return QVariant(s.UriSchemes); }},
    {kMprisRoot, "SupportedMimeTypes", "as", Refused, [](S s, bool) { return QVariant(s.MimeTypes); }},
    {kMprisPlayer, "PlaybackStatus", "s", Refused, [](S s, bool) { return QVariant(s.PlaybackStatus); }},
    {kMprisPlayer, "LoopStatus", "s", SetLoopStatus, [](S s, bool) { return QVariant(s.LoopStatus); }},
    {kMprisPlayer, "Rate", "d", SetRate, [](S s, bool) { return QVariant(s.Rate); }},
    {kMprisPlayer, "Shuffle", "b", SetShuffle, [](S s, bool) { return QVariant(s.Shuffle); }},
    {kMprisPlayer, "Metadata", "a{sv}", Refused, [](S s, bool) { return QVariant(Metadata(s.Track)); }},
    {kMprisPlayer, "Volume", "d", SetVolume, [](S s, bool) { return QVariant(s.Volume); }},
    {kMprisPlayer, "Position", "x"},
    {kMprisPlayer, "MinimumRate", "d", Refused, [](S s, bool) { return QVariant(s.MinimumRate); }},
    {kMprisPlayer, "MaximumRate", "d", Refused, [](S s, bool) { return QVariant(s.MaximumRate); }},
    {kMprisPlayer, "CanGoNext", "b", Refused, [](S s, bool) { return QVariant(s.CanGoNext); }},
    {kMprisPlayer, "CanGoPrevious", "b", Refused, [](S s, bool) { return QVariant(s.CanGoPrevious); }},
    {kMprisPlayer, "CanPlay", "b", Refused, [](S s, bool) { return QVariant(s.CanPlay); }},
    {kMprisPlayer, "CanPause", "b", Refused, [](S s, bool) { return QVariant(s.CanPause); }},
    {kMprisPlayer, "CanSeek", "b", Refused, [](S s, bool) { return QVariant(s.CanSeek); }},
    {kMprisPlayer, "CanControl", "b", Refused, [](S, bool) { return QVariant(true); }},
};

// The only values a LoopStatus write accepts, compared exactly, case included.
constexpr const char* kLoopStatuses[] = {"None", "Track", "Playlist"};

// Checks the exact Qt type QtDBus gives each argument: a 32-bit integer is not an 'x', so a Seek
// sent with an int32 offset is refused; any letter not listed fails.
bool HasType(const QVariant& value, char type)
{
    const QMetaType meta = value.metaType();
    switch (type) {
    case 's': return meta == QMetaType::fromType<QString>();
    case 'x': return meta == QMetaType::fromType<qlonglong>();
    case 'o': return meta == QMetaType::fromType<QDBusObjectPath>();
    case 'v': return meta == QMetaType::fromType<QDBusVariant>();
    case 'd': return meta == QMetaType::fromType<double>();
    case 'b': return meta == QMetaType::fromType<bool>();
    default: return false;
    }
}

TMprisCall Refuse(QDBusError::ErrorType error, const QString& text)
{
    // Only the error is set; Op keeps TMprisCall's default.
    TMprisCall call;
    call.Error = error;
    call.ErrorText = text;
    return call;
}

TMprisCall Called(TMprisOp op)
{
    // Other fields keep their defaults until the caller fills them.
    TMprisCall call;
    call.Op = op;
    return call;
}

bool IsInterface(const QString& name, const char* interface) { return name == QLatin1String(interface); }

bool OwnInterface(const QString& name)
{
    return IsInterface(name, kMprisRoot) || IsInterface(name, kMprisPlayer) || IsInterface(name, kDBusProperties);
}

// The interfaces Properties may be asked about: ours, and the bus
// library's, which have none.
bool KnownInterface(const QString& name)
{
    return OwnInterface(name) || IsInterface(name, kIntrospectable) || IsInterface(name, kPeer);
}

const TMethod* FindMethod(const QString& interface, const QString& member)
{
    // With an empty interface, the first entry with that member name matches; ReadMprisCall has
    // already refused any non-empty interface that is not ours.
    for (const TMethod& m : kMethods)
        if (member == QLatin1String(m.Name) && (interface.isEmpty() || IsInterface(interface, m.Interface)))
            return &m;
    return nullptr;
}

// An empty interface names any of ours, as D-Bus allows.
const TProperty* FindProperty(const QString& interface, const QString& name)
{
    for (const TProperty& p : kProperties)
        if (name == QLatin1String(p.Name) && (interface.isEmpty() || IsInterface(interface, p.Interface)))
            return &p;
    return nullptr;
}

bool ArgumentsMatch(const QList<QVariant>& arguments, const char* signature)
{
    // The count must equal the signature's length before types are checked; e.g. SetPosition needs
    // exactly an object path and then a 64-bit integer.
    if (arguments.size() != static_cast<qsizetype>(std::strlen(signature)))
        return false;
    for (qsizetype i = 0; i < arguments.size(); ++i)
        if (!HasType(arguments[i], signature[i]))
            return false;
    return true;
}

TMprisCall WrongValue(const TProperty& property, const char* what)
{
    // E.g. "Volume takes a finite double", sent as InvalidArgs.
    return Refuse(QDBusError::InvalidArgs,
                  QStringLiteral("%1 takes %2").arg(QLatin1String(property.Name), QLatin1String(what)));
}

// The value a write gives the property, checked.
TMprisCall ReadWrite(const TProperty& property, const QVariant& value, double minimumRate, double maximumRate)
{
    // The op comes from the table and the interface from the property, so the write reaches the
    // right setter even when the caller named no interface.
    TMprisCall call = Called(property.Set);
    call.Interface = QLatin1String(property.Interface);
    switch (property.Set) {
    case SetLoopStatus:
        // The value must be a string and one of the three names; anything else is InvalidArgs.
        if (!HasType(value, 's') ||
            std::none_of(std::begin(kLoopStatuses), std::end(kLoopStatuses),
                         [&value](const char* status) { return value.toString() == QLatin1String(status); }))
            return WrongValue(property, "\"None\", \"Track\" or \"Playlist\"");
        call.Text = value.toString();
        return call;
    case SetShuffle:
        if (!HasType(value, 'b'))
            return WrongValue(property, "a boolean");
        call.Flag = value.toBool();
        return call;
    case SetRate:
        // 0 is a pause, as MPRIS asks; any other rate lies in the range offered.
        if (!HasType(value, 'd') || !std::isfinite(value.toDouble()) ||
            (value.toDouble() != 0 && (value.toDouble() < minimumRate || value.toDouble() > maximumRate)))
            return WrongValue(property, "0 or a rate from MinimumRate to MaximumRate");
        // E.g. with a range of 0.5 to 2, a write of 0 or 1.5 passes, while 0.25 or NaN is refused.
        call.Value = value.toDouble();
        return call;
    case SetVolume:
        if (!HasType(value, 'd') || !std::isfinite(value.toDouble()))
            return WrongValue(property, "a finite double");
        // Volume is clamped rather than refused: 1.7 becomes 1.0 and -0.2 becomes 0.0; only a
        // non-finite value fails.
        call.Value = std::clamp(value.toDouble(), 0.0, 1.0);
        return call;
    default:
        // Every entry left at Refused, Position included, answers a write as read-only.
        return Refuse(QDBusError::PropertyReadOnly,
                      QStringLiteral("%1 is read-only").arg(QLatin1String(property.Name)));
    }
}

// Get, GetAll or (Refused) Set.
TMprisCall ReadProperties(TMprisOp op, const QList<QVariant>& arguments, double minimumRate, double maximumRate)
{
    // The signature check has already bounded these indexes: Get, GetAll and Set have an interface
    // first, Get and Set a name second, and Set a variant third.
    const QString interface = arguments[0].toString();
    // An empty interface is allowed; an unknown one is refused before any lookup.
    if (!interface.isEmpty() && !KnownInterface(interface))
        return Refuse(QDBusError::UnknownInterface, QStringLiteral("No interface %1 here").arg(interface));
    // GetAll keeps the interface as given, so asking about the bus library's interfaces, or giving
    // an empty one, yields an empty map in the reply.
    if (op == GetAll) {
        TMprisCall call = Called(GetAll);
        call.Interface = interface;
        return call;
    }
    const QString name = arguments[1].toString();
    const TProperty* property = FindProperty(interface, name);
    if (!property)
        return Refuse(QDBusError::UnknownProperty, QStringLiteral("No property %1 here").arg(name));
    // Get records the property's own interface, so Run builds the right map even when the caller
    // left the interface empty.
    if (op == Get) {
        TMprisCall call = Called(Get);
        call.Interface = QLatin1String(property->Interface);
        call.Text = name;
        return call;
    }
    // The 'v' check guarantees a QDBusVariant here; ReadWrite then checks the value inside it.
    return ReadWrite(*property, arguments[2].value<QDBusVariant>().variant(), minimumRate, maximumRate);
}

} // namespace

TMprisCall ReadMprisCall(const QString& interface, const QString& member, const QList<QVariant>& arguments,
                         double minimumRate, double maximumRate)
{
    // A named interface that is not ours is either the bus library's, left to it, or unknown.
    if (!interface.isEmpty() && !OwnInterface(interface))
        return IsInterface(interface, kIntrospectable) || IsInterface(interface, kPeer)
                   ? Called(NotOurs)
                   : Refuse(QDBusError::UnknownInterface, QStringLiteral("No interface %1 here").arg(interface));
    const TMethod* method = FindMethod(interface, member);
    // Without an interface, an unknown member may belong to the library, such as Introspect or
    // Ping, so it is passed on rather than refused.
    if (!method)
        return interface.isEmpty() ? Called(NotOurs)
                                   : Refuse(QDBusError::UnknownMethod, QStringLiteral("No method %1 here").arg(member));
    // E.g. a Seek with no arguments is refused as "Seek takes (x)".
    if (!ArgumentsMatch(arguments, method->Signature))
        return Refuse(QDBusError::InvalidArgs,
                      QStringLiteral("%1 takes (%2)").arg(member, QLatin1String(method->Signature)));
    // The rate range goes along because a Rate write is checked against it.
    if (IsInterface(QLatin1String(method->Interface), kDBusProperties))
        return ReadProperties(method->Op, arguments, minimumRate, maximumRate);
    TMprisCall call = Called(method->Op);
    switch (method->Op) {
    // The signed 64-bit offset is passed on as sent.
    case Seek: call.Number = arguments[0].toLongLong(); break;
    case SetPosition:
        call.Text = arguments[0].value<QDBusObjectPath>().path();
        call.Number = arguments[1].toLongLong();
        break;
    case OpenUri:
        call.Text = arguments[0].toString();
        // The length counts UTF-16 units; a text of exactly kMaxMprisUriLength is still accepted.
        if (call.Text.size() > kMaxMprisUriLength)
            return Refuse(QDBusError::InvalidArgs,
                          QStringLiteral("The address is longer than %1 characters").arg(kMaxMprisUriLength));
        break;
    default: break;
    }
    return call;
}

// Only entries of exactly that interface are listed, so an empty name gives an empty map; Position
// is skipped because it has no Value.
QVariantMap MprisProperties(const QString& interface, const TMprisState& state, bool player)
{
    QVariantMap properties;
    for (const TProperty& p : kProperties)
        if (p.Value && IsInterface(interface, p.Interface))
            properties.insert(QLatin1String(p.Name), p.Value(state, player));
    return properties;
}

QString MprisIntrospection()
{
    QString xml;
    // Only the root and player interfaces are described; Properties is left to the bus library, as
    // kMethods notes.
    for (const char* interface : {kMprisRoot, kMprisPlayer}) {
        xml += QStringLiteral("<interface name=\"%1\">").arg(QLatin1String(interface));
        for (const TMethod& m : kMethods) {
            if (std::strcmp(m.Interface, interface) != 0)
                continue;
            xml += QStringLiteral("<method name=\"%1\">").arg(QLatin1String(m.Name));
            // One in-argument per signature letter, named from ArgNames at the same position.
            for (size_t i = 0; i < std::strlen(m.Signature); ++i)
                xml += QStringLiteral("<arg name=\"%1\" type=\"%2\" direction=\"in\"/>")
                           .arg(QLatin1String(m.ArgNames[i]), QChar::fromLatin1(m.Signature[i]));
            xml += QStringLiteral("</method>");
        }
        // Seeked is the only signal declared; PropertiesChanged belongs to the Properties
        // interface.
        if (std::strcmp(interface, kMprisPlayer) == 0)
            xml += QStringLiteral("<signal name=\"Seeked\"><arg name=\"Position\" type=\"x\"/></signal>");
        // Access is read unless the table gives the property a write op.
        for (const TProperty& p : kProperties)
            if (std::strcmp(p.Interface, interface) == 0)
                xml += QStringLiteral("<property name=\"%1\" type=\"%2\" access=\"%3\"/>")
                           .arg(QLatin1String(p.Name), QLatin1String(p.Type),
                                p.Set == Refused ? QStringLiteral("read") : QStringLiteral("readwrite"));
        xml += QStringLiteral("</interface>");
    }
    return xml;
}

} // namespace kolvarin::keyhook
