#include "audio/sync_dispatcher.h"

namespace kolvarin::audio {

void SyncDispatcher::start(Mixer::Events& source, std::function<void(const SyncEvent&)> fired)
{
    std::lock_guard lock(mutex_);
    if (running_)
        return;
    if (thread_.joinable())
        thread_.detach(); // a stopped thread that is still inside its last callback
    running_ = true;
    source_ = &source;
    fired_ = std::move(fired);
    due_.clear();
    handled_ = source.pushed();
    SyncEvent stale;
    while (source.pop(stale)) {
    }
    const unsigned generation = ++generation_;
    thread_ = std::thread([this, generation] { run(generation); });
}

void SyncDispatcher::stop()
{
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        running_ = false;
        ++generation_;
        due_.clear();
        if (thread_.get_id() != std::this_thread::get_id())
            thread = std::move(thread_);
    }
    wake_.notify_all();
    idle_.notify_all();
    if (thread.joinable())
        thread.join();
}

void SyncDispatcher::wake()
{
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_one();
}

void SyncDispatcher::waitIdle()
{
    std::unique_lock lock(mutex_);
    if (!running_ || thread_.get_id() == std::this_thread::get_id())
        return;
    const std::uint64_t target = source_->pushed();
    woken_ = true;
    wake_.notify_one();
    idle_.wait(lock, [&] { return handled_ >= target || !running_; });
}

void SyncDispatcher::run(unsigned generation)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (generation != generation_)
            return;
        SyncEvent event;
        while (source_->pop(event))
            due_.push_back(event);
        if (due_.empty()) {
            idle_.notify_all();
            wake_.wait(lock, [&] { return generation != generation_ || woken_; });
            woken_ = false;
            continue;
        }
        const auto due = due_.front().due;
        if (wake_.wait_until(lock, due, [&] { return generation != generation_ || woken_; })) {
            woken_ = false;
            continue; // newer events, or the end: looked at again
        }
        event = due_.front();
        due_.pop_front();
        lock.unlock();
        if (fired_)
            fired_(event);
        if (event.proc)
            event.proc(event.sync, event.channel, 0, event.user);
        lock.lock();
        ++handled_;
        idle_.notify_all();
    }
}

} // namespace kolvarin::audio
