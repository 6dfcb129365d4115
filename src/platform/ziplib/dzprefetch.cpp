/*
 * Worker threads claim job indexes in rising order under one mutex, decode each into memory with a
 * decoder of their own, and park the result in a slot with the same index. The extraction's Take
 * calls advance next_, drop the slots it passed over, and either wait for a claimed slot or claim
 * the index itself. Through claimable, threads never work on an index below next_ and never run
 * more than ahead_ members past it. Every change to next_, claim_, a slot or stopping_ is followed
 * by notify_all on changed_, which the threads and Take both wait on.
 */
#include "ziplib/dzprefetch.h"

#include <algorithm>
#include <new>

namespace kolvarin::ziplib {

namespace {

// Decoded members waiting beyond the one the extraction takes next, per
// thread: enough that no thread idles while the extraction writes.
constexpr std::size_t kAheadPerThread = 2;
constexpr unsigned kMaxThreads = 4;

} // namespace

Prefetcher::Prefetcher(const ArchiveFile& archive, std::vector<std::optional<Job>> jobs, const std::atomic<bool>& abort,
                       unsigned threads)
    : archive_(archive), jobs_(std::move(jobs)), abort_(abort), ahead_(kAheadPerThread * threads)
{
    {
        MutexLock lock(mutex_);
        // Sized under the lock before any thread starts, so Run and Take may index it without
        // bounds checks on the index side.
        slots_.resize(jobs_.size());
    }
    for (unsigned i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { Run(); });
    }
}

Prefetcher::~Prefetcher()
{
    {
        MutexLock lock(mutex_);
        // Threads busy decoding finish their current member first (or stop on abort), store it and
        // then see the flag; join waits for that.
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
}

unsigned Prefetcher::Threads(std::size_t jobs)
{
    const unsigned processors = std::thread::hardware_concurrency();
    // No threads means no prefetcher. With 8 processors and 10 jobs this gives min(7, 4, 10) = 4;
    // with 3 processors and 2 jobs, 2.
    if (processors < 2 || jobs < 2) {
        return 0;
    }
    return static_cast<unsigned>(std::min<std::size_t>({processors - 1, kMaxThreads, jobs}));
}

std::optional<Prefetcher::Result> Prefetcher::Take(std::size_t index)
{
    MutexLock lock(mutex_);
    // Frees the bytes of members passed over, for example those a target check skipped.
    for (; next_ < index && next_ < slots_.size(); ++next_) {
        slots_[next_] = Slot{};
    }
    std::optional<Result> result;
    if (index < jobs_.size() && jobs_[index]) {
        // claim_ <= index means no thread has taken it; moving claim_ past it keeps threads off
        // it.
        if (claim_ <= index) {
            // No thread has started on it: the extraction decodes it itself
            // rather than wait.
            claim_ = index + 1;
        } else {
            // next_ may just have moved, which can let waiting threads claim more.
            changed_.notify_all();
            lock.Wait(changed_, [&]() REQUIRES(mutex_) { return slots_[index].Ready; });
            // Decoded is empty when the thread ran out of memory, and the caller then decodes it
            // itself.
            result = std::move(slots_[index].Decoded);
            slots_[index] = Slot{};
        }
    }
    // Also moves past indexes with no job, so claimable and the threads' drop test see the
    // extraction's progress.
    next_ = std::max(next_, index + 1);
    changed_.notify_all();
    return result;
}

bool Prefetcher::claimable()
{
    // Threads never start on a member the extraction has already passed.
    claim_ = std::max(claim_, next_);
    while (claim_ < jobs_.size() && !jobs_[claim_]) {
        ++claim_;
    }
    // With ahead_ 8 and next_ 3, indexes up to 10 may be claimed.
    return claim_ < jobs_.size() && claim_ < next_ + ahead_;
}

void Prefetcher::Run()
{
    MemberDecoder decoder;
    MutexLock lock(mutex_);
    for (;;) {
        // Also wakes when nothing is left to claim, so the thread can exit.
        lock.Wait(changed_, [&]() REQUIRES(mutex_) { return stopping_ || claimable() || claim_ >= jobs_.size(); });
        if (stopping_ || claim_ >= jobs_.size()) {
            return;
        }
        const std::size_t index = claim_++;
        const Job job = *jobs_[index];
        lock.Unlock();
        std::optional<Result> result;
        try {
            result.emplace();
            // A bad_alloc from this reserve or from the insert below leaves an empty slot rather
            // than ending the thread.
            result->Bytes.reserve(job.Header->UncompressedSize);
            result->Status = decoder.Decode(archive_, job.DataStart, *job.Header, abort_,
                                            [&](const std::uint8_t* data, std::size_t size) {
                                                result->Bytes.insert(result->Bytes.end(), data, data + size);
                                                return true;
                                            });
        } catch (const std::bad_alloc&) {
            result.reset();
        }
        lock.Lock();
        // Kept unless the extraction passed over it meanwhile.
        if (index >= next_) {
            slots_[index] = Slot{true, std::move(result)};
            changed_.notify_all();
        }
    }
}

} // namespace kolvarin::ziplib
