#pragma once

// The process-wide state behind the BASS_ calls: configuration, the output,
// the streams, the mixer (the render's side) and the sync thread.
//
// Locks: deviceMutex guards the output's setting, suspending, resuming and
// closing; mutex guards the streams and the callers' side of everything
// else, and is taken after deviceMutex, after an output's own lock, and
// before the sync dispatcher's. The render takes neither: the callers reach
// it through the mixer's command queue (post), and what it publishes is read
// without a lock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/bass.h"
#include "audio/handle_table.h"
#include "audio/mixer.h"
#include "audio/output.h"
#include "audio/stream.h"
#include "audio/sync_dispatcher.h"

namespace kolvarin::audio {

struct Config {
    std::atomic<int> bufferMs{500};
    std::atomic<int> updatePeriodMs{100};
    std::atomic<int> netTimeoutMs{5000};
    std::atomic<int> netPrebufPercent{75};
    std::atomic<int> updateThreads{1};
};

// How long the device stays open after the last channel stopped needing it:
// longer than any step between two tracks, so a track change never waits
// for it.
inline constexpr std::chrono::milliseconds kIdleGrace{1000};

class Engine {
public:
    static Engine& get();
    Config config;

    std::mutex deviceMutex;
    std::mutex mutex;
    bool initialised = false;
    bool initialising = false; // BASS_Init is opening the output
    std::unique_ptr<Output> output;
    int outRate = 44100;
    int outChannels = 2;
    HandleTable<Stream> streams{HandleKind::Channel};
    std::map<HFX, DWORD> fxOwners;
    DWORD nextFx = 1;
    DWORD nextSync = 1;
    SyncDispatcher syncs;
    Mixer mixer;
    // The output's volume as the callers last set it (BASS_SetVolume), and
    // whether it slides there.
    float volume = 1;
    bool volumeSlides = false;

    // Under mutex: queues a command for the render; applied at once while
    // no render is expected (no device, the device let go or lost, the
    // offline clock), so a caller always finds its change in the view.
    void post(const Command& command);
    // Under mutex: the stream of a handle, or null with kErrorHandle (or
    // kErrorInit) recorded.
    std::shared_ptr<Stream> stream(DWORD handle);
    // Registers a new stream; 0 with an error when the output lacks its speaker pair.
    HSTREAM add(std::shared_ptr<Stream> stream);
    // Under mutex: takes a stream out; it is kept until the render has let
    // go of its channel (at once while no render is expected). Returns the
    // streams taken out before that the render has let go of, for the
    // caller to free outside the lock.
    std::vector<std::shared_ptr<Stream>> remove(const std::shared_ptr<Stream>& stream);
    // Under mutex: whether a channel plays (not only pauses or slides).
    bool playing() const;
    // Under deviceMutex, not mutex, with an output: runs body under mutex as
    // a change the output makes heard at once (Output::change). With flush
    // the output first drops what it holds unheard and every channel steps
    // back over it (a take-back queued before body's commands), so it is
    // mixed again from the changed state. body's result.
    template <typename F>
    bool changeHeard(bool flush, F body)
    {
        bool result = false;
        output->change(flush, [&](std::int64_t dropped) {
            std::lock_guard lock(mutex);
            if (dropped > 0) {
                Command back;
                back.type = CommandType::TakeBack;
                back.frame = dropped;
                post(back);
            }
            result = body();
            return playing();
        });
        return result;
    }

    // Under deviceMutex, not mutex: the device runs from now on, at least
    // until the keeper finds no channel needing it for kIdleGrace. False
    // when a suspended device cannot be taken back.
    bool wakeOutput();
    // The keeper lets the device go while no channel needs it. Started once
    // a device output is set, stopped (joined) before it goes; neither under
    // deviceMutex.
    void startKeeper();
    void stopKeeper();
    // Under deviceMutex and mutex, no render running: the output is closed
    // or let go; what is queued is applied and the streams taken out are
    // freed (by the caller, outside the locks: returned).
    std::vector<std::shared_ptr<Stream>> settle();

private:
    // Under mutex: whether no render call is expected now.
    bool direct() const;
    // Under mutex: the streams taken out whose channels the render has let go of.
    std::vector<std::shared_ptr<Stream>> collect();
    void keep();
    void suspendIfIdle();

    struct Retired {
        std::shared_ptr<Stream> stream;
        std::uint64_t command; // the Remove command's number
    };
    std::vector<Retired> retired_;
    std::thread keeper_;
    std::mutex keeperMutex_; // after deviceMutex
    std::condition_variable keeperWake_;
    bool keeperStop_ = false; // guarded by keeperMutex_
    bool suspended_ = false; // guarded by keeperMutex_
};

// The calling thread's last error; setting the code clears its text.
void setError(int code);
void setErrorText(std::string text);
int lastErrorCode();
const std::string& lastErrorDescription();
template <typename T>
T fail(int code, T result)
{
    setError(code);
    return result;
}
template <typename T>
T succeed(T result)
{
    setError(bass::kOk);
    return result;
}

} // namespace kolvarin::audio
