#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QImage>

#include "playback/klyrics.h"

class QObject;

namespace kolvarin {

// The picture of a cover file, decoded within bounds: nothing (a null
// image) for a file that is no regular file, larger than kMaxCoverBytes,
// claims more than kMaxCoverSide pixels on a side or does not decode;
// decoded at most kMaxDecodedSide pixels on its longer side. Any thread.
inline constexpr int kMaxCoverSide = 16384;
inline constexpr int kMaxDecodedSide = 2048;
QImage ReadCoverImage(const std::string& fileName);

// What the "Now playing" window shows of one medium.
struct TKNowPlayingContent {
    uint64_t Ticket = 0;
    QImage Cover; // null: none
    TKLyrics Lyrics;
};

// Reads a medium's lyrics and decodes its cover picture on a thread of its
// own, so that neither a large picture nor a slow disk holds the window:
// the result is handed to `done` on the receiver's thread, only while no
// newer request was made (a result for a medium that is no longer asked
// for is dropped). Made, asked and ended on the receiver's thread.
class TKNowPlayingReader {
public:
    TKNowPlayingReader(QObject& receiver, std::function<void(TKNowPlayingContent)> done);
    // Waits for the read in progress to end; its result is dropped.
    ~TKNowPlayingReader();
    TKNowPlayingReader(const TKNowPlayingReader&) = delete;
    TKNowPlayingReader& operator=(const TKNowPlayingReader&) = delete;

    // Asks for the medium's lyrics and the picture of the cover file (none
    // when empty); a request not started yet is replaced. The request's ticket.
    uint64_t Read(const std::u16string& fileName, const std::string& coverFile);
    // The ticket of the newest request.
    uint64_t Ticket() const { return lastTicket_; }

private:
    struct TRequest {
        uint64_t Ticket = 0;
        std::u16string FileName;
        std::string CoverFile;
    };
    void Run(std::stop_token stop);

    QObject& receiver_;
    std::function<void(TKNowPlayingContent)> done_;
    uint64_t lastTicket_ = 0; // receiver's thread only
    std::mutex mutex_; // guards pending_
    std::condition_variable_any wake_;
    std::optional<TRequest> pending_;
    std::jthread thread_; // last: stops before what it uses goes
};

} // namespace kolvarin
