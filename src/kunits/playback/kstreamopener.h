#pragma once

// Opens the audio file a start asks for on a thread of its own, so that a
// slow disk or a hostile file (a huge comment packet, a long probe) holds
// neither the window nor its timers: the player asks, goes on, and takes the
// stream set when the opener says it is there. An open nobody wants any
// more (another start, a stop, the end) is freed where it ends, unheard: the
// opener never plays what it opens.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "playback/kstreamset.h"

namespace kolvarin {

class TKStreamOpener {
public:
    // ready runs on the opener's thread each time a wanted set waits; it must
    // only hand the news to the main thread.
    explicit TKStreamOpener(std::function<void()> ready);
    // Waits for the open in progress to end; frees every set not taken.
    ~TKStreamOpener();
    TKStreamOpener(const TKStreamOpener&) = delete;
    TKStreamOpener& operator=(const TKStreamOpener&) = delete;

    // How a request opens its file: by the creator of its extension
    // (StreamSetCreateMediumFile), or by the route probe (OpenByRouteProbe).
    enum class TOpen { Medium, RouteProbe };
    // Asks for the file opened for speakers; an earlier request is given up.
    // then, when given, runs on the opener's thread once the file is open
    // (not after a failed open), before the set is handed over: what the
    // start wants ready with it.
    // Main thread; the ticket that names the set.
    uint64_t Open(const std::u16string& fileName, int speakers, TOpen how, std::function<void()> then = {});
    // Gives up the request there is: freed where it ends. Main thread.
    void Cancel();
    // The set of that ticket once it is there (no lead stream: the file could
    // not be opened); the caller owns it. Taken only once. Main thread.
    std::optional<TStreamSet> Take(uint64_t ticket);

private:
    struct TRequest {
        uint64_t Ticket = 0;
        std::u16string FileName;
        int Speakers = 2;
        TOpen How = TOpen::Medium;
        std::function<void()> Then;
    };
    struct TOpened {
        uint64_t Ticket = 0;
        TStreamSet Set{};
    };
    void Run(std::stop_token stop);

    std::function<void()> ready_;
    uint64_t lastTicket_ = 0; // main thread only
    // Guards what follows; taken alone.
    std::mutex mutex_;
    std::condition_variable_any wake_;
    uint64_t wanted_ = 0; // the ticket the player waits for; 0 none
    std::optional<TRequest> pending_;
    std::optional<TOpened> done_;
    std::jthread thread_; // last: stops before what it uses goes
};

} // namespace kolvarin
