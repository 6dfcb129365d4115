#pragma once

// The desktop's media-player interface (keyhook/mpris.h) fed by the play
// system: what plays, its tags and the play mode come from the play
// system's events as they happen (no timer polls an idle player), and what
// a client asks runs the player's commands (forms/commands/commands.h).
// The "multimedia keys" setting governs the key grabs only, not this
// interface. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include <QMetaObject>

#include "keyhook/mpris.h"
#include "playback/ksystem.h"

namespace kolvarin {

// The interface's loop and shuffle for a play mode (on, mode 1..4), and
// the mode a client's choice makes of the one in force: 0 off, 1 repeat
// the entry, 2 random, 3 to the end, 4 the list in a loop.
struct TKMprisPlayMode {
    QString LoopStatus;
    bool Shuffle = false;
};
TKMprisPlayMode MprisPlayMode(bool enabled, int mode);
int PlayModeOfLoopStatus(const QString& status, bool enabled, int mode);
int PlayModeOfShuffle(bool shuffle, bool enabled, int mode);
// The rate of a speed step (25 % each) and the nearest step of a rate, 1..10.
double MprisRate(int speed);
int SpeedOfRate(double rate);

class TKMprisAdapter : public keyhook::TMprisPlayer {
public:
    // Shows itself as the hook's player until it goes.
    TKMprisAdapter();
    ~TKMprisAdapter() override;
    TKMprisAdapter(const TKMprisAdapter&) = delete;
    TKMprisAdapter& operator=(const TKMprisAdapter&) = delete;

    // Listens to the play system (which may go first).
    void Follow(TKSystem& system);

    keyhook::TMprisState State() override;
    qint64 PositionUs() override;
    void Raise() override;
    void Quit() override;
    void Play() override;
    void Pause() override;
    void PlayPause() override;
    void Stop() override;
    void Next() override;
    void Previous() override;
    void Seek(qint64 offsetUs) override;
    void SetPosition(const QString& trackId, qint64 positionUs) override;
    bool OpenUri(const QString& uri) override;
    void SetLoopStatus(const QString& status) override;
    void SetShuffle(bool on) override;
    void SetRate(double rate) override;
    void SetVolume(double volume) override;

private:
    keyhook::TMprisTrack Track() const;
    // Those of the accepted extensions, found again when they change.
    const QStringList& MimeTypes();

    std::vector<TKConnection> connections_;
    std::vector<QMetaObject::Connection> windowEvents_;
    // Counts the media started: each start's track id is new.
    int started_ = 0;
    // The state last shown, which stands while a start opens its file.
    std::optional<keyhook::TMprisState> shown_;
    QStringList mimeTypes_;
    // The extensions mimeTypes_ was found for; none before the first look.
    std::optional<std::vector<std::string>> mimeTypesOf_;
};

} // namespace kolvarin
