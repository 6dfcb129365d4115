#pragma once

// Reads the tags and the cover of the medium that starts on a thread of its
// own, so that neither the start nor the window waits on a slow disk or a
// hostile file: the play system asks, goes on, and takes the result when the
// reader says it is there (or at the end of the start, when it came in time).
// What adding files reads of them goes the same way, on a thread of its own.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/playlist/kplaylistfiles.h"
#include "playback/ktagcaption.h"

namespace kolvarin {

// What one read found.
struct TKReadTags {
    uint64_t Ticket = 0;
    bool TagsRead = false; // the tags were asked for (and Tags holds them)
    TKTags Tags;
    std::string CoverUrl; // file:// URL of the cover; empty: none
};

class TKTagReader {
public:
    // ready runs on the reader's thread each time a result waits; it must
    // only hand the news to the main thread.
    explicit TKTagReader(std::function<void()> ready);
    // Waits for the read in progress to end.
    ~TKTagReader();
    TKTagReader(const TKTagReader&) = delete;
    TKTagReader& operator=(const TKTagReader&) = delete;

    // Asks for the file's tags (read by ReadTags with `otherwise`, unless
    // readTags is false) and its cover (cached in coverFolder, unless empty).
    // A request that has not started yet is dropped for it; the result of
    // one in progress is dropped when it ends. Main thread; the ticket that
    // names its result.
    uint64_t Read(const std::u16string& fileName, bool readTags, TTagReader otherwise, const std::string& coverFolder);
    // The result of that ticket once it is there; taken only once. Main thread.
    std::optional<TKReadTags> Take(uint64_t ticket);
    // Waits at most timeout for the tags of that ticket (read before its
    // cover); a copy of them, or none when they were not asked for or did not
    // come in time. Any thread.
    std::optional<TKTags> WaitTags(uint64_t ticket, std::chrono::milliseconds timeout);
    // Waits at most timeout for the whole result of that ticket (its cover
    // too), leaving it to Take.
    void WaitDone(uint64_t ticket, std::chrono::milliseconds timeout);

private:
    struct TRequest {
        uint64_t Ticket = 0;
        std::u16string FileName;
        bool ReadTags = false;
        TTagReader Otherwise = TTagReader::None;
        std::string CoverFolder;
    };
    void Run(std::stop_token stop);

    std::function<void()> ready_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    uint64_t lastTicket_ = 0; // main thread only
    std::optional<TRequest> pending_;
    std::optional<TKReadTags> done_;
    // The tags of the request in progress once read: (ticket, tags).
    std::optional<std::pair<uint64_t, TKTags>> tagsRead_;
    std::condition_variable tagsWake_;
    std::jthread thread_; // last: stops before what it uses goes
};

// What adding a file to the playlist asks of it.
struct TKEntryRequest {
    std::u16string FileName;
    bool Tags = false; // the caption and track of its tag
    bool Time = false; // its length
    // When given, run alone on the reader's thread: whether the file plays.
    std::function<bool()> Plays;
};

// What one add's read found. A cue sheet inside the file that gives tracks
// stands for the file: then neither tag nor length is read.
struct TKEntryFacts {
    uint64_t Ticket = 0;
    TKCueTracks Cue;
    TKTagCaption Tag;
    std::string Time; // empty: not read
    bool Plays = false;
};

// Reads what adding asks of each file in the order asked, none dropped: the
// entries go in at once with what their names give and take what is read as
// it comes back.
class TKEntryReader {
public:
    // ready runs on the reader's thread each time a result waits; it must
    // only hand the news to the main thread.
    explicit TKEntryReader(std::function<void()> ready);
    // Waits for the read in progress to end; what is still asked is dropped.
    ~TKEntryReader();
    TKEntryReader(const TKEntryReader&) = delete;
    TKEntryReader& operator=(const TKEntryReader&) = delete;

    // Asks for the file read. Main thread; the ticket that names its result.
    uint64_t Read(TKEntryRequest request);
    // The results there, in the order asked. Main thread.
    std::vector<TKEntryFacts> TakeDone();

private:
    struct TRequest {
        uint64_t Ticket = 0;
        TKEntryRequest Asked;
    };
    void Run(std::stop_token stop);

    std::function<void()> ready_;
    uint64_t lastTicket_ = 0; // main thread only
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<TRequest> pending_;
    std::vector<TKEntryFacts> done_;
    std::jthread thread_; // last: stops before what it uses goes
};

} // namespace kolvarin
