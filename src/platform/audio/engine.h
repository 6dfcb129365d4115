#pragma once

// The process-wide state behind the BASS_ calls: configuration, the output,
// the channels and the sync thread. One mutex guards it; the output's render
// call takes the same mutex, so a call never sees a half-mixed channel.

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
#include "audio/channel.h"
#include "audio/handle_table.h"
#include "audio/output.h"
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

    // Guards the output's setting, suspending, resuming and closing, so that
    // output may be read under it alone; taken before mutex.
    std::mutex deviceMutex;
    // Guards what follows (output is set under deviceMutex too). Taken before
    // the sync dispatcher's lock; the output's render call takes it, so the
    // output never closes under it.
    std::mutex mutex;
    bool initialised = false;
    bool initialising = false; // BASS_Init is opening the output
    std::unique_ptr<Output> output;
    int outRate = 44100;
    int outChannels = 2;
    HandleTable<Channel> channels{HandleKind::Channel};
    std::map<HFX, DWORD> fxOwners;
    DWORD nextFx = 1;
    DWORD nextSync = 1;
    SyncDispatcher syncs;
    // The volume of everything the output plays, and its slide in output
    // frames (BASS_SetVolume).
    float volume = 1;
    Slide volumeSlide;
    // Output frames rendered since BASS_Init, less those taken back.
    std::int64_t outFrames = 0;

    // Mixes every playing channel into frames frames of `layout` output
    // channels; silence when not initialised or the layout is not the engine's.
    void render(float* out, int frames, int layout);
    // Under mutex: of the frames channel c has played, how many the listener
    // has not heard yet (what the device holds, less what it has played of
    // the last render call since it began), in the channel's own frames.
    std::int64_t unheardFrames(const Channel& c) const;
    // Under mutex: the channel of a handle, or null with kErrorHandle (or
    // kErrorInit) recorded.
    std::shared_ptr<Channel> channel(DWORD handle);
    // Registers a new stream; 0 with an error when the output lacks its speaker pair.
    HSTREAM add(std::shared_ptr<Channel> channel);
    // Under mutex: whether a channel plays (not only pauses or slides).
    bool playing() const;
    // Under mutex: the output dropped its last `dropped` frames unheard;
    // every channel steps back over what it played of them, so the next
    // render call mixes them again.
    void takeBack(std::int64_t dropped);
    // Under deviceMutex, not mutex, with an output: runs body under mutex as
    // a change the output makes heard at once (Output::change). With flush
    // the output first drops what it holds unheard and every channel steps
    // back over it (takeBack), so it is mixed again from the changed state.
    // body's result.
    template <typename F>
    bool changeHeard(bool flush, F body)
    {
        bool result = false;
        output->change(flush, [&](std::int64_t dropped) {
            std::lock_guard lock(mutex);
            takeBack(dropped);
            result = body();
            return playing();
        });
        return result;
    }
    // Under mutex: the volume now, on the output's clock.
    float volumeNow() const { return volumeSlide.active ? volumeSlide.at(volumeSlide.done) : volume; }

    // Under deviceMutex, not mutex: the device runs from now on, at least
    // until the keeper finds no channel needing it for kIdleGrace. A
    // suspended device that cannot be taken back is lost (Output::lost),
    // and the keeper takes it back once it can.
    void wakeOutput();
    // The keeper lets the device go while no channel needs it, and takes a
    // lost one back. Started once a device output is set, stopped (joined)
    // before it goes; neither under deviceMutex.
    void startKeeper();
    void stopKeeper();
    // The output lost its device (its lost notice): wakes the keeper. Any
    // thread, under no lock of the engine's; waits for nothing.
    void outputLost();

private:
    // Mixes channel c into frames [from, frames) of out, then, when it ended
    // there, the channels that follow it from the frame after its last.
    void renderFrom(Channel& c, float* out, int from, int frames);
    void keep();
    void suspendIfIdle();
    // Lets a lost device go, each channel stepping back over what it held
    // unheard, and opens it again, playing on from there; false while it
    // cannot be opened.
    bool takeBackOutput();
    // Applies the volume and advances its slide, where the output does not.
    void applyVolume(float* out, int frames, int layout);

    // The events of the render call under way, after those the sync thread
    // had no room for; never grown past what a full queue holds.
    std::vector<SyncEvent> events_ = [] {
        std::vector<SyncEvent> events;
        events.reserve(SyncDispatcher::kCapacity);
        return events;
    }();
    // The channels a channel's end started in the render call under way.
    std::vector<const Channel*> chained_;
    // The last render call (guarded by mutex).
    std::chrono::steady_clock::time_point lastRender_{};
    int lastFrames_ = 0;
    // When a channel last needed the output, in steady-clock ticks.
    std::atomic<std::chrono::steady_clock::rep> lastNeeded_{0};
    std::thread keeper_;
    std::mutex keeperMutex_; // after deviceMutex
    std::condition_variable keeperWake_;
    bool keeperStop_ = false; // guarded by keeperMutex_
    bool suspended_ = false; // guarded by keeperMutex_
    bool lost_ = false; // guarded by keeperMutex_
};

// How long after a render call of frames frames starts a sync reached offset
// frames into it is due. The listener hears that frame latencyMs plus its
// offset later, and what the sync's callback starts is mixed no sooner than
// the next call: the sync fires as early as keeps it within one call of being
// heard, and never before it was mixed, so the callback's answer is heard
// within one call of the sync's position.
std::chrono::microseconds syncDelay(int offset, int frames, int rate, int latencyMs);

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
