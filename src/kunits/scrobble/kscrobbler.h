#pragma once

// Scrobbling: the plays the play system tells of go to the services the
// settings switch on (ListenBrainz, a service of the Last.fm protocol). The
// tracker (kplaytracker.h) says when a track starts and when its play
// counts; a counted play is queued in the user folder (kscrobblequeue.h)
// for every service on at that moment, and each service's sender
// (kscrobblesender.h) sends the queue on a worker thread of its own, so the
// windows never wait for the network. A service switched off drops the
// plays still waiting for it. Nothing is logged of the credentials. Main
// thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/signal.h"
#include "core/settings/kconfig.h"
#include "playback/ksystem.h"
#include "scrobble/kplaytracker.h"
#include "scrobble/kscrobblequeue.h"
#include "scrobble/kscrobblesender.h"

namespace kolvarin {

struct TKScrobblerOptions {
    int PollMs = 250; // how often the position of what plays is read
    TKScrobbleSender::TKTiming Timing;
    TKPlayTracker::Clock Clock; // Unix seconds; the system's time when empty
};

class TKScrobbler {
public:
    // Reads the queue (see TKScrobbleQueue::Load); nothing is sent before
    // Apply switches a service on.
    explicit TKScrobbler(std::string queueFile, TKScrobblerOptions options = {});
    // Gives up the requests under way: what they carried stays queued.
    ~TKScrobbler();
    TKScrobbler(const TKScrobbler&) = delete;
    TKScrobbler& operator=(const TKScrobbler&) = delete;

    // Hears the system's plays from now on, while a service is on; the
    // system must outlive the scrobbler.
    void Listen(TKSystem& system);
    // Takes the scrobbling settings: each service on or off, its
    // credentials and address. Unchanged settings change nothing.
    void Apply(const TKConfig& config);

    TKScrobbleStatus Status(TKScrobbleService service) const;
    // The status in the language's words, for the configuration page.
    std::u16string StatusText(TKScrobbleService service) const;
    // Fired whenever a status changed.
    TKSignal<> StatusChanged;
    const TKScrobbleQueue& Queue() const { return queue_; }

private:
    void FollowPlays();
    void NowPlaying(const TKScrobbleTrack& track);
    void Played(const TKScrobbleTrack& track, int64_t listenedAt);
    TKScrobbleSender& Sender(TKScrobbleService service) { return *senders_[static_cast<size_t>(service)]; }
    const TKScrobbleSender& Sender(TKScrobbleService service) const { return *senders_[static_cast<size_t>(service)]; }

    TKScrobblerOptions options_;
    TKScrobbleQueue queue_;
    std::array<std::unique_ptr<TKScrobbleSender>, kScrobbleServiceCount> senders_;
    TKSystem* system_ = nullptr;
    std::unique_ptr<TKPlayTracker> tracker_; // while a service is on
};

// The program's scrobbler, made by the start-up once the play system is
// there and freed at shutdown; null before and after.
extern TKScrobbler* Scrobbler;

} // namespace kolvarin
