#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace kolvarin {

// The step a worker thread that serves only the newest request takes: waits
// under `mutex` (which guards `pending`) until a request is pending or its
// stop is asked for, and takes the request out. None once stopped.
template <class Request>
std::optional<Request> TakePending(std::mutex& mutex, std::condition_variable_any& wake, std::stop_token stop,
                                   std::optional<Request>& pending)
{
    std::unique_lock lock(mutex);
    if (!wake.wait(lock, stop, [&pending] { return pending.has_value(); }))
        return std::nullopt;
    return std::exchange(pending, std::nullopt);
}

// The same step for a worker that serves every request in the order asked:
// takes the first of the queue. None once stopped, even with requests left.
template <class Request>
std::optional<Request> TakePending(std::mutex& mutex, std::condition_variable_any& wake, std::stop_token stop,
                                   std::deque<Request>& pending)
{
    std::unique_lock lock(mutex);
    if (!wake.wait(lock, stop, [&pending] { return !pending.empty(); }) || stop.stop_requested())
        return std::nullopt;
    Request first = std::move(pending.front());
    pending.pop_front();
    return first;
}

} // namespace kolvarin
