/*
 * Mixes every registered channel into one float buffer per render call and keeps the mixer's own
 * clock, outFrames_, in output frames. A call first takes busy_: render tries once, while
 * renderWaiting and hold wait for it. It then applies the queued commands through drain and apply
 * and rewinds channels by whatever the output dropped unheard. Next it renders each channel that
 * waits on no other, starting followers within the same call when their leader ends. Last it
 * applies the master volume and queues the reached syncs with their due times. Volume, timing and
 * position figures leave through atomics, so any thread can read them without the flag.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <thread>

#include "audio/output.h"

namespace kolvarin::audio {

using Clock = std::chrono::steady_clock;

// Gives the microseconds from the call's start until the synced frame is heard, less one call's
// length, floored at zero. With latency 50 ms, offset 441 and 1024 frames at 44100 Hz, that is
// 60000 − 23219 = 36781 µs.
std::chrono::microseconds syncDelay(int offset, int frames, int rate, int latencyMs)
{
    const std::int64_t heard = 1000LL * latencyMs + 1000000LL * offset / rate;
    const std::int64_t period = 1000000LL * frames / rate;
    return std::chrono::microseconds(std::max<std::int64_t>(0, heard - period));
}

void Mixer::configure(Output* output, int rate, int channels)
{
    output_ = output;
    rate_ = rate;
    channels_ = channels;
    // With no output the mixer runs as the offline clock, so syncs fall due at the call's start
    // and unheardFrames answers 0.
    offline_ = !output || output->offline();
    // Copied into an atomic because unheardFrames reads the rate from other threads.
    outRate_.store(rate, std::memory_order_relaxed);
}

void Mixer::reset()
{
    Command dropped;
    // Dropped commands still count as applied, so a caller waiting on applied() for its command's
    // sequence is not left waiting.
    while (commands.pop(dropped))
        applied_.fetch_add(1, std::memory_order_release);
    SyncEvent stale;
    while (events.pop(stale)) {
    }
    count_ = 0;
    outFrames_ = 0;
    volume_ = 1;
    volumeSlide_ = {};
    volumeNow_.store(1, std::memory_order_relaxed);
    lastFrames_.store(0, std::memory_order_relaxed);
    for (auto& count : times_.counts)
        count.store(0, std::memory_order_relaxed);
    times_.longestUs.store(0, std::memory_order_relaxed);
}

void Mixer::hold()
{
    // Spins with short sleeps while a render call finishes; render() itself never waits here but
    // plays silence instead.
    while (busy_.test_and_set(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void Mixer::drain()
{
    Command command;
    while (commands.pop(command)) {
        apply(command);
        // Counted only after apply and with release ordering, so a reader that sees the count also
        // sees the change.
        applied_.fetch_add(1, std::memory_order_release);
    }
}

Clock::time_point Mixer::lastNeeded() const
{
    return Clock::time_point(Clock::duration(lastNeeded_.load(std::memory_order_acquire)));
}

void Mixer::remove(Channel* c)
{
    const auto end = all_.begin() + static_cast<std::ptrdiff_t>(count_);
    const auto it = std::find(all_.begin(), end, c);
    if (it == end)
        return;
    // Shifts the later channels down, so the rest keep their render order.
    std::move(it + 1, end, it);
    --count_;
    // Only an end starts a follower: a freed channel takes its queue back.
    for (std::size_t i = 0; i < count_; ++i)
        if (all_[i]->after == c)
            all_[i]->after = nullptr;
}

void Mixer::applyState(Channel& c, const Command& command)
{
    c.state = command.state;
    c.after = nullptr;
    // Without restart, playingSince keeps its old value and takeBack may rewind the channel as far
    // back as that earlier start.
    if (command.restart)
        c.playingSince = outFrames_;
}

void Mixer::apply(const Command& command)
{
    Channel* c = command.channel;
    switch (command.type) {
    case CommandType::Add:
        // When the table is full the add is dropped silently.
        if (count_ < all_.size())
            all_[count_++] = c;
        break;
    case CommandType::Remove: remove(c); return; // nothing is published to a channel that goes
    case CommandType::Seek:
        c->seek(command.frame, command.generation);
        c->playingSince = outFrames_;
        break;
    case CommandType::State: applyState(*c, command); break;
    case CommandType::After:
        c->after = command.other;
        // The channel it follows ended before this reached the render: the
        // join is now.
        if (c->after && (c->after->ended() || c->after->state == ChannelState::Stopped)) {
            c->after = nullptr;
            c->state = ChannelState::Playing;
            c->playingSince = outFrames_;
        }
        break;
    case CommandType::Attribute:
        c->slides[command.attrib].active = false;
        c->attrib[command.attrib] = command.value;
        break;
    case CommandType::Slide: {
        // A frequency at or below zero stands for the channel's own rate, so the slide starts from
        // that rate rather than from zero.
        const float from = command.attrib == bass::kAttribFreq && c->attrib[command.attrib] <= 0
                               ? static_cast<float>(c->format().rate)
                               : c->attrib[command.attrib];
        c->slides[command.attrib] = {true, from, command.value, command.frame, 0};
        break;
    }
    case CommandType::AddFx: c->addFx(command.handle, command.priority); break;
    case CommandType::RemoveFx: c->removeFx(command.handle); break;
    case CommandType::SetFx:
        if (FxEntry* fx = c->findFx(command.handle)) {
            fx->eq.configure(command.eq, c->format().rate, c->format().channels);
            c->refilter();
        }
        break;
    case CommandType::AddSync: c->addSync(command.sync); break;
    case CommandType::RemoveSync: c->removeSync(command.handle); break;
    case CommandType::TakeBack: takeBack(command.frame); return;
    case CommandType::Volume:
        volume_ = command.value;
        if (command.frame > 0)
            volumeSlide_ = {true, volumeNow_.load(std::memory_order_relaxed), command.value, command.frame, 0};
        else
            volumeSlide_.active = false;
        volumeNow_.store(volumeSlide_.active ? volumeSlide_.from : volume_, std::memory_order_relaxed);
        return;
    }
    // A channel command ends by publishing its sequence so callers can see it took effect; Remove,
    // TakeBack and Volume returned earlier.
    if (c)
        c->publish(command.seq);
}

void Mixer::takeBack(std::int64_t dropped)
{
    if (dropped <= 0)
        return;
    // These are the output frames actually heard: outFrames_ 10000 with 3000 dropped gives 7000.
    const std::int64_t heard = std::max<std::int64_t>(0, outFrames_ - dropped);
    for (std::size_t i = 0; i < count_; ++i) {
        Channel& c = *all_[i];
        if (c.state == ChannelState::Stopped || c.ended())
            continue;
        // Nothing before the channel's last start is rewound. With heard 7000, playingSince 8000
        // and playedUpTo 9500, the channel goes back 1500 frames.
        const std::int64_t from = std::max(heard, c.playingSince);
        if (c.playedUpTo <= from)
            continue;
        c.rewind(c.playedUpTo - from, rate_);
        c.playedUpTo = from;
        c.publish(c.published.applied.load(std::memory_order_relaxed));
    }
    if (volumeSlide_.active)
        volumeSlide_.done = std::max<std::int64_t>(0, volumeSlide_.done - (outFrames_ - heard));
    outFrames_ = heard;
}

bool Mixer::render(float* out, int frames, int layout)
{
    // Zeroed before the flag test, so a held mixer or a wrong layout still yields silence.
    std::fill(out, out + static_cast<std::size_t>(frames) * layout, 0.0f);
    if (busy_.test_and_set(std::memory_order_acquire))
        return false;
    const bool reached = renderHeld(out, frames, layout);
    release();
    return reached;
}

bool Mixer::renderWaiting(float* out, int frames, int layout)
{
    std::fill(out, out + static_cast<std::size_t>(frames) * layout, 0.0f);
    hold();
    const bool reached = renderHeld(out, frames, layout);
    release();
    return reached;
}

bool Mixer::renderHeld(float* out, int frames, int layout)
{
    const Clock::time_point start = Clock::now();
    drain();
    if (output_)
        takeBack(output_->takeDropped());
    // Checked only after draining, so commands are still applied in a call that plays silence.
    if (layout != channels_)
        return false;
    reached_.clear();
    chainedCount_ = 0;
    const std::size_t count = count_;
    for (std::size_t i = 0; i < count; ++i) {
        Channel& c = *all_[i];
        if (c.after)
            continue; // waits for the channel it follows
        // A channel started by a leader's end earlier in this call has already been rendered from
        // that point on.
        if (std::find(chained_.begin(), chained_.begin() + static_cast<std::ptrdiff_t>(chainedCount_), &c) ==
            chained_.begin() + static_cast<std::ptrdiff_t>(chainedCount_))
            renderFrom(c, out, 0, frames);
    }
    bool needed = volumeSlide_.active;
    for (std::size_t i = 0; i < count; ++i) {
        Channel& c = *all_[i];
        // Followers still waiting keep their slides moving in step with the output.
        if (c.after)
            c.advanceSlides(frames);
        needed = needed || c.needsOutput();
        c.publish(c.published.applied.load(std::memory_order_relaxed));
    }
    applyVolume(out, frames, layout);
    outFrames_ += frames;
    // lastNeeded_ is left unchanged by calls in which no channel needed output and no sync was
    // reached.
    if (needed || !reached_.empty())
        lastNeeded_.store(start.time_since_epoch().count(), std::memory_order_release);
    lastFrames_.store(frames, std::memory_order_relaxed);
    lastRender_.store(start.time_since_epoch().count(), std::memory_order_release);
    const int latency = output_ ? output_->latencyMs() : 0;
    for (std::size_t i = 0; i < reached_.size(); ++i) {
        SyncEvent& e = reached_[i];
        // On the offline clock nothing plays in real time, so syncs are due at the call's start.
        e.due = offline_ ? start : start + syncDelay(e.offset, frames, rate_, latency);
        events.push(e);
    }
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    std::size_t bucket = 0;
    // Bucket k counts durations below 2^k µs and the last bucket takes the rest: 5 µs lands in
    // bucket 3, 0 µs in bucket 0.
    while (bucket + 1 < RenderTimes::kBuckets && (std::int64_t{1} << bucket) <= us)
        ++bucket;
    times_.counts[bucket].fetch_add(1, std::memory_order_relaxed);
    if (us > times_.longestUs.load(std::memory_order_relaxed))
        times_.longestUs.store(us, std::memory_order_relaxed);
    return !reached_.empty();
}

void Mixer::renderFrom(Channel& c, float* out, int from, int frames)
{
    // Only an end inside this call starts followers; a channel that had already ended does not
    // start them again.
    const bool endedBefore = c.ended();
    const std::size_t firstEvent = reached_.size();
    const int played =
        c.render(out + static_cast<std::size_t>(from) * channels_, channels_, frames - from, rate_, reached_, offline_);
    if (played > 0)
        c.playedUpTo = outFrames_ + from + played;
    for (std::size_t i = firstEvent; i < reached_.size(); ++i)
        reached_[i].offset += from;
    if (endedBefore || !c.ended())
        return;
    const int end = from + played;
    for (std::size_t i = 0; i < count_; ++i) {
        Channel& next = *all_[i];
        if (next.after != &c || next.state != ChannelState::Stopped)
            continue;
        next.after = nullptr;
        next.state = ChannelState::Playing;
        next.playingSince = outFrames_ + end;
        // The follower's slides skip the frames of this call that come before its start.
        next.advanceSlides(end);
        if (chainedCount_ < chained_.size())
            chained_[chainedCount_++] = &next;
        // The recursion lets a whole chain of followers start within one call.
        renderFrom(next, out, end, frames);
    }
}

void Mixer::applyVolume(float* out, int frames, int layout)
{
    // An output that owns the volume gets its samples unscaled, but volumeNow_ is still tracked.
    const bool owned = output_ && output_->ownsVolume();
    if (!volumeSlide_.active) {
        if (!owned && volume_ != 1)
            for (float* o = out; o != out + static_cast<std::size_t>(frames) * layout; ++o)
                *o *= volume_;
        volumeNow_.store(volume_, std::memory_order_relaxed);
        return;
    }
    for (int i = 0; i < frames && !owned; ++i) {
        // Frame i takes the slide's value one frame past its position, capped at the end. With
        // total 100, done 95 and 10 frames, frames 0–4 take 96–100 and the rest take 100.
        const float v = volumeSlide_.at(std::min(volumeSlide_.total, volumeSlide_.done + i + 1));
        for (int k = 0; k < layout; ++k)
            out[static_cast<std::size_t>(i) * layout + k] *= v;
    }
    volumeSlide_.done = std::min(volumeSlide_.total, volumeSlide_.done + frames);
    if (volumeSlide_.done >= volumeSlide_.total)
        volumeSlide_.active = false;
    volumeNow_.store(volumeSlide_.active ? volumeSlide_.at(volumeSlide_.done) : volume_, std::memory_order_relaxed);
}

std::int64_t Mixer::unheardFrames(const Channel& c) const
{
    const int rate = outRate_.load(std::memory_order_relaxed);
    if (offline_ || !output_ || rate <= 0)
        return 0;
    const int frames = lastFrames_.load(std::memory_order_relaxed);
    const Clock::time_point last(Clock::duration(lastRender_.load(std::memory_order_acquire)));
    const double played = std::chrono::duration<double>(Clock::now() - last).count() * rate;
    // Counts the output frames the device still holds: its latency plus the part of the last call
    // not yet played. At 48000 Hz with 40 ms latency and a 960-frame call begun 10 ms ago, that is
    // 1920 + 960 − 480 = 2400.
    const double held = static_cast<double>(output_->latencyMs()) * rate / 1000 + frames -
                        std::clamp(played, 0.0, static_cast<double>(frames));
    const float freq = c.published.attrib[bass::kAttribFreq].load(std::memory_order_relaxed);
    const double own = freq > 0 ? freq : c.format().rate;
    // Scaled into the channel's own frames: 2400 output frames at a channel rate of 44100 Hz gives
    // 2205.
    return static_cast<std::int64_t>(held * own / rate);
}

} // namespace kolvarin::audio
