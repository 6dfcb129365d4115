#pragma once

// A playing stream: its source, state, attributes with slides, effects,
// syncs and the history the FFT data is taken from. Three sides: what the
// render alone uses (it mixes, seeks and reads the source), what it shows
// the callers (Shown, atomics it publishes), and what the callers asked and
// the render has not applied yet (Asked, under the engine lock), so that a
// caller reads back at once what it set.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/bass.h"
#include "audio/pcm_source.h"
#include "audio/peaking_eq.h"
#include "audio/spsc_queue.h"

namespace kolvarin::audio {

struct SyncEvent {
    SYNCPROC* proc;
    HSYNC sync;
    DWORD channel;
    void* user;
    int offset = 0; // output frames into the render call that reached it
    std::chrono::steady_clock::time_point due{}; // when the output plays it
};

struct Slide {
    bool active = false;
    float from = 0, to = 0;
    std::int64_t total = 0, done = 0; // output frames
    float at(std::int64_t step) const { return from + (to - from) * static_cast<float>(step) / total; }
};

struct SyncEntry {
    HSYNC handle;
    DWORD type;
    std::int64_t frame; // position syncs
    SYNCPROC* proc;
    void* user;
    bool armed; // fires when reached; an end sync is armed again by a seek
};

struct FxEntry {
    HFX handle;
    int priority;
    PeakingEq eq;
};

enum class ChannelState { Stopped, Playing, Paused };

class Channel {
public:
    // The most syncs and effects a channel has: the render's lists of them
    // are allocated once, so that it never allocates.
    static constexpr std::size_t kMostSyncs = 64;
    static constexpr std::size_t kMostFx = 32;

    Channel(std::unique_ptr<PcmSource> source, DWORD flags, std::string name);

    // Any thread, set before the channel is added.
    DWORD handle = 0;
    PcmSource& source() { return *source_; }
    const PcmFormat& format() const { return format_; }
    DWORD flags() const { return flags_; }
    void setFlags(DWORD flags) { flags_ = flags; }
    const std::string& name() const { return name_; }
    // Speaker pair 0..3 from the creation flags.
    int speakerPair() const;

    // What follows up to Shown is the render's (Engine::render, or a caller
    // while no render can run: Engine::renderIdle).
    ChannelState state = ChannelState::Stopped;
    // The channel whose end starts this stopped one; 0 none (BASS_ChannelPlayAfter).
    DWORD after = 0;
    bool ended() const { return ended_; }
    // Playing, or an attribute slides (slides advance with the output's frames).
    bool needsOutput() const;
    std::int64_t position() const { return position_; }
    std::int64_t length() const; // frames, -1 unknown
    // The frame it ends at (bass::kPosEnd); -1: the source's end. Moved
    // on before it is reached, the channel plays on into the frames after.
    std::int64_t endFrame = -1;
    bool seek(std::int64_t frame);
    // Where on the output's frame count the channel began to play from its
    // position (a start or a seek), and the output frame after the last one
    // it played: a take-back (Engine::takeBack) steps back no further.
    std::int64_t playingSince = 0;
    std::int64_t playedUpTo = 0;
    // Steps back over the last outFrames output frames it played, so they
    // are mixed again: the position (from the frames kept behind it, else by
    // seeking the source), the slides and the FFT history. Syncs that fired
    // over them stay fired.
    void rewind(std::int64_t outFrames, int outRate);
    // The effects changed: before it plays on, the render passes the frames
    // read ahead of the position through them again, from the source's own
    // frames kept behind, so the change is heard from the position on. Its
    // own short work (a few thousand frames), not its callers'.
    void effectsChanged() { refilterDue_ = true; }

    // Attributes (kAttribFreq 0 = own rate).
    std::array<float, 5> attrib{0, 0, 1, 0, 1};
    std::array<Slide, 5> slides{};
    void advanceSlides(std::int64_t frames);
    // The gain from a source frame on (BASS_ChannelSetGainAt); frame -1 none.
    struct GainFrom {
        std::int64_t frame = -1;
        float value = 1;
    } gainFrom;
    // The gain at the position, apart from a slide.
    float gainAt(std::int64_t frame) const
    {
        return gainFrom.frame >= 0 && frame >= gainFrom.frame ? gainFrom.value : attrib[bass::kAttribGain];
    }

    std::vector<FxEntry> fx;
    // Among those of a higher or the same priority, after them.
    void addFx(const FxEntry& entry);
    std::vector<SyncEntry> syncs;

