#pragma once

// A ReplayGain scan of files: each file decoded once and measured, several
// at once, grouped into albums by their folder and album tag, and the gains
// written into their tags. Runs on threads of its own from construction;
// the calls below are for the one thread that owns the object.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kolvarin {

// Why a file kept its tags.
enum class TGainScanFault : uint8_t { Missing, ReadOnly, Unsupported, NotDecoded, Silent, NotWritten, CueTrack };

struct TKGainScanFailure {
    std::u16string FileName;
    TGainScanFault Fault;
};

class TKGainScan {
public:
    // Starts scanning the files (playlist entry names: a cue track's is
    // refused, as one file's tag cannot hold the gains of its tracks; a
    // file named twice is scanned once) on up to `threads` threads, the
    // machine's cores when 0. Files without an album tag get track gains
    // only.
    explicit TKGainScan(std::vector<std::u16string> files, int threads = 0);
    // Cancels what is left and waits for the threads.
    ~TKGainScan();
    TKGainScan(const TKGainScan&) = delete;
    TKGainScan& operator=(const TKGainScan&) = delete;

    // Stops at the next packet: no album is written after this, and an
    // album being written is finished, so that its files agree.
    void Cancel() { cancel_ = true; }
    bool Cancelled() const { return cancel_; }
    bool Finished() const { return finished_; }
    // Steps done of Steps(): a file measured is one, a file written (or
    // passed over) another.
    int Done() const { return done_; }
    int Steps() const { return steps_; }
    // After Finished: the files that kept their tags, in the order given,
    // and the files written.
    std::vector<TKGainScanFailure> Failures() const;
    std::vector<std::u16string> Written() const;

private:
    struct TFile;
    void Run(int threads);
    void Fail(size_t index, TGainScanFault fault);

    std::vector<std::u16string> names_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> done_{0};
    int steps_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::pair<size_t, TGainScanFault>> failures_; // by index of names_; guarded by mutex_
    std::vector<std::u16string> written_; // guarded by mutex_
    std::jthread runner_;
};

} // namespace kolvarin
