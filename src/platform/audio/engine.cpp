/*
 * Mixes every added channel into the output device's buffer in render, and carries API calls to it
 * as commands. Callers send commands through a queue that render drains at its start; when no
 * render runs (no device, offline, or rendering stopped), send applies them on the caller's thread
 * instead. Removed channels come back through a second queue so their owners are destroyed outside
 * render, and sync events are posted with the time they will be heard. A keeper thread suspends
 * the device after an idle grace and takes back a lost one.
 */
#include "audio/engine.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "audio/speakers.h"

namespace kolvarin::audio {
namespace {
// Each thread keeps its own last error code and text, read back by lastErrorCode and
// lastErrorDescription.
thread_local int lastError = bass::kOk;
thread_local std::string lastErrorText;
} // namespace

void setError(int code)
{
    lastError = code;
    // A new code drops any older text, so setErrorText has to follow setError.
    lastErrorText.clear();
}

void setErrorText(std::string text) { lastErrorText = std::move(text); }

std::chrono::microseconds syncDelay(int offset, int frames, int rate, int latencyMs)
{
    // The event is heard after the device latency plus its offset into the buffer, less one buffer
    // period. Example: latency 20 ms, offset 480, frames 960 and rate 48000 give 30000 − 20000 =
    // 10000 µs. A negative result becomes 0.
    const std::int64_t heard = 1000LL * latencyMs + 1000000LL * offset / rate;
    const std::int64_t period = 1000000LL * frames / rate;
    return std::chrono::microseconds(std::max<std::int64_t>(0, heard - period));
}

Engine& Engine::get()
{
    static Engine engine;
    return engine;
}

void Engine::render(float* out, int frames, int layout)
{
    const auto start = std::chrono::steady_clock::now();
    // The buffer is cleared first, so with no device, or one whose channel count differs from
    // layout, render returns silence.
    std::fill(out, out + static_cast<std::size_t>(frames) * layout, 0.0f);
    Output* const device = mixOutput_.load(std::memory_order_acquire);
    if (!device || layout != device->channels())
        return;
    applyCommands();
    // Events the sync thread had no room for last time go first.
    const std::size_t kept = events_.size();
    // This lists channels started inside this call by the end of the one they follow. The loop
    // below reaches them with after already cleared, and this list keeps them from being rendered
    // twice.
    chained_.clear();
    for (std::size_t slot = 0; slot < mixedEnd_; ++slot) {
        Channel* c = mixed_[slot];
        if (!c || c->after != 0)
            continue; // none, or waits for the channel it follows
        if (std::find(chained_.begin(), chained_.end(), c) == chained_.end())
            renderFrom(*c, out, 0, frames);
    }
    bool needed = volumeSlide_.active;
    for (std::size_t slot = 0; slot < mixedEnd_; ++slot) {
        Channel* c = mixed_[slot];
        if (!c)
            continue;
        if (c->after != 0)
            c->advanceSlides(frames);
        needed = needed || c->needsOutput();
        c->publish();
    }
    applyVolume(out, frames, layout);
    shownVolume_.store(mixedVolumeNow(), std::memory_order_relaxed);
    outFrames_ += frames;
    // The keeper suspends the device once lastNeeded_ is older than its grace, so a channel
    // needing output or a new event keeps it awake.
    if (needed || events_.size() > kept)
        lastNeeded_ = start.time_since_epoch().count();
    lastRender_ = start.time_since_epoch().count();
    lastFrames_ = frames;
    // Only events from this call get a due time; those kept from before already have theirs. An
    // offline device makes them due at once.
    for (auto e = events_.begin() + static_cast<std::ptrdiff_t>(kept); e != events_.end(); ++e)
        e->due = device->offline() ? start : start + syncDelay(e->offset, frames, device->rate(), device->latencyMs());
    const std::size_t posted = syncs.post(events_.data(), events_.size());
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(posted));
}

