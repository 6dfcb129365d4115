#pragma once

// A playing stream: its source, state, attributes with slides, effects,
// syncs and the history the FFT data is taken from. Every member is used
// under the engine lock.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/bass.h"
#include "audio/pcm_source.h"
#include "audio/peaking_eq.h"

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
    Channel(std::unique_ptr<PcmSource> source, DWORD flags, std::string name);

    DWORD handle = 0;
    PcmSource& source() { return *source_; }
    const PcmFormat& format() const { return format_; }
    DWORD flags() const { return flags_; }
    void setFlags(DWORD flags) { flags_ = flags; }
    const std::string& name() const { return name_; }
    // Speaker pair 0..3 from the creation flags.
    int speakerPair() const;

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
    void sortFx();
    std::vector<SyncEntry> syncs;

    // Mixes frames output frames into out (outChannels interleaved) at
    // outRate; syncs that the output reached are appended to events, as far
    // as its capacity goes (the rest follow in a later call). Returns
    // the frames it played: fewer when it ended or stalled on the way.
    int render(float* out, int outChannels, int frames, int outRate, std::vector<SyncEvent>& events);
    // 1024 frames played, mono, after effects and before volume: the last
    // ones but `unheard` (what the device still holds is not heard yet).
    std::array<float, 1024> history(std::int64_t unheard = 0) const;
    // The frames kept behind the last one played: a device's whole buffer
    // (two periods of 16384 frames) with the 1024 heard before it.
    static constexpr std::size_t kHistory = 1024 + 2 * 16384;
    // The source frames the stage keeps behind the position at least, so a
    // take-back of a device's whole buffer finds them without seeking.
    static constexpr std::int64_t kKeepBehind = 2 * 16384;

    // Storage for tags handed out by BASS_ChannelGetTags.
    std::array<std::string, 6> tagCopies;

private:
    bool fill(std::int64_t upTo);
    void refilter();
    void consumed(std::int64_t from, std::int64_t to);
    void fireSyncs(std::vector<SyncEvent>& events, bool atEnd, int offset);

    std::unique_ptr<PcmSource> source_;
    PcmFormat format_;
    DWORD flags_;
    std::string name_;
    // Source frames after effects, downmixed to stereo: [stageStart_, stageStart_ + stage_.size() / 2).
    std::vector<float> stage_;
    // The same frames as the source gave them, before the effects.
    std::vector<float> raw_;
    std::int64_t stageStart_ = 0;
    std::vector<float> scratch_;
    bool sourceEnded_ = false;
    bool ended_ = false;
    // Syncs reached when the events had no room: reported at the next call.
    bool syncsOwed_ = false;
    bool refilterDue_ = false;
    std::int64_t position_ = 0; // next source frame to play
    double phase_ = 0;
    std::vector<float> history_ = std::vector<float>(kHistory);
    std::size_t historyPos_ = 0;
};

} // namespace kolvarin::audio
