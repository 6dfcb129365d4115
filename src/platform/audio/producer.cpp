#include "audio/producer.h"

#include <algorithm>
#include <chrono>

namespace kolvarin::audio {
namespace {

using namespace std::chrono_literals;

// Two seconds ahead carry a stream over a slow disk or a busy machine.
constexpr int kAheadSeconds = 2;
// A full ring is looked at again this often: at the normal speed an eighth
// of it has played by then, and what plays faster (up to eight times) still
// finds it filled.
constexpr auto kTopUp = 250ms;
// A source that stalled (a server that sends nothing yet) is asked again this often.
constexpr auto kStalledRetry = 10ms;

} // namespace

Producer::Producer(std::unique_ptr<PcmSource> source, ProducerOptions options)
    : source_(std::move(source)),
      options_(std::move(options)),
      format_(source_->format()),
      ring_(format_.channels, std::int64_t{std::clamp(format_.rate, 1000, 384000)} * kAheadSeconds),
      length_(source_->length())
{
    thread_ = std::thread([this] { run(); });
}

Producer::~Producer() { stop(); }

bool Producer::seek(std::int64_t frame, std::uint32_t generation)
{
    const std::int64_t length = length_.load(std::memory_order_acquire);
    if (!options_.seekable || frame < 0 || (length >= 0 && frame > length))
        return false;
    {
        std::lock_guard lock(mutex_);
        if (stop_)
            return false;
        pendingSeek_ = frame;
        pendingGeneration_ = generation;
    }
    changed_.notify_all();
    return true;
}

void Producer::wake()
{
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

void Producer::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stop_ && !thread_.joinable())
            return;
        stop_ = true;
    }
    changed_.notify_all();
    if (source_)
        source_->interrupt();
    if (thread_.joinable())
        thread_.join();
    source_.reset();
}

std::int64_t Producer::filePosition(DWORD mode) const
{
    // Asked only while the stream lives, before stop.
    return source_ ? source_->filePosition(mode) : -1;
}

bool Producer::tag(DWORD type, std::string& out) const { return source_ && source_->tag(type, out); }

bool Producer::passGate()
{
    while (options_.ready && !options_.ready()) {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, kStalledRetry, [this] { return stop_; }))
            return false;
    }
    started_.store(true, std::memory_order_release);
    return true;
}

void Producer::run()
{
    if (!passGate())
        return;
    for (;;) {
        std::int64_t seekTo = -1;
        {
            std::unique_lock lock(mutex_);
            if (stop_)
                return;
            std::swap(seekTo, pendingSeek_);
            if (seekTo >= 0)
                generation_ = pendingGeneration_;
        }
        if (seekTo >= 0) {
            // The source is seeked outside the lock: it may take a while.
            ended_ = !source_->seek(seekTo);
            next_ = seekTo;
            if (ended_) {
                // Nothing follows: the render ends the channel there.
                SampleRing::Block* block = nullptr;
                while (!(block = ring_.writable())) {
                    std::unique_lock lock(mutex_);
                    if (changed_.wait_for(lock, kStalledRetry, [this] { return stop_ || pendingSeek_ >= 0; }))
                        break;
                }
                if (block) {
                    *block = {generation_, next_, 0, true, block->samples};
                    ring_.commit();
                }
            }
            starved_.store(ended_, std::memory_order_release);
            taken_.store(generation_, std::memory_order_release);
        }
        if (!ended_ && produce())
            continue;
        std::unique_lock lock(mutex_);
        const auto wait = starved_.load(std::memory_order_relaxed) && !ended_ ? kStalledRetry : kTopUp;
        changed_.wait_for(lock, ended_ ? std::chrono::hours(24) : wait,
                          [this] { return stop_ || pendingSeek_ >= 0 || woken_; });
        woken_ = false;
    }
}

bool Producer::produce()
{
    SampleRing::Block* block = ring_.writable();
    if (!block)
        return false;
    ReadStatus status = ReadStatus::Ok;
    const std::int64_t got = source_->read(block->samples, SampleRing::kBlockFrames, status);
    const bool last = status == ReadStatus::Ended;
    if (got > 0 || last) {
        *block = {generation_, next_, static_cast<int>(got), last, block->samples};
        next_ += got;
        ring_.commit();
    }
    if (last) {
        ended_ = true;
        length_.store(source_->length(), std::memory_order_release);
    }
    const bool stalled = status == ReadStatus::Stalled && got == 0;
    starved_.store(last || stalled, std::memory_order_release);
    return !last && !stalled;
}

} // namespace kolvarin::audio