void Engine::renderFrom(Channel& c, float* out, int from, int frames)
{
    const int layout = mixOutput_.load(std::memory_order_relaxed)->channels();
    const int rate = mixOutput_.load(std::memory_order_relaxed)->rate();
    const bool endedBefore = c.ended();
    const std::size_t firstEvent = events_.size();
    // The channel writes from frame from onward, and the events it adds carry offsets from that
    // start, shifted below to the buffer's.
    const int played = c.render(out + static_cast<std::size_t>(from) * layout, layout, frames - from, rate, events_);
    if (played > 0)
        c.playedUpTo = outFrames_ + from + played;
    for (std::size_t i = firstEvent; i < events_.size(); ++i)
        events_[i].offset += from;
    if (endedBefore || !c.ended())
        return;
    const int end = from + played;
    // Each stopped channel that follows this one starts in the same buffer at the frame where this
    // one ended. Example: the first ends after 300 of 512 frames, so the follower first moves its
    // slides on by 300, then renders frames 300 to 511. The recursion lets a chain run on.
    for (std::size_t slot = 0; slot < mixedEnd_; ++slot) {
        Channel* next = mixed_[slot];
        if (!next || next->after != c.handle || next->state != ChannelState::Stopped)
            continue;
        next->after = 0;
        next->state = ChannelState::Playing;
        next->playingSince = outFrames_ + end;
        next->advanceSlides(end);
        chained_.push_back(next);
        renderFrom(*next, out, end, frames);
    }
}

void Engine::applyVolume(float* out, int frames, int layout)
{
    // An output that owns the volume applies it itself, so the samples are left alone, but a slide
    // still counts its frames so it ends on time.
    const bool owned = mixOutput_.load(std::memory_order_relaxed)->ownsVolume();
    if (!volumeSlide_.active) {
        if (!owned && volume_ != 1)
            for (float* o = out; o != out + static_cast<std::size_t>(frames) * layout; ++o)
                *o *= volume_;
        return;
    }
    for (int i = 0; i < frames && !owned; ++i) {
        // Frame i gets the slide's value one step past what is done, capped at the total. Example:
        // total 4, done 2 and frames 4 use at(3), at(4), at(4), at(4), and the slide ends.
        const float v = volumeSlide_.at(std::min(volumeSlide_.total, volumeSlide_.done + i + 1));
        for (int k = 0; k < layout; ++k)
            out[static_cast<std::size_t>(i) * layout + k] *= v;
    }
    volumeSlide_.done = std::min(volumeSlide_.total, volumeSlide_.done + frames);
    if (volumeSlide_.done >= volumeSlide_.total)
        volumeSlide_.active = false;
}

void Engine::applyCommands()
{
    Command command;
    // A command is popped only once applied. A Remove that finds the retired queue full stops the
    // drain, and it and every later command wait, in order, for the next call.
    while (commands_.front(command) && apply(command))
        commands_.pop(command);
}

bool Engine::apply(const Command& command)
{
    switch (command.type) {
    case CommandType::Add: {
        Channel& c = *command.channel;
        // The slot is the handle's low 16 bits, so the handle has to be set before the Add is
        // sent.
        const std::size_t slot = c.handle & 0xFFFF;
        mixed_[slot] = &c;
        mixedEnd_ = std::max(mixedEnd_, slot + 1);
        break;
    }
    case CommandType::Remove: {
        const std::size_t slot = command.channel->handle & 0xFFFF;
        // The slot is cleared only while it still holds this channel. The pointer goes back
        // through retired_, and when that queue is full, false leaves the command queued.
        if (mixed_[slot] == command.channel) {
            if (!retired_.push(command.channel))
                return false;
            mixed_[slot] = nullptr;
        }
        while (mixedEnd_ > 0 && !mixed_[mixedEnd_ - 1])
            --mixedEnd_;
        return true; // nothing of it is shown any more
    }
    case CommandType::TakeBack: stepBack(command.frame); return true;
    case CommandType::Volume:
        if (command.frame > 0)
            volumeSlide_ = {true, mixedVolumeNow(), command.value, command.frame, 0};
        else
            volumeSlide_.active = false;
        volume_ = command.value;
        shownVolume_.store(mixedVolumeNow(), std::memory_order_relaxed);
        volumeApplied_.store(command.seq, std::memory_order_release);
        return true;
    default: applyToChannel(*command.channel, command); break;
    }
    command.channel->publish();
    command.channel->shown.applied.store(command.seq, std::memory_order_release);
    return true;
}

