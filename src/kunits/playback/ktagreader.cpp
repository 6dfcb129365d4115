#include "playback/ktagreader.h"

#include <utility>

#include "base/takepending.h"

#include "playback/kcoverart.h"

namespace kolvarin {

TKTagReader::TKTagReader(std::function<void()> ready)
    : ready_(std::move(ready)), thread_([this](std::stop_token stop) { Run(stop); })
{}

TKTagReader::~TKTagReader()
{
    thread_.request_stop();
    thread_.join();
}

uint64_t TKTagReader::Read(const std::u16string& fileName, bool readTags, TTagReader otherwise,
                           const std::string& coverFolder)
{
    {
        const std::lock_guard lock(mutex_);
        pending_ = TRequest{++lastTicket_, fileName, readTags, otherwise, coverFolder};
        done_.reset();
    }
    wake_.notify_one();
    return lastTicket_;
}

std::optional<TKReadTags> TKTagReader::Take(uint64_t ticket)
{
    const std::lock_guard lock(mutex_);
    if (!done_ || done_->Ticket != ticket)
        return std::nullopt;
    return std::exchange(done_, std::nullopt);
}

std::optional<TKTags> TKTagReader::WaitTags(uint64_t ticket, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!tagsWake_.wait_for(lock, timeout, [&] { return tagsRead_ && tagsRead_->first == ticket; }))
        return std::nullopt;
    return tagsRead_->second;
}

void TKTagReader::Run(std::stop_token stop)
{
    for (;;) {
        std::optional<TRequest> taken = TakePending(mutex_, wake_, stop, pending_);
        if (!taken)
            return;
        TRequest& request = *taken;
        TKReadTags result;
        result.Ticket = request.Ticket;
        result.TagsRead = request.ReadTags;
        if (request.ReadTags) {
            result.Tags = ReadTags(request.FileName, request.Otherwise);
            {
                const std::lock_guard lock(mutex_);
                tagsRead_.emplace(request.Ticket, result.Tags);
            }
            tagsWake_.notify_all();
        }
        if (!request.CoverFolder.empty())
            result.CoverUrl = CoverArtUrl(request.FileName, request.CoverFolder).value_or(std::string());
        {
            const std::lock_guard lock(mutex_);
            // A newer request makes this one stale.
            if (pending_)
                continue;
            done_ = std::move(result);
        }
        ready_();
    }
}

} // namespace kolvarin
