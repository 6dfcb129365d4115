#include "audio/engine.h"

#include <algorithm>
#include <thread>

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

Engine& Engine::get()
{
    static Engine engine;
    return engine;
}

bool Engine::direct() const { return !output || output->offline() || output->suspended(); }

void Engine::post(const Command& command)
{
    const bool now = direct();
    // A full queue waits for the render, which drains it within a period.
    while (!mixer.commands.push(command)) {
        if (now) {
            mixer.hold();
            mixer.drain();
            mixer.release();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (now) {
        mixer.hold();
        mixer.drain();
        mixer.release();
    }
}

std::vector<std::shared_ptr<Stream>> Engine::collect()
{
    std::vector<std::shared_ptr<Stream>> done;
    const std::uint64_t applied = mixer.applied();
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (it->command <= applied) {
            done.push_back(std::move(it->stream));
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
    return done;
}

std::shared_ptr<Stream> Engine::stream(DWORD handle)
{
    if (!initialised)
        return fail(bass::kErrorInit, nullptr);
    std::shared_ptr<Stream> s = streams.find(handle);
    if (!s)
        setError(bass::kErrorHandle);
    return s;
}

HSTREAM Engine::add(std::shared_ptr<Stream> stream)
{
    if (!initialised)
        return fail(bass::kErrorInit, 0u);
    if (pairFirstChannel(stream->channel.speakerPair(), outChannels) < 0)
        return fail(bass::kErrorSpeaker, 0u);
    const HSTREAM handle = streams.add(stream);
    if (!handle)
        return fail(bass::kErrorMemory, 0u);
    stream->channel.handle = handle;
    Command command;
    command.type = CommandType::Add;
    command.channel = &stream->channel;
    command.seq = stream->other();
    post(command);
    return succeed(handle);
}

std::vector<std::shared_ptr<Stream>> Engine::remove(const std::shared_ptr<Stream>& stream)
{
    streams.remove(stream->handle());
    for (const auto& [fx, params] : stream->fx)
        fxOwners.erase(fx);
    Command command;
    command.type = CommandType::Remove;
    command.channel = &stream->channel;
    post(command);
    retired_.push_back({stream, mixer.commands.pushed()});
    return collect();
}

std::vector<std::shared_ptr<Stream>> Engine::settle()
{
    mixer.hold();
    mixer.drain();
    mixer.release();
    return collect();
}

bool Engine::playing() const
{
    bool any = false;
    streams.each([&](const Stream& s) { any = any || (s.state() == ChannelState::Playing && !s.ended()); });
    return any;
}

bool Engine::wakeOutput()
{
    if (!output || !output->suspended())
        return true;
    int error = bass::kOk;
    if (!output->resume(error))
        return false;
    {
        std::lock_guard lock(keeperMutex_);
        suspended_ = false;
    }
    keeperWake_.notify_all();
    return true;
}

void Engine::startKeeper()
{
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
// grace after the last need would end.
void Engine::keep()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(keeperMutex_);
    Clock::time_point since = Clock::now();
    while (!keeperStop_) {
        if (suspended_) {
            keeperWake_.wait(lock, [this] { return keeperStop_ || !suspended_; });
            since = Clock::now();
            continue;
        }
        const Clock::time_point due = std::max(mixer.lastNeeded(), since) + kIdleGrace;
        if (Clock::now() < due) {
            keeperWake_.wait_until(lock, due);
            continue;
        }
        lock.unlock();
        suspendIfIdle();
        lock.lock();
        since = Clock::now();
    }
}

void Engine::suspendIfIdle()
{
    std::vector<std::shared_ptr<Stream>> freed;
    std::lock_guard device(deviceMutex);
    {
        std::lock_guard lock(mutex);
        bool needed = false;
        streams.each([&](const Stream& s) { needed = needed || s.needsOutput(); });
        if (!initialised || !output || output->suspended() || needed ||
            std::chrono::steady_clock::now() - mixer.lastNeeded() < kIdleGrace)
            return; // looked at again a grace later
    }
    const std::int64_t dropped = output->suspend();
    {
        // A paused channel's last frames, held by a corked stream, play at the resume.
        std::lock_guard lock(mutex);
        Command back;
        back.type = CommandType::TakeBack;
        back.frame = dropped;
        post(back);
        freed = settle();
    }
    std::lock_guard lock(keeperMutex_);
    suspended_ = true;
}

int lastErrorCode() { return lastError; }
const std::string& lastErrorDescription() { return lastErrorText; }

} // namespace kolvarin::audio