void Engine::applyToChannel(Channel& c, const Command& command)
{
    const DWORD a = command.attrib;
    switch (command.type) {
    case CommandType::Play: {
        // A restart or an ended channel plays from frame 0. playingSince marks where it began in
        // output frames, and stepBack never rewinds past it.
        const bool starts = command.restart || c.ended() || c.state == ChannelState::Stopped;
        if (command.restart || c.ended())
            c.seek(0);
        if (starts)
            c.playingSince = outFrames_;
        c.state = ChannelState::Playing;
        c.after = 0;
        break;
    }
    case CommandType::Pause:
        if (c.state == ChannelState::Playing)
            c.state = ChannelState::Paused;
        break;
    case CommandType::Stop:
        c.state = ChannelState::Stopped;
        c.after = 0;
        break;
    case CommandType::After: c.after = command.handle; break;
    case CommandType::Seek:
        if (c.seek(command.frame))
            c.playingSince = outFrames_;
        break;
    case CommandType::End: c.endFrame = command.frame; break;
    case CommandType::Attribute:
        c.slides[a].active = false;
        c.attrib[a] = command.value;
        if (a == bass::kAttribGain)
            c.gainFrom = {};
        break;
    case CommandType::GainAt:
        // One reached already is the gain now.
        if (!c.slides[bass::kAttribGain].active)
            c.attrib[bass::kAttribGain] = c.gainAt(c.position());
        c.gainFrom = {command.frame, command.value};
        break;
    case CommandType::Slide: {
        // The start value is the source's rate when freq is 0 or less. For gain with no slide
        // running, it is the gain at the current position, so a scheduled gain already reached
        // counts. Otherwise it is the attribute's value.
        const float from = a == bass::kAttribFreq && c.attrib[a] <= 0      ? static_cast<float>(c.format().rate)
                           : a == bass::kAttribGain && !c.slides[a].active ? c.gainAt(c.position())
                                                                           : c.attrib[a];
        c.slides[a] = {true, from, command.value, command.frame, 0};
        if (a == bass::kAttribGain)
            c.gainFrom = {};
        break;
    }
    case CommandType::AddSync: {
        const DWORD kind = command.syncType & ~bass::kSyncOneTime;
        // The last field is true for end syncs and for syncs at or past the current position; a
        // sync behind the position starts false.
        c.syncs.push_back({command.handle, command.syncType, command.frame, command.proc, command.user,
                           kind == bass::kSyncEnd || command.frame >= c.position()});
        break;
    }
    case CommandType::RemoveSync:
        std::erase_if(c.syncs, [&](const SyncEntry& s) { return s.handle == command.handle; });
        break;
    case CommandType::AddFx: {
        FxEntry entry{command.handle, command.priority, {}};
        entry.eq.configure(command.eq, c.format().rate, c.format().channels);
        c.addFx(entry);
        break;
    }
    case CommandType::RemoveFx:
        std::erase_if(c.fx, [&](const FxEntry& f) { return f.handle == command.handle; });
        break;
    case CommandType::SetFx:
        for (FxEntry& f : c.fx)
            if (f.handle == command.handle)
                f.eq.configure(command.eq, c.format().rate, c.format().channels);
        c.effectsChanged();
        break;
    default: break;
    }
}

