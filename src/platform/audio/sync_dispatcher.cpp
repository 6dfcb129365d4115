/*
 * Runs sync callbacks on a thread of its own, fed through a single-producer queue. post pushes
 * events from the render and wakes the thread through a futex only when the thread has said it is
 * idle. run peeks at the front event, sleeps until it falls due or until woken, then pops it and
 * calls it with mutex_ let go and busy_ set, which waitIdle watches through drained_. start and
 * stop bump generation_, so a thread still inside a callback when stopped sees a stale generation
 * once it retakes the lock and returns.
 */
#include "audio/sync_dispatcher.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace kolvarin::audio {
namespace {

using Clock = std::chrono::steady_clock;

// futexWord hands the atomic's address to the kernel as a plain 32-bit word, which holds only when
// the atomic has the same size and needs no lock.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

std::uint32_t* futexWord(std::atomic<std::uint32_t>& word) { return reinterpret_cast<std::uint32_t*>(&word); }

} // namespace

void SyncDispatcher::start()
{
    std::lock_guard lock(mutex_);
    if (running_)
        return;
    // A joinable std::thread may not be assigned over, since that calls std::terminate. One is
    // left here when stop ran on the dispatcher thread itself and so could not join it.
    if (thread_.joinable())
        thread_.detach(); // a stopped thread that is still inside its last callback
    // Leftover events are popped on the reading side, which mutex_ guards, so the new thread
    // starts with an empty queue.
    SyncEvent dropped;
    while (queue_.pop(dropped)) {
    }
    running_ = true;
    // The old thread, if any, compares its generation with generation_ when it retakes the lock,
    // and returns because they no longer match.
    const unsigned generation = ++generation_;
    thread_ = std::thread([this, generation] { run(generation); });
}

// The thread is joined outside mutex_: run needs mutex_ to see the new generation, so joining
// under it would never end. The wake cuts a futex sleep short, and the notify lets waitIdle return
// through its !running_ test.
void SyncDispatcher::stop()
{
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        running_ = false;
        ++generation_;
        SyncEvent dropped;
        while (queue_.pop(dropped)) {
        }
        // A thread cannot join itself (std::thread::join throws), so from inside a callback
        // thread_ stays and start or the destructor detaches it.
        if (thread_.get_id() != std::this_thread::get_id())
            thread = std::move(thread_);
    }
    wake();
    drained_.notify_all();
    if (thread.joinable())
        thread.join();
}

// Events are pushed in order until the queue is full. For example, with count 10 and four free
// slots it returns 4, and the caller keeps the other six. While stopped it returns count, so the
// caller takes them all as handed over.
std::size_t SyncDispatcher::post(const SyncEvent* events, std::size_t count)
{
    if (count == 0 || !running_.load(std::memory_order_relaxed))
        return count;
    std::size_t posted = 0;
    while (posted < count && queue_.push(events[posted]))
        ++posted;
    // Pairs with the thread's fence between saying it is idle and looking
    // at the queue: either it sees these events or this sees it idle.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // A sleeping thread that is not idle waits only for a due time and re-reads the queue when it
    // wakes, so only an idle thread needs the system call.
    if (posted > 0 && idle_.load(std::memory_order_relaxed))
        wake();
    return posted;
}

// wakes_ is bumped before FUTEX_WAKE. A thread that read the older value and has not reached
// FUTEX_WAIT yet then finds the word changed and returns at once. One waiter is enough: only the
// dispatcher thread sleeps on it.
void SyncDispatcher::wake()
{
    wakes_.fetch_add(1, std::memory_order_relaxed);
    syscall(SYS_futex, futexWord(wakes_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// FUTEX_WAIT takes a relative timeout, so the time left is split into seconds and nanoseconds. For
// example, 1.5 s left gives tv_sec 1 and tv_nsec 500000000. A due time already past returns
// without sleeping.
void SyncDispatcher::sleep(std::uint32_t seen, const Clock::time_point* until)
{
    timespec timeout{};
    if (until) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*until - Clock::now());
        if (left.count() <= 0)
            return;
        timeout.tv_sec = static_cast<std::time_t>(left.count() / 1000000000);
        timeout.tv_nsec = static_cast<long>(left.count() % 1000000000);
    } else {
        // idle_ is set before the queue is looked at, and the fence pairs with post's, so an event
        // pushed in between is seen here or else post sees idle_ and wakes.
        idle_.store(true, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!queue_.empty()) {
            idle_.store(false, std::memory_order_relaxed);
            return;
        }
    }
    // Returns at once when a wake came since seen was read.
    syscall(SYS_futex, futexWord(wakes_), FUTEX_WAIT_PRIVATE, seen, until ? &timeout : nullptr, nullptr, 0);
    // This is cleared on every return, whether woken, timed out or interrupted.
    idle_.store(false, std::memory_order_relaxed);
}

void SyncDispatcher::waitIdle()
{
    std::unique_lock lock(mutex_);
    // On the dispatcher thread it would wait for its own callback to end, so it returns at once.
    if (thread_.get_id() == std::this_thread::get_id())
        return;
    drained_.wait(lock, [this] { return (queue_.empty() && !busy_) || !running_; });
}

void SyncDispatcher::run(unsigned generation)
{
    std::unique_lock lock(mutex_);
    while (generation == generation_) {
        // Read under the lock, before a stop can wake: a stop after it is not missed.
        const std::uint32_t seen = wakes_.load(std::memory_order_relaxed);
        SyncEvent event;
        // An empty queue tells waitIdle's waiters that all is handled before the thread sleeps
        // with no time limit.
        if (!queue_.front(event)) {
            drained_.notify_all();
            lock.unlock();
            sleep(seen, nullptr);
            lock.lock();
            continue;
        }
        // The front event is not taken early. A post or stop that wakes the thread sends it back
        // to the top, where it re-reads the generation and the queue.
        if (Clock::now() < event.due) {
            lock.unlock();
            sleep(seen, &event.due);
            lock.lock();
            continue;
        }
        queue_.pop(event);
        // busy_ keeps waitIdle waiting while the callback runs, even though the queue may be empty
        // by then.
        busy_ = true;
        lock.unlock();
        // A null proc is popped and skipped. The third argument passed to each callback is always
        // 0.
        if (event.proc)
            event.proc(event.sync, event.channel, 0, event.user);
        lock.lock();
        busy_ = false;
    }
    // Waiters are told once more as the thread leaves, whether stop or a restart ended it.
    drained_.notify_all();
}

} // namespace kolvarin::audio
