#pragma once

#include <condition_variable>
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

} // namespace kolvarin
