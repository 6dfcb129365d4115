#pragma once

// Sends one service's plays from the queue: the oldest first, in batches,
// one request at a time on a worker thread of its own, the answer handled on
// the main thread through its event loop. A network failure, a time-out or a
// busy server (HTTP 5xx, 429) waits and tries again, the waits doubling from
// RetryFirstMs up to RetryMaxMs; credentials or an address the service
// refuses stop the sending, the plays staying queued, until other settings
// are applied; plays the service rejects as such are dropped, after a
// rejected batch one at a time so that only the bad one goes. A play leaves
// the queue for the service only once the service has taken it, so it is
// never sent again after that; a batch whose answer never came (the program
// ended, the connection broke) is sent again with the same start times.
// Main thread only; destroying it gives up the request under way.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "http/fetcher.h"
#include "scrobble/kscrobbleprotocol.h"
#include "scrobble/kscrobblequeue.h"

namespace kolvarin {

// A sender's state as the configuration page shows it.
struct TKScrobbleStatus {
    bool Enabled = false;
    size_t Waiting = 0; // plays queued for the service
    size_t Sent = 0; // plays the service took since the start
    bool Refused = false; // nothing is sent until other settings are applied
    bool Retrying = false; // a failure is waited out; RetryAt says until when
    std::chrono::system_clock::time_point RetryAt;
    std::string Problem; // the last failure or refusal; never holds a credential
    std::string Rejected; // why the service last rejected a play
};

class TKScrobbleSender {
public:
    struct TKTiming {
        int RetryFirstMs = 30000;
        int RetryMaxMs = 3600000;
    };

    // Changed runs whenever the status changed.
    TKScrobbleSender(TKScrobbleService service, TKScrobbleQueue& queue, TKTiming timing, std::function<void()> changed);
    ~TKScrobbleSender();
    TKScrobbleSender(const TKScrobbleSender&) = delete;
    TKScrobbleSender& operator=(const TKScrobbleSender&) = delete;

    // The protocol with the user's settings; null switches the sender off.
    // Identity names those settings: the same identity again keeps the
    // state (a wait, a refusal), another one starts afresh. Missing, when
    // not empty, says which credential is not set ("missing the user
    // token"): the sender is on but refused until it is.
    void Configure(std::unique_ptr<TKScrobbleProtocol> protocol, const std::string& identity,
                   const std::string& missing = {});
    bool Enabled() const { return protocol_ != nullptr; }

    // Tells the service what plays now; skipped while refused or waiting.
    void NowPlaying(const TKScrobbleTrack& track);
    // Sends the oldest waiting plays unless a request is under way, the
    // sender waits out a failure or is refused.
    void Flush();
    TKScrobbleStatus Status() const;

private:
    void Answered(const std::vector<uint64_t>& ids, const http::HttpResult& result);
    void NowPlayingAnswered(const http::HttpResult& result);
    void Refuse(const std::string& problem);
    std::string Name() const;

    TKScrobbleService service_;
    TKScrobbleQueue& queue_;
    TKTiming timing_;
    std::function<void()> changed_;
    std::unique_ptr<TKScrobbleProtocol> protocol_;
    std::string identity_;
    bool sending_ = false;
    bool refused_ = false;
    bool single_ = false; // a batch was rejected: one play a request until the queue is empty
    int waitMs_ = 0; // the last wait after a failure; 0 after a success
    std::chrono::system_clock::time_point retryAt_;
    size_t sent_ = 0;
    std::string problem_;
    std::string rejected_;
    QObject context_;
    QTimer retry_;
    std::unique_ptr<http::Fetcher> fetcher_; // last: it goes first, with its worker
};

} // namespace kolvarin
