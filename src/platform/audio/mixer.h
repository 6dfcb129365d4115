#pragma once

// The render: mixes every channel into the output's buffer. It runs on the
// output's thread (libpulse's loop, SDL's audio thread) or, on the offline
// clock, on the caller's; it takes no lock, allocates nothing, makes no
// system call and never waits (but for the producers on the offline
// clock). Commands reach it through a queue drained at the start of each
// call; positions, levels and the FFT history leave it through atomics
// (Channel::published), and the syncs it reaches through a queue to the
// sync thread.
//
// Who may apply commands: the render, or a caller that holds the mixer
// (hold()) while no render is expected (the device let go or lost, the
// offline clock): a render call that finds it held plays silence rather
// than wait.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "audio/channel.h"
#include "audio/command.h"
#include "audio/spsc_queue.h"

namespace kolvarin::audio {

class Output;

// How long the render calls took: a count per power of two of microseconds
// (bucket k: below 2^k µs) and the longest; read from any thread.
struct RenderTimes {
    static constexpr std::size_t kBuckets = 24;
    std::array<std::atomic<std::uint64_t>, kBuckets> counts{};
    std::atomic<std::int64_t> longestUs{0};
};

class Mixer {
public:
    static constexpr std::size_t kMaxChannels = 1024;
    using Commands = SpscQueue<Command, 4096>;
    using Events = SpscQueue<SyncEvent, 1024>;

    // Set while no render runs (BASS_Init): the output's layout and whether
    // it is the offline clock; output answers its latency.
    void configure(Output* output, int rate, int channels);
    // Forgets every channel and command; while no render runs.
    void reset();

    // Render thread: the commands queued so far, then frames frames of
    // layout channels into out. Silence when the layout is not the mixer's
    // or a caller holds it. True when it reached syncs (the caller wakes the
    // sync thread once out of its real-time call).
    bool render(float* out, int frames, int layout);
    // The offline clock's render: waits for a caller that holds the mixer.
    bool renderWaiting(float* out, int frames, int layout);

    // A caller's exclusive hold of the mixer (a render meanwhile plays
    // silence); waits for a render call under way.
    void hold();
    void release() { busy_.clear(std::memory_order_release); }
    // With the mixer held: the queued commands, now.
    void drain();
    // Commands are pushed by one caller at a time (the engine's lock).
    Commands commands;
    Events events;
    // Commands applied so far (as Commands::popped, after the change).
    std::uint64_t applied() const { return applied_.load(std::memory_order_acquire); }

    // Any thread: the output's volume now, on the output's clock.
    float volumeNow() const { return volumeNow_.load(std::memory_order_relaxed); }
    // Any thread: whether a channel needed the output (played or slid) when
    // the last render call began, and when that was.
    std::chrono::steady_clock::time_point lastNeeded() const;
    // Any thread: of the frames channel c has played, how many the listener
    // has not heard yet (what the device holds, less what it has played of
    // the last render call since it began), in the channel's own frames.
    std::int64_t unheardFrames(const Channel& c) const;
    // The render calls' durations since BASS_Init (for the benchmarks).
    const RenderTimes& times() const { return times_; }

private:
    // With the mixer held.
    bool renderHeld(float* out, int frames, int layout);
    void apply(const Command& command);
    void applyState(Channel& c, const Command& command);
    void takeBack(std::int64_t dropped);
    void renderFrom(Channel& c, float* out, int from, int frames);
    void applyVolume(float* out, int frames, int layout);
    void remove(Channel* c);

    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    Output* output_ = nullptr;
    int rate_ = 44100;
    int channels_ = 2;
    bool offline_ = true;
    std::array<Channel*, kMaxChannels> all_{};
    std::size_t count_ = 0;
    // Output frames rendered since BASS_Init, less those taken back.
    std::int64_t outFrames_ = 0;
    float volume_ = 1;
    Slide volumeSlide_;
    SyncEvents reached_;
    // The channels a channel's end started in the render call under way.
    std::array<const Channel*, kMaxChannels> chained_{};
    std::size_t chainedCount_ = 0;
    std::atomic<std::uint64_t> applied_{0};
    std::atomic<float> volumeNow_{1};
    std::atomic<std::chrono::steady_clock::rep> lastRender_{0};
    std::atomic<std::chrono::steady_clock::rep> lastNeeded_{0};
    std::atomic<int> lastFrames_{0};
    std::atomic<int> outRate_{44100};
    RenderTimes times_;
};

// How long after a render call of frames frames starts a sync reached offset
// frames into it is due. The listener hears that frame latencyMs plus its
// offset later, and what the sync's callback starts is mixed no sooner than
// the next call: the sync fires as early as keeps it within one call of being
// heard, and never before it was mixed, so the callback's answer is heard
// within one call of the sync's position.
std::chrono::microseconds syncDelay(int offset, int frames, int rate, int latencyMs);

} // namespace kolvarin::audio
