#include "audio/read_ahead_source.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kolvarin::audio {
namespace {

constexpr std::int64_t kChunkFrames = 1024;
constexpr int kQueueSeconds = 2;
// How often a thread whose ring is full looks for room again: the mixer
// frees it without a word, since waking a thread is a system call. A small
// part of the half of the ring that is left when it refills.
constexpr std::chrono::milliseconds kFullPoll{100};
constexpr std::chrono::milliseconds kGatePoll{10};
// What the opener queues of a file: as much as a render call's first read
// asks at most (the channel reads up to 4096 frames at a time).
constexpr int kOpenerChunks = 4;

class ReadAheadSource final : public PcmSource {
public:
    ReadAheadSource(std::unique_ptr<PcmSource> inner, ReadAheadOptions options)
        : inner_(std::move(inner)),
          options_(std::move(options)),
          format_(inner_->format()),
          channels_(static_cast<std::size_t>(format_.channels)),
          length_(inner_->length()),
          resumeFrames_(format_.rate / 4)
    {
        const std::int64_t chunks = std::max<std::int64_t>(4, format_.rate * kQueueSeconds / kChunkFrames);
        ring_.resize(static_cast<std::size_t>(chunks));
        for (Chunk& c : ring_)
            c.samples.resize(static_cast<std::size_t>(kChunkFrames) * channels_);
        // A file's first frames are queued here, on the opener's thread (the
        // decoder holds the first of them decoded already): a play right
        // after the opening is heard at once, however late the new thread
        // first runs on a busy machine.
        const bool opensHere = !options_.rebuffer && !options_.ready;
        for (int i = 0; opensHere && i < kOpenerChunks && !endQueued(); ++i)
            if (!produce(0, -1))
                break;
        thread_ = std::thread([this] { run(); });
    }
    ~ReadAheadSource() override
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        inner_->interrupt();
        thread_.join();
    }

    PcmFormat format() const override { return format_; }
    bool seekable() const override { return options_.seekable; }
    std::int64_t length() const override { return length_.load(std::memory_order_acquire); }
    bool buffering() const override
    {
        return options_.rebuffer && !endQueued() &&
               (!started_.load(std::memory_order_acquire) || seeking_ || (rebuffering_ && queued() < resumeFrames_));
    }

    std::int64_t read(float* out, std::int64_t frames, ReadStatus& status) override
    {
        dropStale();
        if (options_.rebuffer && (seeking_ || (rebuffering_ && !endQueued() && queued() < resumeFrames_))) {
            status = ReadStatus::Stalled;
            return 0;
        }
        // A start that finds only part of what it needs is put off whole
        // rather than heard with a gap after its first frames.
        if (starting_ && !endQueued() && queued() < frames && !options_.wait) {
            status = ReadStatus::Stalled;
            return 0;
        }
        rebuffering_ = false;
        std::int64_t done = 0;
        while (done < frames && !ended_) {
            const std::uint64_t at = read_.load(std::memory_order_relaxed);
            const std::uint64_t written = written_.load(std::memory_order_acquire);
            if (at == written) {
                if (!options_.wait)
                    break;
                changed_.notify_all(); // the ring ran dry before the thread looked for room
                written_.wait(written, std::memory_order_acquire);
                continue;
            }
            Chunk& chunk = ring_[at % ring_.size()];
            if (chunk.generation != generation_) {
                pop(chunk);
                continue;
            }
            const std::int64_t n = std::min(frames - done, chunk.frames - offset_);
            std::copy_n(chunk.samples.begin() + offset_ * static_cast<std::int64_t>(channels_),
                        n * static_cast<std::int64_t>(channels_), out + done * static_cast<std::int64_t>(channels_));
            offset_ += n;
            done += n;
            queued_.fetch_sub(n, std::memory_order_relaxed);
            if (offset_ == chunk.frames) {
                ended_ = chunk.last;
                pop(chunk);
            }
        }
        next_ += done;
        starting_ = starting_ && done == 0;
        status = done == frames ? ReadStatus::Ok : ended_ ? ReadStatus::Ended : ReadStatus::Stalled;
        if (status == ReadStatus::Stalled)
            rebuffering_ = true;
        return done;
    }

    bool seek(std::int64_t frame) override
    {
        const std::int64_t length = length_.load(std::memory_order_acquire);
        if (frame < 0 || (length >= 0 && frame > length) || !options_.seekable)
            return false;
        if (frame == next_ && !ended_)
            return true; // what is queued goes on from there (a restart of a stream not played yet)
        next_ = frame;
        ++generation_;
        dropStale();
        ended_ = false;
        seeking_ = rebuffering_ = true;
        starting_ = true;
        {
            std::lock_guard lock(mutex_);
            requested_ = {generation_, frame};
        }
        changed_.notify_all();
        return true;
    }

    std::int64_t filePosition(DWORD mode) const override { return inner_->filePosition(mode); }
    bool tag(DWORD type, std::string& out) const override { return inner_->tag(type, out); }

private:
    struct Chunk {
        std::vector<float> samples;
        std::int64_t frames = 0;
        std::uint64_t generation = 0;
        bool last = false; // the source ends after these frames
    };
    struct Request {
        std::uint64_t generation = 0;
        std::int64_t frame = -1; // where to seek first; -1 nowhere
    };