void Engine::stepBack(std::int64_t dropped)
{
    if (dropped <= 0)
        return;
    const int rate = mixOutput_.load(std::memory_order_relaxed)->rate();
    // Dropped frames were never heard, so output time goes back by them, but not below 0.
    const std::int64_t heard = std::max<std::int64_t>(0, outFrames_ - dropped);
    for (std::size_t slot = 0; slot < mixedEnd_; ++slot) {
        Channel* c = mixed_[slot];
        if (!c || c->state == ChannelState::Stopped || c->ended())
            continue;
        // Each channel goes back by what it played past that point, but not past where it started.
        // Example: outFrames_ 10000, dropped 3000, playingSince 8000 and playedUpTo 10000 rewind
        // 2000 frames.
        const std::int64_t from = std::max(heard, c->playingSince);
        if (c->playedUpTo <= from)
            continue;
        c->rewind(c->playedUpTo - from, rate);
        c->playedUpTo = from;
        c->publish();
    }
    if (volumeSlide_.active)
        volumeSlide_.done = std::max<std::int64_t>(0, volumeSlide_.done - (outFrames_ - heard));
    outFrames_ = heard;
}

void Engine::send(Command command)
{
    if (command.channel)
        command.seq = ++command.channel->asked.sent;
    // With no render running, the command is applied here, after any still queued, so the order is
    // kept.
    if (renderIdle()) {
        applyCommands();
        if (apply(command))
            return;
        // A channel to hand back found no room: the callers take those back first.
        handedBack_ = freeRetired();
        apply(command);
        return;
    }
    // The render drains the queue each call; one full waits for it.
    while (!commands_.push(command))
        settle();
}

void Engine::settle()
{
    if (renderIdle()) {
        applyCommands();
        return;
    }
    // When changing the output stops its rendering, the commands are applied inside the change's
    // callback, which returns whether a channel plays.
    if (output->changeStopsRender()) {
        output->change(false, [this](std::int64_t) {
            applyCommands();
            return playing();
        });
        return;
    }
    // The output renders by itself: within a period.
    while (!commands_.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool Engine::renderIdle() const
{
    const Output* const mixing = mixOutput_.load(std::memory_order_relaxed);
    return !mixing || mixing->offline() || stopped_;
}

void Engine::setRendering(bool rendering)
{
    stopped_ = !rendering;
    // When rendering stops, the queued commands are applied here, since no render will drain them.
    if (stopped_)
        applyCommands();
}

void Engine::startMixing(Output* device)
{
    // Stopping first drops the previous device's queue and slots. Counters and volume then start
    // afresh before the new device is published.
    stopMixing();
    outFrames_ = 0;
    volume_ = volumeAsked_ = 1;
    volumeSlide_.active = false;
    shownVolume_ = 1;
    stopped_ = false;
    lastFrames_ = 0;
    mixOutput_.store(device, std::memory_order_release);
}

void Engine::stopMixing()
{
    mixOutput_.store(nullptr, std::memory_order_release);
    Command dropped;
    while (commands_.pop(dropped)) {
    }
    Channel* let = nullptr;
    while (retired_.pop(let)) {
    }
    std::fill(mixed_.begin(), mixed_.begin() + static_cast<std::ptrdiff_t>(mixedEnd_), nullptr);
    mixedEnd_ = 0;
    events_.clear();
    // Destroyed by the caller, outside the lock (freeRetired).
    for (std::shared_ptr<Channel>& c : retiring_)
        handedBack_.push_back(std::move(c));
    retiring_.clear();
}

bool Engine::playing() const
{
    return channels.any([](const Channel& c) { return c.stateNow() == ChannelState::Playing && !c.endedNow(); });
}

void Engine::takeBack(std::int64_t dropped)
{
    if (dropped > 0)
        send({.type = CommandType::TakeBack, .frame = dropped});
}

void Engine::setVolume(float volume, std::int64_t frames)
{
    // During a slide, the asked volume stays at the current one, so volumeNow reports that until
    // render applies the command; an immediate change reports the target.
    volumeAsked_ = volumeNow();
    if (frames <= 0)
        volumeAsked_ = volume;
    send({.type = CommandType::Volume, .seq = ++volumeSent_, .value = volume, .frame = frames});
}

float Engine::volumeNow() const
{
    return volumeApplied_.load(std::memory_order_acquire) >= volumeSent_ ? shownVolume_.load(std::memory_order_relaxed)
                                                                         : volumeAsked_;
}

std::int64_t Engine::unheardFrames(const Channel& c) const
{
    if (!output || output->offline() || outRate <= 0)
        return 0;
    // The frames still held are the latency plus the last buffer, less the part of it the clock
    // says has played, scaled to the channel's rate. Example: 20 ms at 48000 is 960, plus 480
    // frames, less 240 played after 5 ms, gives 1200; at 44100 that is 1102.
    const auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastRender_.load()));
    const int frames = lastFrames_.load();
    const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - last).count() * outRate;
    const double held = static_cast<double>(output->latencyMs()) * outRate / 1000 + frames -
                        std::clamp(played, 0.0, static_cast<double>(frames));
    const float freq = c.attribNow(bass::kAttribFreq);
    const double rate = freq > 0 ? freq : c.format().rate;
    return static_cast<std::int64_t>(held * rate / outRate);
}

