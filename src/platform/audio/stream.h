#pragma once

// A stream as the library's callers see it: what its handle names. It owns
// the producer that decodes ahead and the channel the render plays, and
// keeps the callers' view of the channel: what the render last published,
// or what the callers asked since and the render has not applied yet.
//
// Thread: the view and the lists are used under the engine's lock; the
// producer's calls are its own (audio/producer.h). The channel is the
// render's once added to the mixer: only commands reach it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/channel.h"
#include "audio/producer.h"

namespace kolvarin::audio {

class Stream {
public:
    Stream(std::unique_ptr<PcmSource> source, ProducerOptions options, DWORD flags, std::string name)
        : producer(std::move(source), std::move(options)),
          channel(producer, flags),
          flags_(flags),
          name_(std::move(name))
    {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    Producer producer;
    Channel channel;

    DWORD handle() const { return channel.handle; }
    DWORD flags() const { return flags_; }
    const PcmFormat& format() const { return producer.format(); }
    const std::string& name() const { return name_; }

    // The view: each value is the published one once the render has applied
    // the last command that set it, else what that command set.
    ChannelState state() const { return current(stateSeq_) ? published(channel.published.state) : state_; }
    bool ended() const { return current(stateSeq_) ? channel.published.ended.load() : ended_; }
    std::int64_t position() const { return current(positionSeq_) ? channel.published.position.load() : position_; }
    float attribute(DWORD a) const { return current(attribSeq_[a]) ? channel.published.attrib[a].load() : attrib_[a]; }
    bool sliding(DWORD a) const { return current(attribSeq_[a]) ? channel.published.sliding[a].load() : sliding_[a]; }
    bool needsOutput() const
    {
        bool slides = false;
        for (DWORD a = 1; a < 4; ++a)
            slides = slides || sliding(a);
        return (state() == ChannelState::Playing && !ended()) || slides;
    }

    // What a command about to be queued sets, with its sequence number.
    std::uint32_t setState(ChannelState state, bool ended)
    {
        state_ = state;
        ended_ = ended;
        return stateSeq_ = ++seq_;
    }
    std::uint32_t setPosition(std::int64_t position)
    {
        position_ = position;
        ended_ = false;
        // A seek starts the channel's end afresh, as a state change would.
        state_ = state();
        stateSeq_ = positionSeq_ = ++seq_;
        return seq_;
    }
    std::uint32_t setAttribute(DWORD a, float value, bool sliding)
    {
        attrib_[a] = value;
        sliding_[a] = sliding;
        return attribSeq_[a] = ++seq_;
    }
    // A command that changes nothing the view shows.
    std::uint32_t other() { return ++seq_; }
    // The generation of the next seek.
    std::uint32_t nextGeneration() { return ++generation_; }

    // The syncs and effects the callers set, and the effects' settings.
    std::vector<HSYNC> syncs;
    std::map<HFX, BASS_DX8_PARAMEQ> fx;
    // Storage for tags handed out by BASS_ChannelGetTags.
    std::array<std::string, 6> tagCopies;

private:
    bool current(std::uint32_t seq) const
    {
        return static_cast<std::int32_t>(channel.published.applied.load(std::memory_order_acquire) - seq) >= 0;
    }
    static ChannelState published(const std::atomic<int>& state) { return static_cast<ChannelState>(state.load()); }

    DWORD flags_;
    std::string name_;
    std::uint32_t seq_ = 0;
    std::uint32_t generation_ = 0;
    std::uint32_t stateSeq_ = 0, positionSeq_ = 0;
    std::array<std::uint32_t, 4> attribSeq_{};
    ChannelState state_ = ChannelState::Stopped;
    bool ended_ = false;
    std::int64_t position_ = 0;
    std::array<float, 4> attrib_{0, 0, 1, 0};
    std::array<bool, 4> sliding_{};
};

} // namespace kolvarin::audio
