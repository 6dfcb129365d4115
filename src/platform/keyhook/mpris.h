#pragma once

// The desktop's media-player interface (MPRIS 2) on the session bus, as
// the service "org.mpris.MediaPlayer2.kolvarin" at /org/mpris/MediaPlayer2:
// the hook registers it while it is enabled. What it shows and does comes
// from the player the program sets (KSetMprisPlayer); every call is checked
// first (keyhook/mpriscall.h), so the player gets only values it can take.
// Main thread only: D-Bus calls arrive through the event loop.

#include <QString>
#include <QStringList>

namespace kolvarin::keyhook {

// The medium that plays, as the interface describes it.
struct TMprisTrack {
    QString Id; // an object path unique to this medium's start; empty: none plays
    qint64 LengthUs = 0; // 0: not known
    QString Title;
    QString Artist;
    QString Album;
    int Number = 0; // 0: not known
    QString Genre; // empty: not known
    QString Date; // when it was made, as ISO 8601 ("1994", "1994-05-12"); empty: not known
    QString Url;
    QString ArtUrl; // a file:// URL of its cover picture; empty: none
    bool operator==(const TMprisTrack&) const = default;
};

// What the interface shows, in MPRIS's names and values.
struct TMprisState {
    QString Identity = QStringLiteral("Kolvarin");
    QString DesktopEntry; // the .desktop file's name without ".desktop"
    QStringList UriSchemes;
    QStringList MimeTypes;
    QString PlaybackStatus = QStringLiteral("Stopped"); // "Playing", "Paused"
    QString LoopStatus = QStringLiteral("None"); // "Track", "Playlist"
    bool Shuffle = false;
    double Rate = 1;
    double MinimumRate = 1;
    double MaximumRate = 1;
    double Volume = 0; // 0..1
    TMprisTrack Track;
    bool CanGoNext = false;
    bool CanGoPrevious = false;
    bool CanPlay = false;
    bool CanPause = false;
    bool CanSeek = false;
    bool operator==(const TMprisState&) const = default;
};

// The player behind the interface. Its calls come from the event loop,
// with values already checked; a call the player cannot follow does nothing.
class TMprisPlayer {
public:
    virtual ~TMprisPlayer() = default;
    virtual TMprisState State() = 0;
    // Where the medium plays; 0 when it tells no time.
    virtual qint64 PositionUs() = 0;
    virtual void Raise() = 0;
    virtual void Quit() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void PlayPause() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    virtual void Seek(qint64 offsetUs) = 0;
    virtual void SetPosition(const QString& trackId, qint64 positionUs) = 0;
    // Adds the file or address (at most kMaxMprisUriLength characters) and
    // plays it; false when the player cannot.
    virtual bool OpenUri(const QString& uri) = 0;
    // "None", "Track" or "Playlist".
    virtual void SetLoopStatus(const QString& status) = 0;
    virtual void SetShuffle(bool on) = 0;
    // 0 (a pause) or a rate from MinimumRate to MaximumRate.
    virtual void SetRate(double rate) = 0;
    // 0..1.
    virtual void SetVolume(double volume) = 0;
};

// The player the interface shows (not owned); null leaves a player that
// plays nothing and offers only the media commands.
void KSetMprisPlayer(TMprisPlayer* player);
// The player's state changed: once the event loop has run what is under
// way (a track change stops one medium and starts the next), the clients
// hear in one signal what differs from what they were told (no position:
// clients ask for it).
void KMprisChanged();
// The medium jumped to that position.
void KMprisSeeked(qint64 positionUs);

} // namespace kolvarin::keyhook
