#pragma once

// Decodes one stream ahead on a thread of its own into a SampleRing, so the
// render never reads a file, decodes, or waits for a server or a drive.
// Seeks are the producer's work: each carries a generation, and the blocks
// decoded after it carry that generation, so the render drops older ones.
//
// Threads: the constructor starts the producer thread; seek, wake, stop and
// the queries are called from any thread but the render (the engine's
// callers); the render reads only ring() and the atomic answers (ended,
// starved). The inner source is read and seeked on the producer thread
// alone; its file position and tags are asked from other threads meanwhile
// and answer without waiting for a read (see PcmSource).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/pcm_source.h"
#include "audio/sample_ring.h"

namespace kolvarin::audio {

// The producer first waits until ready() holds (the pre-buffer of an
// internet stream). Null: at once.
using ReadyGate = std::function<bool()>;

struct ProducerOptions {
    bool seekable = true;
    ReadyGate ready;
    // After the ring ran dry, the render waits for this many frames before
    // it plays on (an internet stream rebuffers a quarter second); 0: at once.
    int resumeFrames = 0;
    // On the offline clock the render waits for the producer rather than
    // play silence: files and discs, whose reads end; not internet streams.
    bool waitOffline = true;
};

class Producer {
public:
    Producer(std::unique_ptr<PcmSource> source, ProducerOptions options);
    ~Producer();
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;

    SampleRing& ring() { return ring_; }
    const PcmFormat& format() const { return format_; }
    const ProducerOptions& options() const { return options_; }

    // Decodes from frame on, its blocks tagged with generation; false (and
    // nothing changes) when the source cannot seek or frame is past its end.
    bool seek(std::int64_t frame, std::uint32_t generation);
    // The ring may have room now (a channel starts to play): look at once.
    void wake();
    // Ends the thread and frees the source (an internet stream's download
    // with it); the ring stays for a render that still reads it. Idempotent.
    void stop();

    std::int64_t length() const { return length_.load(std::memory_order_acquire); }
    // The pre-buffer gate has opened.
    bool started() const { return started_.load(std::memory_order_acquire); }
    // The source has nothing now (stalled) or has ended: the render does not
    // wait for it on the offline clock.
    bool starved() const { return starved_.load(std::memory_order_acquire); }
    // The generation of the last seek the producer has taken up; starved()
    // speaks of it.
    std::uint32_t generation() const { return taken_.load(std::memory_order_acquire); }
    std::int64_t filePosition(DWORD mode) const;
    bool tag(DWORD type, std::string& out) const;

private:
    void run();
    bool passGate();
    // One block decoded into the ring; false when the thread should wait.
    bool produce();

    std::unique_ptr<PcmSource> source_;
    ProducerOptions options_;
    PcmFormat format_;
    SampleRing ring_;
    std::atomic<std::int64_t> length_;
    std::atomic<bool> started_{false};
    std::atomic<bool> starved_{false};
    std::atomic<std::uint32_t> taken_{0};
    // Guards what follows, between the callers and the producer thread;
    // never held over a call into the source. Taken alone.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t pendingSeek_ = -1;
    std::uint32_t pendingGeneration_ = 0;
    bool stop_ = false;
    bool woken_ = false;
    // The producer thread's own.
    std::uint32_t generation_ = 0;
    std::int64_t next_ = 0;
    bool ended_ = false;
    std::thread thread_;
};

} // namespace kolvarin::audio
