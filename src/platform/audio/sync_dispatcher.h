#pragma once

// The thread that calls sync callbacks, so that they never run inside the
// output callback or under the engine lock. The render hands events over
// through a queue it alone writes, taking no lock and allocating nothing;
// it wakes the thread only when the thread sleeps with nothing queued, a
// system call a few times a track.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "audio/channel.h"
#include "audio/spsc_queue.h"

namespace kolvarin::audio {

class SyncDispatcher {
public:
    // Events handed over and not handled yet. A render call reaches each
    // sync at most once, and the thread takes events as they fall due: the
    // queue fills only behind a callback that does not return, and what the
    // render cannot hand over it keeps for its next call (Engine::render).
    static constexpr std::size_t kCapacity = 4096;

    SyncDispatcher() = default;
    ~SyncDispatcher()
    {
        stop();
        if (thread_.joinable())
            thread_.detach();
    }
    void start();
    // Ends the thread; events still queued are dropped. From inside a
    // callback the thread ends once the callback returns.
    void stop();
    // The render's only: queues the first of count events, in order, until
    // the queue is full; returns how many it took (all of them while the
    // thread is stopped, which drops them).
    std::size_t post(const SyncEvent* events, std::size_t count);
    // Returns once every event posted before the call has been handled.
    void waitIdle();

private:
    void run(unsigned generation);
    // Without mutex_: sleeps until woken, or until `until` when set.
    void sleep(std::uint32_t seen, const std::chrono::steady_clock::time_point* until);
    void wake();

    SpscQueue<SyncEvent, kCapacity> queue_;
    std::atomic<bool> running_{false};
    // Bumped by each wake; the thread sleeps on it.
    std::atomic<std::uint32_t> wakes_{0};
    // The thread sleeps with nothing queued: a post wakes it.
    std::atomic<bool> idle_{false};
    // Guards the thread's state below and the queue's reading side; taken
    // last (callers take it under the engine lock), let go while a callback
    // runs. The render never takes it.
    std::mutex mutex_;
    std::condition_variable drained_;
    bool busy_ = false;
    unsigned generation_ = 0; // a thread runs while its generation is current
    std::thread thread_;
};

} // namespace kolvarin::audio