    // Mixes frames output frames into out (outChannels interleaved) at
    // outRate; syncs that the output reached are appended to events, as far
    // as its capacity goes (the rest follow in a later call). Returns
    // the frames it played: fewer when it ended or stalled on the way.
    int render(float* out, int outChannels, int frames, int outRate, std::vector<SyncEvent>& events);
    // Any thread: 1024 frames played, mono, after effects and before
    // volume: the last ones but `unheard` (what the device still holds is
    // not heard yet). Read while the render writes, it may hold frames of
    // two calls, which a picture of the sound does not show.
    std::array<float, 1024> history(std::int64_t unheard = 0) const;
    // The frames kept behind the last one played: a device's whole buffer
    // (two periods of 16384 frames) with the 1024 heard before it.
    static constexpr std::size_t kHistory = 1024 + 2 * 16384;
    // The source frames the stage keeps behind the position at least, so a
    // take-back of a device's whole buffer finds them without seeking.
    static constexpr std::int64_t kKeepBehind = 2 * 16384;
    // The most frames one read from the source gives.
    static constexpr std::int64_t kReadChunk = 4096;
    // The stage's frames, after which its rings wrap round: what it keeps
    // behind and ample room for what a render chunk reads ahead, even at the
    // fastest rate.
    static constexpr std::int64_t kStageFrames = 2 * kKeepBehind + 2 * kReadChunk;

    // The render: makes what it shows the callers its own state.
    void publish();

    // What the render shows the callers: any thread.
    struct Shown {
        std::atomic<ChannelState> state{ChannelState::Stopped};
        std::atomic<bool> ended{false};
        std::atomic<std::int64_t> position{0};
        // The attributes now, the gain as at the position.
        std::array<std::atomic<float>, 5> attrib{0, 0, 1, 0, 1};
        std::atomic<unsigned> sliding{0}; // a bit per attribute
        // How many of the commands sent for it the render has applied.
        std::atomic<std::uint64_t> applied{0};
    } shown;
    // The one-time syncs that fired, for the callers to forget them.
    SpscQueue<HSYNC, kMostSyncs> spentSyncs;

    // What the callers asked (under the engine lock); a value asked counts
    // until the render has applied the command that carries it.
    struct Asked {
        std::uint64_t sent = 0; // commands sent for it
        ChannelState state = ChannelState::Stopped;
        std::uint64_t stateAt = 0;
        std::uint64_t endedAt = 0; // a play or a seek: not ended
        std::int64_t position = 0;
        std::uint64_t positionAt = 0;
        std::array<float, 5> attrib{0, 0, 1, 0, 1};
        std::array<bool, 5> sliding{};
        std::array<std::uint64_t, 5> attribAt{};
        // The syncs and effects it has, and each effect's settings.
        std::vector<SyncEntry> syncs;
        std::vector<FxEntry> fx;
    } asked;
    // Under the engine lock: what the callers see.
    ChannelState stateNow() const;
    bool endedNow() const;
    std::int64_t positionNow() const;
    float attribNow(DWORD attrib) const;
    bool slidingNow(DWORD attrib) const;
    bool needsOutputNow() const;

    // Storage for tags handed out by BASS_ChannelGetTags.
    std::array<std::string, 6> tagCopies;

private:
    bool fill(std::int64_t upTo);
    // After an effect change: what was read ahead goes through the effects
    // again, as far as it is played, a render call's worth at a time.
    void refilter();
    void refilterUpTo(std::int64_t upTo);
    void consumed(std::int64_t from, std::int64_t to);
    void fireSyncs(std::vector<SyncEvent>& events, bool atEnd, int offset);
    // Effects' output, count frames from `from`, into the stage, downmixed.
    void toStage(const float* in, std::int64_t from, std::int64_t count);
    // The frame's place in the stage's rings.
    static std::size_t slot(std::int64_t frame) { return static_cast<std::size_t>(frame % kStageFrames); }
    // Calls f(slot, done, n) for each of the one or two runs of the rings
    // holding the count frames from `from`, done of them before that run.
    template <typename F>
    static void forRuns(std::int64_t from, std::int64_t count, F&& f)
    {
        for (std::int64_t done = 0; done < count;) {
            const std::size_t at = slot(from + done);
            const std::int64_t n = std::min(count - done, kStageFrames - static_cast<std::int64_t>(at));
            f(at, done, n);
            done += n;
        }
    }

    std::unique_ptr<PcmSource> source_;
    PcmFormat format_;
    DWORD flags_;
    std::string name_;
    // Source frames [stageStart_, stageEnd_) after effects, downmixed to
    // stereo, in a ring: dropping what is behind moves nothing.
    std::vector<float> stage_;
    // The same frames as the source gave them, before the effects.
    std::vector<float> raw_;
    std::int64_t stageStart_ = 0;
    std::int64_t stageEnd_ = 0;
    std::vector<float> scratch_;
    bool sourceEnded_ = false;
    bool ended_ = false;
    // Syncs reached when the events had no room: reported at the next call.
    bool syncsOwed_ = false;
    bool refilterDue_ = false;
    // The next stage frame to pass through the changed effects (-1: none);
    // frames before refilterFrom_ only settle them, keeping what was heard.
    std::int64_t refilterAt_ = -1;
    std::int64_t refilterFrom_ = 0;
    std::int64_t position_ = 0; // next source frame to play
    double phase_ = 0;
    std::unique_ptr<std::atomic<float>[]> history_ = std::make_unique<std::atomic<float>[]>(kHistory);
    std::size_t historyPos_ = 0;
    std::atomic<std::size_t> shownHistoryPos_{0};
};

} // namespace kolvarin::audio
