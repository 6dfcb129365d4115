/*
 * Keeps one cover thumbnail per medium folder, read on a worker thread. Thumbnail looks up the
 * folder in folders_; an unknown folder gets an empty entry and is queued, so each folder is asked
 * for once while it stays known. Run takes requests from the locked queue, finds and decodes the
 * cover, shrinks it and posts Arrived to the receiver's thread. Arrived marks the entry done,
 * stores the picture and calls changed_, so the list repaints and asks again.
 */
#include "forms/playlist/playlistcovers.h"

#include <QImage>
#include <QObject>
#include <QPainter>

#include "core/system/kpaths.h"
#include "forms/nowplaying/nowplayingreader.h"
#include "gdi/qtimage.h"
#include "playback/kcoverart.h"
#include "post/post.h"

namespace kolvarin {

TKPlaylistCovers::TKPlaylistCovers(QObject& receiver, std::function<void()> changed)
    : receiver_(receiver), changed_(std::move(changed)), thread_([this](std::stop_token stop) { Run(stop); })
{}

TKPlaylistCovers::~TKPlaylistCovers()
{
    thread_.request_stop();
    thread_.join();
}

std::u16string TKPlaylistCovers::Folder(const std::u16string& fileName)
{
    // u"/music/album/01.flac" gives u"/music/album"; a name without '/' gives an empty folder, for
    // which Thumbnail returns null without queueing.
    const size_t slash = fileName.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : fileName.substr(0, slash);
}

const gdi::Bitmap* TKPlaylistCovers::Thumbnail(const std::u16string& fileName)
{
    const std::u16string folder = Folder(fileName);
    if (folder.empty())
        return nullptr;
    // A folder still being read has an empty picture as well, so it yields null without being
    // queued twice.
    if (const auto known = folders_.find(folder); known != folders_.end())
        return known->second.Picture.empty() ? nullptr : &known->second.Picture;
    // Only finished entries are dropped, so entries still waiting for Arrived stay in the map.
    if (folders_.size() >= kMaxFolders)
        std::erase_if(folders_, [](const auto& entry) { return entry.second.Done; });
    folders_.emplace(folder, TFolder{});
    {
        const std::lock_guard lock(mutex_);
        // The oldest waiting folder loses its entry as well, so the next Thumbnail call for it
        // queues it anew.
        if (queue_.size() == kMaxQueued) {
            folders_.erase(queue_.front().first);
            queue_.pop_front();
        }
        queue_.emplace_back(folder, fileName);
    }
    wake_.notify_one();
    return nullptr;
}

void TKPlaylistCovers::Run(std::stop_token stop)
{
    for (;;) {
        std::pair<std::u16string, std::u16string> request;
        {
            std::unique_lock lock(mutex_);
            // The wait returns false when a stop is requested before a request arrives.
            if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); }))
                return;
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        const std::optional<std::string> file = CoverArtFile(request.second, UserPath + "covers/");
        // After the common bounds, a 2048×1536 cover shrinks to 64×48.
        QImage image = file ? ReadCoverImage(*file) : QImage();
        if (!image.isNull())
            image = image.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        post::PostCall(&receiver_,
                       [this, folder = std::move(request.first), image = std::move(image)] { Arrived(folder, image); });
    }
}

void TKPlaylistCovers::Arrived(const std::u16string& folder, const QImage& image)
{
    const auto known = folders_.find(folder);
    // A folder dropped since its request gets no result.
    if (known == folders_.end())
        return;
    // Marked done even without a picture, so a folder with no cover is not asked for again and may
    // be erased when the map fills.
    known->second.Done = true;
    if (image.isNull())
        return;
    // The picture is copied into a gdi::Bitmap by painting through a QImage over its pixels; the
    // temporary QPainter ends before the bitmap is moved.
    gdi::Bitmap picture(image.width(), image.height(), gdi::PixelFormat::Bits32);
    QImage pixels = gdi::WrapAsQImage(picture);
    QPainter(&pixels).drawImage(0, 0, image);
    known->second.Picture = std::move(picture);
    if (changed_)
        changed_();
}

} // namespace kolvarin
