#pragma once

// A stream as the render plays it: its state, position, attributes with
// slides, effects and syncs, the frames read ahead of its position and the
// history the FFT data is taken from.
//
// Thread: every member is the render's (audio/mixer.h), or a caller's that
// holds the mixer while no render runs. What other threads read of it is
// published through atomics: `published` and history().

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "audio/bass.h"
#include "audio/peaking_eq.h"
#include "audio/producer.h"

namespace kolvarin::audio {

struct SyncEvent {
    SYNCPROC* proc = nullptr;
    HSYNC sync = 0;
    DWORD channel = 0;
    void* user = nullptr;
    bool oneTime = false;
    int offset = 0; // output frames into the render call that reached it
    std::chrono::steady_clock::time_point due{}; // when the output plays it
};

// The syncs one render call reached, without allocating.
class SyncEvents {
public:
    void clear() { count_ = 0; }
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    SyncEvent& operator[](std::size_t i) { return items_[i]; }
    // Beyond the capacity an event is lost; no render call reaches that many.
    void push(const SyncEvent& e)
    {
        if (count_ < items_.size())
            items_[count_++] = e;
    }

private:
    std::array<SyncEvent, 256> items_{};
    std::size_t count_ = 0;
};

struct Slide {
    bool active = false;
    float from = 0, to = 0;
    std::int64_t total = 0, done = 0; // output frames
    float at(std::int64_t step) const { return from + (to - from) * static_cast<float>(step) / total; }
};

struct SyncEntry {
    HSYNC handle = 0;
    DWORD type = 0;
    std::int64_t frame = 0; // position syncs
    SYNCPROC* proc = nullptr;
    void* user = nullptr;
    bool armed = false;
};

struct FxEntry {
    HFX handle = 0;
    int priority = 0;
    PeakingEq eq;
};

enum class ChannelState : int { Stopped, Playing, Paused };

// What the render last made of a channel, for the other threads.
struct Published {
    // The sequence number of the last command applied to the channel.
    std::atomic<std::uint32_t> applied{0};
    std::atomic<int> state{static_cast<int>(ChannelState::Stopped)};
    std::atomic<bool> ended{false};
    std::atomic<std::int64_t> position{0};
    std::array<std::atomic<float>, 4> attrib{};
    std::array<std::atomic<bool>, 4> sliding{};
    std::atomic<bool> rebuffering{false};
};

class Channel {
public:
    static constexpr std::size_t kMaxFx = 32;
    static constexpr std::size_t kMaxSyncs = 64;

    // The producer outlives the channel's use by the render (the engine's Stream owns both).
    Channel(Producer& producer, DWORD flags);
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    DWORD handle = 0;
    const PcmFormat& format() const { return format_; }
    // Speaker pair 0..3 from the creation flags.
    int speakerPair() const;

    ChannelState state = ChannelState::Stopped;
    // The channel whose end starts this stopped one (BASS_ChannelPlayAfter).
    const Channel* after = nullptr;
    bool ended() const { return ended_; }
    // Playing, or an attribute slides (slides advance with the output's frames).
    bool needsOutput() const;
    std::int64_t position() const { return position_; }
    // Plays from frame on, taking the producer's blocks of generation (the
    // producer was asked to seek there); position syncs are armed again.
    void seek(std::int64_t frame, std::uint32_t generation);
    // Where on the output's frame count the channel began to play from its
    // position (a start or a seek), and the output frame after the last one
    // it played: a take-back (Mixer::takeBack) steps back no further.
    std::int64_t playingSince = 0;
    std::int64_t playedUpTo = 0;
    // Steps back over the last outFrames output frames it played, so they
    // are mixed again: the position (within the frames kept behind it), the
    // slides and the FFT history. Syncs that fired over them stay fired.
    void rewind(std::int64_t outFrames, int outRate);
    // The effects changed: the frames read ahead of the position are passed
    // through them again, from the source's own frames kept behind, so the
    // change is heard from the position on.
    void refilter();

    // Attributes (kAttribFreq 0 = own rate).
    std::array<float, 4> attrib{0, 0, 1, 0};
    std::array<Slide, 4> slides{};
    void advanceSlides(std::int64_t frames);

    // Effects by falling priority, and syncs; false when full or absent.
    bool addFx(HFX fx, int priority);
    bool removeFx(HFX fx);
    FxEntry* findFx(HFX fx);
    bool addSync(const SyncEntry& sync);
    bool removeSync(HSYNC sync);

    // Mixes frames output frames into out (outChannels interleaved) at
    // outRate; syncs that the output reached are appended to events. Returns
    // the frames it played: fewer when it ended or ran dry on the way. With
    // waitForProducer (the offline clock) a dry ring is waited for.
    int render(float* out, int outChannels, int frames, int outRate, SyncEvents& events, bool waitForProducer);
    // Stores what the other threads read.
    void publish(std::uint32_t applied);
    Published published;

    // Any thread: 1024 frames played, mono, after effects and before
    // volume: the last ones but `unheard` (what the device still holds is
    // not heard yet).
    std::array<float, 1024> history(std::int64_t unheard = 0) const;
    // The frames kept behind the last one played: a device's whole buffer
    // (two periods of 16384 frames) with the 1024 heard before it.
    static constexpr std::size_t kHistory = 1024 + 2 * 16384;
    // The source frames the stage keeps behind the position at least, so a
    // take-back of a device's whole buffer finds them.
    static constexpr std::int64_t kKeepBehind = 2 * 16384;

private:
    bool fill(std::int64_t upTo, bool wait);
    bool refilling() const;
    std::int64_t stageEnd() const { return stageStart_ + static_cast<std::int64_t>(stage_.size() / 2); }
    void consumed(std::int64_t from, std::int64_t to);
    void fireSyncs(SyncEvents& events, bool atEnd, int offset);
    void sortFx();

    Producer& producer_;
    SampleRing& ring_;
    PcmFormat format_;
    DWORD flags_;
    std::uint32_t generation_ = 0;
    int blockOffset_ = 0; // frames taken of the ring's oldest block
    // Source frames after effects, downmixed to stereo: [stageStart_,
    // stageEnd()). Its capacity is taken at construction and never grows.
    std::vector<float> stage_;
    // The same frames as the source gave them, before the effects.
    std::vector<float> raw_;
    std::int64_t stageStart_ = 0;
    std::vector<float> scratch_;
    bool sourceEnded_ = false;
    bool ended_ = false;
    bool rebuffering_ = false;
    std::int64_t position_ = 0; // next source frame to play
    double phase_ = 0;
    std::array<FxEntry, kMaxFx> fx_{};
    std::size_t fxCount_ = 0;
    std::array<SyncEntry, kMaxSyncs> syncs_{};
    std::size_t syncCount_ = 0;
    std::vector<std::atomic<float>> history_ = std::vector<std::atomic<float>>(kHistory);
    std::atomic<std::size_t> historyPos_{0};
};

} // namespace kolvarin::audio