std::shared_ptr<Channel> Engine::channel(DWORD handle)
{
    if (!initialised)
        return fail(bass::kErrorInit, nullptr);
    std::shared_ptr<Channel> c = channels.find(handle);
    if (!c)
        setError(bass::kErrorHandle);
    return c;
}

HSTREAM Engine::add(std::shared_ptr<Channel> channel)
{
    if (!initialised)
        return fail(bass::kErrorInit, 0u);
    if (pairFirstChannel(channel->speakerPair(), outChannels) < 0)
        return fail(bass::kErrorSpeaker, 0u);
    const HSTREAM handle = channels.add(channel);
    if (!handle)
        return fail(bass::kErrorMemory, 0u);
    channel->handle = handle;
    send({.type = CommandType::Add, .channel = channel.get()});
    return succeed(handle);
}

void Engine::retire(std::shared_ptr<Channel> channel)
{
    Channel* const c = channel.get();
    // The owner is held until render hands the pointer back through retired_, so the channel is
    // not destroyed while render may still use it.
    retiring_.push_back(std::move(channel));
    send({.type = CommandType::Remove, .channel = c});
}

std::vector<std::shared_ptr<Channel>> Engine::freeRetired()
{
    std::vector<std::shared_ptr<Channel>> freed = std::move(handedBack_);
    handedBack_.clear();
    Channel* c = nullptr;
    while (retired_.pop(c)) {
        const auto it = std::find_if(retiring_.begin(), retiring_.end(), [&](const auto& r) { return r.get() == c; });
        if (it == retiring_.end())
            continue;
        freed.push_back(std::move(*it));
        retiring_.erase(it);
    }
    return freed;
}

void Engine::wakeOutput()
{
    // This is set first, so the keeper's idle grace starts over even when the device already runs.
    lastNeeded_ = std::chrono::steady_clock::now().time_since_epoch().count();
    if (!output || !output->suspended())
        return;
    // A lost device is the keeper's to take back, with what it held; a
    // failure here makes it lost.
    int error = bass::kOk;
    if (!output->lost()) {
        // Under mutex: no caller waits for a render that does not come.
        std::lock_guard lock(mutex);
        // Rendering is marked on before the resume, so commands sent once the device runs go
        // through the queue; a failed resume marks it off again.
        setRendering(true);
        setRendering(output->resume(error));
    }
    {
        std::lock_guard lock(keeperMutex_);
        suspended_ = false;
    }
    keeperWake_.notify_all();
}

void Engine::outputLost()
{
    {
        std::lock_guard lock(keeperMutex_);
        lost_ = true;
    }
    keeperWake_.notify_all();
}