    std::int64_t queued() const { return queued_.load(std::memory_order_acquire); }
    bool endQueued() const { return endedGeneration_.load(std::memory_order_acquire) == generation_; }

    // The mixer's side: lets the thread have the chunk at the read end back.
    void pop(const Chunk& chunk)
    {
        queued_.fetch_sub(chunk.frames - offset_, std::memory_order_relaxed);
        offset_ = 0;
        read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    // The mixer's side: drops the chunks queued before the last seek.
    void dropStale()
    {
        for (;;) {
            const std::uint64_t at = read_.load(std::memory_order_relaxed);
            if (at == written_.load(std::memory_order_acquire))
                return;
            const Chunk& chunk = ring_[at % ring_.size()];
            if (chunk.generation == generation_) {
                seeking_ = false;
                return;
            }
            pop(chunk);
        }
    }

    void run()
    {
        // The gate: the pre-buffer of an internet stream.
        while (options_.ready && !options_.ready()) {
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, kGatePoll, [this] { return stop_; }))
                return;
        }
        started_.store(true, std::memory_order_release);
        Request current;
        bool ended = endedGeneration_.load(std::memory_order_relaxed) == 0;
        bool dry = false; // the inner source had nothing the last time
        // Once full, the ring is refilled only when half of it is free, so
        // the thread wakes to decode in long runs rather than for each chunk.
        bool refilling = true;
        for (;;) {
            std::int64_t seekTo = -1;
            {
                std::unique_lock lock(mutex_);
                const auto room = [&] { return refilling ? roomFor() : halfFree(); };
                const auto due = [&] {
                    return stop_ || requested_.generation != current.generation || (!ended && !dry && room());
                };
                if (!due())
                    changed_.wait_for(lock, kFullPoll, due);
                dry = false;
                if (stop_)
                    return;
                if (requested_.generation != current.generation) {
                    current = requested_;
                    seekTo = current.frame;
                    ended = false;
                } else if (ended || !room()) {
                    continue;
                }
            }
            // The inner source is read outside the lock: it may block.
            refilling = true;
            dry = !produce(current.generation, seekTo);
            ended = endedGeneration_.load(std::memory_order_relaxed) == current.generation;
            refilling = roomFor();
        }
    }
    // The thread's side (or the opener's, before the thread runs): reads a
    // chunk into the ring for generation, after seeking to seekTo unless it
    // is -1; false when the source had nothing yet.
    bool produce(std::uint64_t generation, std::int64_t seekTo)
    {
        const std::uint64_t at = written_.load(std::memory_order_relaxed);
        Chunk& chunk = ring_[at % ring_.size()];
        ReadStatus status = ReadStatus::Ok;
        const bool seekFailed = seekTo >= 0 && !inner_->seek(seekTo);
        chunk.frames = seekFailed ? 0 : inner_->read(chunk.samples.data(), kChunkFrames, status);
        chunk.generation = generation;
        chunk.last = seekFailed || status == ReadStatus::Ended;
        if (chunk.frames == 0 && !chunk.last)
            return false;
        if (chunk.last)
            length_.store(inner_->length(), std::memory_order_release);
        // Counted once visible: a reader that finds enough counted finds it in the ring.
        written_.store(at + 1, std::memory_order_release);
        queued_.fetch_add(chunk.frames, std::memory_order_release);
        if (options_.wait)
            written_.notify_all();
        if (chunk.last)
            endedGeneration_.store(generation, std::memory_order_release);
        return true;
    }
    // The thread's side: whether the chunk at the write end is free, and
    // whether half the ring is.
    bool roomFor() const
    {
        return written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire) < ring_.size();
    }
    bool halfFree() const
    {
        return written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire) <= ring_.size() / 2;
    }

    std::unique_ptr<PcmSource> inner_;
    const ReadAheadOptions options_;
    const PcmFormat format_;
    const std::size_t channels_;
    std::atomic<std::int64_t> length_;
    const std::int64_t resumeFrames_;

    // A ring of chunks between the thread, which writes at written_, and the
    // mixer, which reads at read_ (counts of chunks ever written and read).
    std::vector<Chunk> ring_;
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::int64_t> queued_{0}; // frames in the ring, stale ones included
    std::atomic<bool> started_{false};
    // The generation whose end the thread has queued; none at first.
    std::atomic<std::uint64_t> endedGeneration_{~std::uint64_t{0}};

    // The mixer's side: chunks of another generation than the last seek's
    // are stale. What buffering() reads of it, any thread, is atomic.
    std::atomic<std::uint64_t> generation_{0};
    std::int64_t offset_ = 0; // frames read of the chunk at read_
    std::int64_t next_ = 0; // the frame the next read gives
    bool ended_ = false;
    std::atomic<bool> seeking_{false}; // nothing of the last seek's queued yet
    bool starting_ = true; // nothing read since the start or the last seek
    std::atomic<bool> rebuffering_{true}; // the start, like a seek, waits for a quarter second

    // Guards what the mixer's side asks of the thread; never held over a
    // call into the inner source, and never taken by a read.
    std::mutex mutex_;
    std::condition_variable changed_;
    Request requested_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace

std::unique_ptr<PcmSource> makeReadAheadSource(std::unique_ptr<PcmSource> inner, ReadAheadOptions options)
{
    return std::make_unique<ReadAheadSource>(std::move(inner), std::move(options));
}

} // namespace kolvarin::audio
