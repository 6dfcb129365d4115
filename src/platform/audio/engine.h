#pragma once

// The process-wide state behind the BASS_ calls: configuration, the output,
// the channels and the sync thread. The callers take one mutex among
// themselves; the output's render call takes none. What a caller changes
// reaches the render as a command (audio/command.h) through a queue the
// render drains at the start of each call; what the callers read of it the
// render publishes (Channel::Shown). While no render can run (the offline
// clock, whose puller holds the mutex; a device let go or lost) the caller
// applies its commands itself.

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
#include "audio/command.h"
#include "audio/handle_table.h"
#include "audio/output.h"
#include "audio/spsc_queue.h"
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
    // Orders the callers and guards what follows (output is set under
    // deviceMutex too); taken before the output's own lock (Output::change)
    // and the sync dispatcher's. The render never takes it.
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

    // The render call: the commands queued, then every playing channel
    // mixed into frames frames of `layout` output channels; silence without
    // an output or when the layout is not its.
    void render(float* out, int frames, int layout);

    // The callers' side, under mutex.
    //
    // Queues a command for the render (its sequence number set for its
    // channel), or applies it while no render can run.
    void send(Command command);
    // Of the frames channel c has played, how many the listener has not
    // heard yet (what the device holds, less what it has played of the last
    // render call since it began), in the channel's own frames.
    std::int64_t unheardFrames(const Channel& c) const;
    // The channel of a handle, or null with kErrorHandle (or kErrorInit)
    // recorded.
    std::shared_ptr<Channel> channel(DWORD handle);
    // Registers a new stream; 0 with an error when the output lacks its speaker pair.
    HSTREAM add(std::shared_ptr<Channel> channel);
    // Returns once the commands sent so far have been applied.
    void settle();
    // Takes a freed stream out of the mix; the render hands it back and it
    // is destroyed by a later call of freeRetired, never on the sound thread.
    void retire(std::shared_ptr<Channel> channel);
    // The streams the render has handed back, for the caller to destroy
    // outside the lock.
    std::vector<std::shared_ptr<Channel>> freeRetired();
    // Whether a channel plays (not only pauses or slides), as asked.
    bool playing() const;
    // The output dropped its last `dropped` frames unheard: every channel
    // steps back over what it played of them, so the next render call mixes
    // them again.
    void takeBack(std::int64_t dropped);
    // The output's volume and its slide over frames output frames
    // (BASS_SetVolume), and the volume now, on the output's clock.
    void setVolume(float volume, std::int64_t frames);
    float volumeNow() const;
    // Under deviceMutex, not mutex, with an output: runs body under mutex as
    // a change the output makes heard at once (Output::change). With flush
    // the output first drops what it holds unheard and every channel steps
    // back over it (takeBack), so it is mixed again from the changed state.
    // body's result.
    template <typename F>
    bool changeHeard(bool flush, F body)
    {
        bool result = false;
        std::lock_guard lock(mutex);
        output->change(flush, [&](std::int64_t dropped) {
            takeBack(dropped);
            result = body();
            return playing();
        });
        return result;
    }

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

    // BASS_Init, under mutex, before the output opens: the render mixes
    // for it from then on. BASS_Free, under mutex, once it has closed:
    // everything the render held is let go, the freed streams handed back
    // (freeRetired).
    void startMixing(Output* device);
    void stopMixing();

private:
    static constexpr std::size_t kCommands = 4096;
    static constexpr std::size_t kMostChannels = 0x10000; // a handle's slot

    // Under mutex: whether no render call can run or start until a caller
    // allows it (the offline clock, a device let go or lost).
    bool renderIdle() const;
    // Under mutex: no render call runs from now on (true) or one may.
    void setRendering(bool rendering);
    // The render's side (or a caller's while no render can run).
    void applyCommands();
    // false: not now (a channel to hand back finds no room).
    bool apply(const Command& command);
    void applyToChannel(Channel& c, const Command& command);
    // Mixes channel c into frames [from, frames) of out, then, when it ended
    // there, the channels that follow it from the frame after its last.
    void renderFrom(Channel& c, float* out, int from, int frames);
    void stepBack(std::int64_t dropped);
    // Applies the volume and advances its slide, where the output does not.
    void applyVolume(float* out, int frames, int layout);
    float mixedVolumeNow() const { return volumeSlide_.active ? volumeSlide_.at(volumeSlide_.done) : volume_; }
    void keep();
    void suspendIfIdle();
    // Lets a lost device go, each channel stepping back over what it held
    // unheard, and opens it again, playing on from there; false while it
    // cannot be opened.
    bool takeBackOutput();

    SpscQueue<Command, kCommands> commands_;
    // The render's side.
    std::atomic<Output*> mixOutput_{nullptr};
    std::vector<Channel*> mixed_ = std::vector<Channel*>(kMostChannels); // by the handle's slot
    std::size_t mixedEnd_ = 0; // past the last slot in use
    // Output frames rendered since BASS_Init, less those taken back.
    std::int64_t outFrames_ = 0;
    float volume_ = 1;
    Slide volumeSlide_;
    // The events of the render call under way, after those the sync thread
    // had no room for; never grown past what a full queue holds.
    std::vector<SyncEvent> events_ = [] {
        std::vector<SyncEvent> events;
        events.reserve(SyncDispatcher::kCapacity);
        return events;
    }();
    // The channels a channel's end started in the render call under way.
    std::vector<const Channel*> chained_ = [] {
        std::vector<const Channel*> chained;
        chained.reserve(kMostChannels);
        return chained;
    }();
    // Channels the render let go, handed back to the callers.
    SpscQueue<Channel*, kCommands> retired_;

    // What the render shows the callers.
    std::atomic<float> shownVolume_{1};
    std::atomic<std::uint64_t> volumeApplied_{0};
    // The last render call.
    std::atomic<std::chrono::steady_clock::rep> lastRender_{0};
    std::atomic<int> lastFrames_{0};
    // When a channel last needed the output, in steady-clock ticks.
    std::atomic<std::chrono::steady_clock::rep> lastNeeded_{0};

    // The callers' side, under mutex.
    bool stopped_ = false; // the device let go or lost: no render runs
    std::uint64_t volumeSent_ = 0;
    float volumeAsked_ = 1;
    // Freed streams the render may still hold.
    std::vector<std::shared_ptr<Channel>> retiring_;
    std::vector<std::shared_ptr<Channel>> handedBack_;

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
