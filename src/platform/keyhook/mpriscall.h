#pragma once

// The calls the desktop's media-player interface (MPRIS 2) answers, read
// from a D-Bus message and checked before anything reaches the player:
// the argument types each method and property takes, the values a
// property accepts, and the error a caller gets for anything else, as the
// D-Bus and MPRIS specifications name them. Pure: no bus, no player; any
// thread.

#include <QDBusError>
#include <QList>
#include <QString>
#include <QVariant>

#include "keyhook/mpris.h"

namespace kolvarin::keyhook {

inline constexpr char kMprisRoot[] = "org.mpris.MediaPlayer2";
inline constexpr char kMprisPlayer[] = "org.mpris.MediaPlayer2.Player";
inline constexpr char kDBusProperties[] = "org.freedesktop.DBus.Properties";

// The longest address OpenUri takes: a file name of PATH_MAX bytes, each
// percent-encoded, fits with room to spare; a longer one is no address a
// desktop hands over.
inline constexpr int kMaxMprisUriLength = 16384;

enum class TMprisOp : uint8_t {
    Refused, // Error says why
    NotOurs, // an interface of the bus library's own (introspection, peer)
    Raise,
    Quit,
    Play,
    Pause,
    PlayPause,
    Stop,
    Next,
    Previous,
    Seek, // Number: the offset in microseconds
    SetPosition, // Text: the track id; Number: the position in microseconds
    OpenUri, // Text: the address
    Get, // Interface, Text: the property
    GetAll, // Interface
    SetLoopStatus, // Text: "None", "Track" or "Playlist"
    SetShuffle, // Flag
    SetRate, // Value: 0 (a pause) or within the rates the player offers
    SetVolume, // Value: 0..1
};

struct TMprisCall {
    TMprisOp Op = TMprisOp::Refused;
    QDBusError::ErrorType Error = QDBusError::NoError;
    QString ErrorText;
    QString Interface;
    QString Text;
    qint64 Number = 0;
    double Value = 0;
    bool Flag = false;
};

// The call a method call message makes (its interface may be empty, as
// D-Bus allows), given the rates the player offers now. A value of the
// wrong D-Bus type, NaN, infinity or a rate outside the range is refused
// with InvalidArgs; a negative volume is 0 and one above 1 is 1, as MPRIS
// asks. Unknown methods and properties get UnknownMethod and
// UnknownProperty, unknown interfaces UnknownInterface, read-only
// properties PropertyReadOnly.
TMprisCall ReadMprisCall(const QString& interface, const QString& member, const QList<QVariant>& arguments,
                         double minimumRate, double maximumRate);

// The properties of the interface (by its full name) with their values in
// the state, as Get, GetAll and PropertiesChanged give them; player: a
// player is set. Position, which the state does not hold, is left out.
QVariantMap MprisProperties(const QString& interface, const TMprisState& state, bool player);
// The interfaces of the object as introspection shows them, without the
// ones the bus library adds itself (properties, introspection, peer).
QString MprisIntrospection();

} // namespace kolvarin::keyhook
