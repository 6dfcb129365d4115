#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "base/threadsafety.h"
#include "ziplib/dzdecode.h"
#include "ziplib/dzformat.h"

namespace kolvarin::ziplib {

// A member to decode: where its data starts, and its header.
struct PrefetchJob {
    std::int64_t DataStart = 0;
    const CentralHeader* Header = nullptr;
};

// A member decoded: its bytes, up to where the decoding stopped.
struct PrefetchResult {
    DecodeStatus Status = DecodeStatus::Damaged;
    std::vector<std::uint8_t> Bytes;
};

// Decodes the members of an extraction ahead of it, on threads of its own:
// inflating is most of an extraction's time, and members do not depend on
// each other. Only the decoding moves; the extraction takes each member's
// bytes in its own order and does everything it did with them before
// (checks, reports, files) on its own thread. A few members at most wait
// decoded, each no larger than kMaxBytes, so the memory stays bounded.
class Prefetcher {
public:
    static constexpr std::uint32_t kMaxBytes = 2 * 1024 * 1024;

    using Job = PrefetchJob;
    using Result = PrefetchResult;

    // Jobs are indexed as the extraction's members; an empty one is left to
    // the extraction. The archive, the headers and the abort flag must
    // outlive the prefetcher.
    Prefetcher(const ArchiveFile& archive, std::vector<std::optional<Job>> jobs, const std::atomic<bool>& abort,
               unsigned threads);
    // Stops the threads; what they decoded is dropped.
    ~Prefetcher();
    Prefetcher(const Prefetcher&) = delete;
    Prefetcher& operator=(const Prefetcher&) = delete;

    // Member Index's bytes, once decoded; nothing when it had no job or no
    // thread has started on it yet (the caller then decodes it). Called with
    // rising indexes; the members passed over are dropped.
    std::optional<Result> Take(std::size_t index);

    // The threads to use on this machine: none on a single processor.
    static unsigned Threads(std::size_t jobs);

private:
    // A member's place: decoded bytes, or none when decoding it here failed
    // for want of memory (the extraction then decodes it itself).
    struct Slot {
        bool Ready = false;
        std::optional<Result> Decoded;
    };

    void Run();
    // Moves Claim_ to the next member a thread may decode; false when there
    // is none yet (or none left).
    bool claimable() REQUIRES(mutex_);

    const ArchiveFile& archive_;
    const std::vector<std::optional<Job>> jobs_;
    const std::atomic<bool>& abort_;
    // Members decoded ahead of the one taken next, at most.
    const std::size_t ahead_;
    // Guards the fields below; taken alone.
    Mutex mutex_;
    std::condition_variable changed_;
    // The member the extraction takes next; those before it are taken or
    // passed over.
    std::size_t next_ GUARDED_BY(mutex_) = 0;
    // The first member no thread has claimed.
    std::size_t claim_ GUARDED_BY(mutex_) = 0;
    std::vector<Slot> slots_ GUARDED_BY(mutex_);
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::vector<std::thread> threads_;
};

} // namespace kolvarin::ziplib
