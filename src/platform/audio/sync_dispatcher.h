#pragma once

// The thread that calls sync callbacks, so that they never run inside the
// render or under the engine lock. The render queues what it reached
// without a lock (Mixer::events); the output wakes this thread once out of
// its render call, and each event is called when it is due.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "audio/mixer.h"

namespace kolvarin::audio {

class SyncDispatcher {
public:
    SyncDispatcher() = default;
    ~SyncDispatcher()
    {
        stop();
        if (thread_.joinable())
            thread_.detach();
    }
    // Takes the events of source from now on; what it held is dropped.
    // fired runs before each callback (the engine forgets a one-time sync).
    void start(Mixer::Events& source, std::function<void(const SyncEvent&)> fired);
    // Ends the thread; events still queued are dropped. From inside a
    // callback the thread ends once the callback returns.
    void stop();
    // Any thread: the source has new events.
    void wake();
    // Returns once every event queued before the call has been handled.
    void waitIdle();

private:
    void run(unsigned generation);
    // Guards the thread's state below; taken last (after the engine's
    // lock), let go while a callback runs.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    Mixer::Events* source_ = nullptr;
    std::function<void(const SyncEvent&)> fired_;
    std::deque<SyncEvent> due_;
    std::uint64_t handled_ = 0; // events taken from the source and handled
    bool woken_ = false;
    unsigned generation_ = 0; // a thread runs while its generation is current
    bool running_ = false;
    std::thread thread_;
};

} // namespace kolvarin::audio
