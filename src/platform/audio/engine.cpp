#include "audio/engine.h"

#include <algorithm>
#include <cstring>

#include "audio/speakers.h"

namespace kolvarin::audio {
namespace {
thread_local int lastError = bass::kOk;
thread_local std::string lastErrorText;
} // namespace

void setError(int code)
{
    lastError = code;
    lastErrorText.clear();
}

void setErrorText(std::string text) { lastErrorText = std::move(text); }

std::chrono::microseconds syncDelay(int offset, int frames, int rate, int latencyMs)
{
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
    std::unique_lock lock(mutex);
    std::fill(out, out + static_cast<std::size_t>(frames) * layout, 0.0f);
    if (!initialised || layout != outChannels)
        return;
    // Events the sync thread had no room for last time go first.
    const std::size_t kept = events_.size();
    chained_.clear();
    channels.forEach([&](Channel& c) {
        if (c.after != 0)
            return; // waits for the channel it follows
        if (std::find(chained_.begin(), chained_.end(), &c) == chained_.end())
            renderFrom(c, out, 0, frames);
    });
    bool needed = volumeSlide.active;
    channels.forEach([&](Channel& c) {
        if (c.after != 0)
            c.advanceSlides(frames);
        needed = needed || c.needsOutput();
    });
    applyVolume(out, frames, layout);
    outFrames += frames;
    if (needed || events_.size() > kept)
        lastNeeded_ = start.time_since_epoch().count();
    lastRender_ = start;
    lastFrames_ = frames;
    for (auto e = events_.begin() + static_cast<std::ptrdiff_t>(kept); e != events_.end(); ++e)
        e->due = output->offline() ? start : start + syncDelay(e->offset, frames, outRate, output->latencyMs());
    const std::size_t posted = syncs.post(events_.data(), events_.size());
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(posted));
}

void Engine::renderFrom(Channel& c, float* out, int from, int frames)
{
    const bool endedBefore = c.ended();
    const std::size_t firstEvent = events_.size();
    const int played =
        c.render(out + static_cast<std::size_t>(from) * outChannels, outChannels, frames - from, outRate, events_);
    if (played > 0)
        c.playedUpTo = outFrames + from + played;
    for (std::size_t i = firstEvent; i < events_.size(); ++i)
        events_[i].offset += from;
    if (endedBefore || !c.ended())
        return;
    const int end = from + played;
    channels.forEach([&](Channel& next) {
        if (next.after != c.handle || next.state != ChannelState::Stopped)
            return;
        next.after = 0;
        next.state = ChannelState::Playing;
        next.playingSince = outFrames + end;
        next.advanceSlides(end);
        chained_.push_back(&next);
        renderFrom(next, out, end, frames);
    });
}

void Engine::applyVolume(float* out, int frames, int layout)
{
    const bool owned = output->ownsVolume();
    if (!volumeSlide.active) {
        if (!owned && volume != 1)
            for (float* o = out; o != out + static_cast<std::size_t>(frames) * layout; ++o)
                *o *= volume;
        return;
    }
    for (int i = 0; i < frames && !owned; ++i) {
        const float v = volumeSlide.at(std::min(volumeSlide.total, volumeSlide.done + i + 1));
        for (int k = 0; k < layout; ++k)
            out[static_cast<std::size_t>(i) * layout + k] *= v;
    }
    volumeSlide.done = std::min(volumeSlide.total, volumeSlide.done + frames);
    if (volumeSlide.done >= volumeSlide.total)
        volumeSlide.active = false;
}

bool Engine::playing() const
{
    return channels.any([](const Channel& c) { return c.state == ChannelState::Playing && !c.ended(); });
}

void Engine::takeBack(std::int64_t dropped)
{
    if (dropped <= 0)
        return;
    const std::int64_t heard = std::max<std::int64_t>(0, outFrames - dropped);
    channels.forEach([&](Channel& c) {
        if (c.state == ChannelState::Stopped || c.ended())
            return;
        const std::int64_t from = std::max(heard, c.playingSince);
        if (c.playedUpTo <= from)
            return;
        c.rewind(c.playedUpTo - from, outRate);
        c.playedUpTo = from;
    });
    if (volumeSlide.active)
        volumeSlide.done = std::max<std::int64_t>(0, volumeSlide.done - (outFrames - heard));
    outFrames = heard;
}

std::int64_t Engine::unheardFrames(const Channel& c) const
{
    if (!output || output->offline() || outRate <= 0)
        return 0;
    const double played =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - lastRender_).count() * outRate;
    const double held = static_cast<double>(output->latencyMs()) * outRate / 1000 + lastFrames_ -
                        std::clamp(played, 0.0, static_cast<double>(lastFrames_));
    const double rate = c.attrib[bass::kAttribFreq] > 0 ? c.attrib[bass::kAttribFreq] : c.format().rate;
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
    return succeed(handle);
}

void Engine::wakeOutput()
{
    lastNeeded_ = std::chrono::steady_clock::now().time_since_epoch().count();
    if (!output || !output->suspended())
        return;
    // A lost device is the keeper's to take back, with what it held; a
    // failure here makes it lost.
    int error = bass::kOk;
    if (!output->lost())
        output->resume(error);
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
        if (!initialised || !output || channels.any([](const Channel& c) { return c.needsOutput(); })) {
            // Looked at again a grace later.
            lastNeeded_ = std::chrono::steady_clock::now().time_since_epoch().count();
            return;
        }
    }
    const auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastNeeded_.load()));
    if (std::chrono::steady_clock::now() - last < kIdleGrace)
        return;
    const std::int64_t dropped = output->suspend();
    {
        // A paused channel's last frames, held by a corked stream, play at the resume.
        std::lock_guard lock(mutex);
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
    const std::int64_t dropped = output->suspend();
    {
        std::lock_guard lock(mutex);
        takeBack(dropped);
        // Nothing of the last render call is held any more.
        lastFrames_ = 0;
    }
    int error = bass::kOk;
    if (!output->resume(error))
        return false;
    lastNeeded_ = std::chrono::steady_clock::now().time_since_epoch().count();
    // The stream starts corked: it plays when a channel does.
    output->change(false, [this](std::int64_t) {
        std::lock_guard lock(mutex);
        return playing();
    });
    std::lock_guard lock(keeperMutex_);
    suspended_ = false;
    return true;
}

int lastErrorCode() { return lastError; }
const std::string& lastErrorDescription() { return lastErrorText; }

} // namespace kolvarin::audio