void Engine::startKeeper()
{
    lastNeeded_ = std::chrono::steady_clock::now().time_since_epoch().count();
    {
        std::lock_guard lock(keeperMutex_);
        keeperStop_ = suspended_ = false;
    }
    keeper_ = std::thread([this] { keep(); });
}

void Engine::stopKeeper()
{
    if (!keeper_.joinable())
        return;
    {
        std::lock_guard lock(keeperMutex_);
        keeperStop_ = true;
    }
    keeperWake_.notify_all();
    keeper_.join();
}

// Sleeps while the device is suspended; while it runs, looks again when the
// grace after the last need would end. A lost device is taken back first,
// tried again after a wait that doubles up to kLastRetry.
void Engine::keep()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(keeperMutex_);
    std::chrono::milliseconds retry = kFirstRetry;
    while (!keeperStop_) {
        if (lost_) {
            // A loss found while this one is taken back is taken up afresh.
            lost_ = false;
            // The keeper lock is released around the take-back, which takes deviceMutex and mutex
            // and may block.
            lock.unlock();
            const bool back = takeBackOutput();
            lock.lock();
            if (back) {
                retry = kFirstRetry;
                continue;
            }
            lost_ = true;
            keeperWake_.wait_for(lock, retry, [this] { return keeperStop_; });
            retry = std::min(retry * 2, kLastRetry);
            continue;
        }
        if (suspended_) {
            keeperWake_.wait(lock, [this] { return keeperStop_ || !suspended_ || lost_; });
            continue;
        }
        const Clock::time_point due = Clock::time_point(Clock::duration(lastNeeded_.load())) + kIdleGrace;
        if (Clock::now() < due) {
            keeperWake_.wait_until(lock, due);
            continue;
        }
        lock.unlock();
        suspendIfIdle();
        lock.lock();
    }
}

void Engine::suspendIfIdle()
{
    std::lock_guard device(deviceMutex);
    {
        std::lock_guard lock(mutex);
        if (!initialised || !output || channels.any([](const Channel& c) { return c.needsOutputNow(); })) {
            // Looked at again a grace later.
            lastNeeded_ = std::chrono::steady_clock::now().time_since_epoch().count();
            return;
        }
    }
    const auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastNeeded_.load()));
    // lastNeeded_ is read again after mutex is released, since a render or wakeOutput may have
    // moved it in the meantime.
    if (std::chrono::steady_clock::now() - last < kIdleGrace)
        return;
    {
        // Under mutex: no caller waits for a render that does not come.
        std::lock_guard lock(mutex);
        const std::int64_t dropped = output->suspend();
        // Rendering is marked stopped before the take-back, so the TakeBack command is applied
        // here rather than queued for a render that will not come.
        setRendering(false);
        // A paused channel's last frames, held by a corked stream, play at the resume.
        takeBack(dropped);
    }
    std::lock_guard lock(keeperMutex_);
    suspended_ = true;
}

bool Engine::takeBackOutput()
{
    std::lock_guard device(deviceMutex);
    if (!output || !output->lost())
        return true;
    {
        // Under mutex: no caller waits for a render that does not come.
        std::lock_guard lock(mutex);
        const std::int64_t dropped = output->suspend();
        setRendering(false);
        takeBack(dropped);
        // Nothing of the last render call is held any more.
        lastFrames_ = 0;
        setRendering(true);
        int error = bass::kOk;
        // Returning false leaves rendering stopped and makes the keeper mark the loss again and
        // retry later.
        if (!output->resume(error)) {
            setRendering(false);
            return false;
        }
        lastNeeded_ = std::chrono::steady_clock::now().time_since_epoch().count();
        // The stream starts corked: it plays when a channel does.
        output->change(false, [this](std::int64_t) { return playing(); });
    }
    std::lock_guard keeper(keeperMutex_);
    suspended_ = false;
    return true;
}

int lastErrorCode() { return lastError; }
const std::string& lastErrorDescription() { return lastErrorText; }

} // namespace kolvarin::audio
