/*
 * Runs tag, cover and playlist-entry reads on two worker threads. TKTagReader keeps one pending
 * request and one finished result under a mutex. Read replaces the pending request and clears the
 * result; Run publishes the tags first and the cover later, and keeps a result only when no newer
 * request waits. TKEntryReader instead queues every request and collects every result, in order,
 * for TakeDone. Each reader calls ready_ from its own thread after storing a result.
 */
#include "playback/ktagreader.h"

#include <utility>

#include "base/takepending.h"

#include "playback/kcoverart.h"
#include "playback/kembeddedcue.h"
#include "playback/ksystem.h"

namespace kolvarin {

TKTagReader::TKTagReader(std::function<void()> ready)
    : ready_(std::move(ready)), thread_([this](std::stop_token stop) { Run(stop); })
{}

TKTagReader::~TKTagReader()
{
    // Stop and join happen before any member is destroyed, since Run uses ready_, the mutex and
    // the request and result slots.
    thread_.request_stop();
    thread_.join();
}

uint64_t TKTagReader::Read(const std::u16string& fileName, bool readTags, TTagReader otherwise,
                           const std::string& coverFolder)
{
    {
        const std::lock_guard lock(mutex_);
        // This replaces a request not yet started and clears an older result, so Take with an
        // older ticket then gives nothing.
        pending_ = TRequest{++lastTicket_, fileName, readTags, otherwise, coverFolder};
        done_.reset();
    }
    wake_.notify_one();
    return lastTicket_;
}

std::optional<TKReadTags> TKTagReader::Take(uint64_t ticket)
{
    const std::lock_guard lock(mutex_);
    // A result with another ticket stays in place for its own Take.
    if (!done_ || done_->Ticket != ticket)
        return std::nullopt;
    return std::exchange(done_, std::nullopt);
}

std::optional<TKTags> TKTagReader::WaitTags(uint64_t ticket, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // tagsRead_ stays set after a wake, so a later wait for the same ticket returns a copy at
    // once.
    if (!tagsWake_.wait_for(lock, timeout, [&] { return tagsRead_ && tagsRead_->first == ticket; }))
        return std::nullopt;
    return tagsRead_->second;
}

void TKTagReader::WaitDone(uint64_t ticket, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    tagsWake_.wait_for(lock, timeout, [&] { return done_ && done_->Ticket == ticket; });
}

void TKTagReader::Run(std::stop_token stop)
{
    for (;;) {
        // When no request is taken, the loop and the thread end.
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
                // The tags are published before the cover is looked up, so WaitTags can return
                // while the cover is still being fetched.
                tagsRead_.emplace(request.Ticket, result.Tags);
            }
            // notify_all is used because WaitTags and WaitDone wait on this same variable.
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
        tagsWake_.notify_all();
        // ready_ is called after the lock is released.
        ready_();
    }
}

namespace {

TKEntryFacts ReadEntry(uint64_t ticket, const TKEntryRequest& asked)
{
    TKEntryFacts facts;
    facts.Ticket = ticket;
    // A sheet a list names stands for its tracks.
    if (IsCueSheetName(asked.FileName)) {
        facts.Cue = CueSheetFileTracks(asked.FileName);
        return facts;
    }
    // An embedded cue sheet ends the read only when it yields entries; otherwise the tag and the
    // length are read as asked.
    if (const std::optional<TKCueSheet> sheet = ReadEmbeddedCueSheet(asked.FileName)) {
        facts.Cue = CueSheetTracks(*sheet, asked.FileName);
        if (!facts.Cue.Entries.empty())
            return facts;
    }
    if (asked.Tags)
        facts.Tag = ReadTagCaption(asked.FileName);
    if (asked.Time)
        facts.Time = GetMediaLengthText(asked.FileName);
    return facts;
}

} // namespace

TKEntryReader::TKEntryReader(std::function<void()> ready)
    : ready_(std::move(ready)), thread_([this](std::stop_token stop) { Run(stop); })
{}

TKEntryReader::~TKEntryReader()
{
    thread_.request_stop();
    thread_.join();
}

uint64_t TKEntryReader::Read(TKEntryRequest request)
{
    {
        const std::lock_guard lock(mutex_);
        // Unlike TKTagReader, every request is queued and none is dropped.
        pending_.push_back({++lastTicket_, std::move(request)});
    }
    wake_.notify_one();
    return lastTicket_;
}

std::vector<TKEntryFacts> TKEntryReader::TakeDone()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
}

void TKEntryReader::Run(std::stop_token stop)
{
    for (;;) {
        std::optional<TRequest> taken = TakePending(mutex_, wake_, stop, pending_);
        if (!taken)
            return;
        TKEntryFacts facts;
        // A Plays request yields only its ticket and the Plays answer: no cue, tag or length is
        // read.
        if (taken->Asked.Plays) {
            facts.Ticket = taken->Ticket;
            facts.Plays = taken->Asked.Plays();
        } else {
            facts = ReadEntry(taken->Ticket, taken->Asked);
        }
        {
            const std::lock_guard lock(mutex_);
            // Results are appended in the order the requests were taken, which is the order asked.
            done_.push_back(std::move(facts));
        }
        ready_();
    }
}

} // namespace kolvarin
