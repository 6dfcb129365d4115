#pragma once

// Follows the play system and says when the services should hear of a
// track: at its start ("playing now") and once its play counts, that is
// when half of it or four minutes have played, whichever comes first, for
// tracks longer than 30 seconds. What counts is the medium's own time that
// played: its position is read every PollMs while it plays and at a pause,
// and only forward steps count; a seek moves the mark without counting, a
// pause or a slower speed adds nothing. A play counts once, however often it
// passes the mark after seeking back; nothing is read once it counted, or
// for a medium that cannot count. Streams, media of unknown length and
// tracks without artist or title are not told. Main thread only; the system
// must outlive the tracker.

#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>
#include <QTimer>

#include "playback/ksystem.h"
#include "scrobble/kscrobbletypes.h"

namespace kolvarin {

// The track the services would take for a medium, or none.
std::optional<TKScrobbleTrack> ScrobbleTrackOf(const TKMedium& medium);
// How much of a track must play for it to count; 0 for a track of 30 seconds
// or less, which never counts.
int64_t ScrobbleThresholdMs(int64_t durationMs);

class TKPlayTracker {
public:
    struct TKHandlers {
        std::function<void(const TKScrobbleTrack&)> NowPlaying;
        // The play counted; listenedAt is when it started (Unix seconds).
        std::function<void(const TKScrobbleTrack&, int64_t listenedAt)> Played;
    };
    using Clock = std::function<int64_t()>; // Unix seconds

    TKPlayTracker(TKSystem& system, TKHandlers handlers, Clock clock, int pollMs);

    // Reads the position of what plays and counts what played since the
    // last read. The timer calls it; tests may too.
    void Poll();

private:
    void Started(const TKMedium& medium);
    // Tags read after the start (the tag reader runs off the window's
    // thread) name a play that had none; what played before them counts.
    void TagsKnown(const TKMedium& medium);
    // The play that runs is of this medium's track (none without its tags):
    // told as playing now where there is one.
    void Name(const TKMedium& medium);
    void StatusChanged(TKPlayStatus status);
    // The timer runs while a play that can still count plays.
    void UpdateTimer();

    TKSystem& system_;
    TKHandlers handlers_;
    Clock clock_;
    std::optional<TKScrobbleTrack> track_; // what plays and could count
    int64_t listenedAt_ = 0;
    int64_t thresholdMs_ = 0;
    int64_t playedMs_ = 0;
    int64_t lastPositionMs_ = -1; // where the last read (or seek) left it; -1 none
    bool counted_ = false;
    QObject context_;
    QTimer poll_;
    TKConnection started_, tags_, status_, seeked_;
};

} // namespace kolvarin
