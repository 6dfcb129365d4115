/*
 * Decodes a cover file within size bounds, and runs a worker thread that reads one medium's lyrics
 * and cover per request and posts the result back to the receiver's thread. Read stores the newest
 * request in pending_ under the mutex, replacing one not yet taken, raises lastTicket_ and wakes
 * the worker. Run takes the request, reads the lyrics, then the cover, and posts a call that hands
 * the content to done_ only if its ticket still equals lastTicket_. The destructor asks the thread
 * to stop and joins it.
 */
#include "forms/nowplaying/nowplayingreader.h"

#include <utility>

#include <QImageReader>
#include <QObject>

#include "base/takepending.h"
#include "core/text/kstrings.h"
#include "playback/kcoverart.h"
#include "playback/klyricsfile.h"
#include "post/post.h"

#include <sys/stat.h>

namespace kolvarin {

QImage ReadCoverImage(const std::string& fileName)
{
    // Bounded before a byte is decoded: the file's size, then the size its
    // header claims; the allocation limit catches a header that lies.
    struct stat info {};
    if (fileName.empty() || ::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<uint64_t>(info.st_size) > kMaxCoverBytes)
        return {};
    QImageReader reader(QString::fromStdString(fileName));
    // Qt counts this limit in megabytes, so a decode needing more fails instead of allocating.
    reader.setAllocationLimit(256);
    const QSize claimed = reader.size();
    if (!claimed.isValid() || claimed.isEmpty() || claimed.width() > kMaxCoverSide || claimed.height() > kMaxCoverSide)
        return {};
    // A claimed 4000×3000 picture is decoded straight at 2048×1536, so the full size is never held
    // in memory.
    if (claimed.width() > kMaxDecodedSide || claimed.height() > kMaxDecodedSide)
        reader.setScaledSize(claimed.scaled(kMaxDecodedSide, kMaxDecodedSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TKNowPlayingReader::TKNowPlayingReader(QObject& receiver, std::function<void(TKNowPlayingContent)> done)
    : receiver_(receiver), done_(std::move(done)), thread_([this](std::stop_token stop) { Run(stop); })
{}

TKNowPlayingReader::~TKNowPlayingReader()
{
    thread_.request_stop();
    thread_.join();
}

uint64_t TKNowPlayingReader::Read(const std::u16string& fileName, const std::string& coverFile)
{
    {
        const std::lock_guard lock(mutex_);
        // The ticket is raised while the request is stored, so the worker's copy and lastTicket_
        // match until the next Read.
        pending_ = TRequest{++lastTicket_, fileName, coverFile};
    }
    wake_.notify_one();
    return lastTicket_;
}

void TKNowPlayingReader::Run(std::stop_token stop)
{
    for (;;) {
        // An empty result ends the thread.
        std::optional<TRequest> taken = TakePending(mutex_, wake_, stop, pending_);
        if (!taken)
            return;
        TRequest& request = *taken;
        TKNowPlayingContent content;
        content.Ticket = request.Ticket;
        content.Lyrics = ReadLyrics(request.FileName);
        // Checked between the two reads, so the destructor does not also wait for a cover decode.
        if (stop.stop_requested())
            return;
        content.Cover = ReadCoverImage(request.CoverFile);
        // The ticket check runs on the receiver's thread, the only thread that writes lastTicket_,
        // so it needs no lock.
        post::PostCall(&receiver_, [this, content = std::move(content)]() mutable {
            // A newer request makes this one stale.
            if (content.Ticket == lastTicket_ && done_)
                done_(std::move(content));
        });
    }
}

} // namespace kolvarin
