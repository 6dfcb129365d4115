/*
 * Opens stream sets on one worker thread, for tickets. Open and Cancel, on the main thread,
 * replace or clear the single pending request and the wanted ticket under the mutex. Run takes the
 * pending request and opens the file outside the lock. It keeps the result in done_ only while its
 * ticket is still the wanted one, and then calls ready_. Take hands that set to the caller once.
 * Each set that is not handed over, or is replaced, is freed outside the lock.
 */
#include "playback/kstreamopener.h"

#include <utility>

#include "base/takepending.h"
#include "playback/ksystem.h"

namespace kolvarin {

TKStreamOpener::TKStreamOpener(std::function<void()> ready)
    : ready_(std::move(ready)), thread_([this](std::stop_token stop) { Run(stop); })
{}

TKStreamOpener::~TKStreamOpener()
{
    thread_.request_stop();
    thread_.join();
    if (done_)
        StreamSetFree(done_->Set);
}

uint64_t TKStreamOpener::Open(const std::u16string& fileName, int speakers, TOpen how, std::function<void()> then)
{
    std::optional<TOpened> stale;
    {
        const std::lock_guard lock(mutex_);
        // Each request gets a new ticket, and a result still waiting for an older ticket is taken
        // out to be freed.
        wanted_ = ++lastTicket_;
        pending_ = TRequest{wanted_, fileName, speakers, how, std::move(then)};
        stale = std::exchange(done_, std::nullopt);
    }
    wake_.notify_one();
    // Freed after the lock is released, so freeing does not hold up the opener thread.
    if (stale)
        StreamSetFree(stale->Set);
    return lastTicket_;
}

void TKStreamOpener::Cancel()
{
    std::optional<TOpened> stale;
    {
        const std::lock_guard lock(mutex_);
        // 0 matches no ticket, so Run frees an open in progress when it ends.
        wanted_ = 0;
        pending_.reset();
        stale = std::exchange(done_, std::nullopt);
    }
    if (stale)
        StreamSetFree(stale->Set);
}

std::optional<TStreamSet> TKStreamOpener::Take(uint64_t ticket)
{
    const std::lock_guard lock(mutex_);
    // A stale ticket gets nothing, and so does a ticket already taken, because done_ is cleared on
    // the first Take.
    if (!done_ || done_->Ticket != ticket)
        return std::nullopt;
    const TStreamSet set = done_->Set;
    done_.reset();
    return set;
}

void TKStreamOpener::Run(std::stop_token stop)
{
    for (;;) {
        // An empty result ends the thread.
        std::optional<TRequest> taken = TakePending(mutex_, wake_, stop, pending_);
        if (!taken)
            return;
        TOpened opened{taken->Ticket, {}};
        if (taken->How == TOpen::RouteProbe)
            OpenByRouteProbe(taken->FileName, opened.Set, taken->Speakers);
        else
            StreamSetCreateMediumFile(taken->FileName, opened.Set, taken->Speakers);
        // Then runs only after an open that produced a lead stream.
        if (taken->Then && StreamSetAssigned(opened.Set))
            taken->Then();
        bool handed = false;
        {
            const std::lock_guard lock(mutex_);
            // A newer request, a cancel or the end make this one stale.
            if (wanted_ == opened.Ticket && !stop.stop_requested()) {
                done_ = opened;
                handed = true;
            }
        }
        // ready_ runs after the lock is released, so the Take it leads to does not wait on the
        // mutex; an unwanted set is freed here instead.
        if (handed)
            ready_();
        else
            StreamSetFree(opened.Set);
    }
}

} // namespace kolvarin
