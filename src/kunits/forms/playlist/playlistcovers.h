#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "gdi/bitmap.h"

class QImage;
class QObject;

namespace kolvarin {

// The covers the playlist shows beside an album's first entry, one per
// folder: found as the "Now playing" window finds a medium's (kcoverart.h),
// decoded within the same bounds and shrunk to kThumbnailSide pixels on a
// thread of their own, so neither a large picture nor a slow disk holds the
// list. At most kMaxQueued folders wait (the oldest request gives way, to
// be asked again when it shows) and kMaxFolders are kept. Made, asked and
// ended on the receiver's thread.
class TKPlaylistCovers {
public:
    static constexpr int kThumbnailSide = 64;
    static constexpr size_t kMaxQueued = 64;
    static constexpr size_t kMaxFolders = 512;

    // changed runs on the receiver's thread when a thumbnail came.
    TKPlaylistCovers(QObject& receiver, std::function<void()> changed);
    // Waits for the read in progress to end.
    ~TKPlaylistCovers();
    TKPlaylistCovers(const TKPlaylistCovers&) = delete;
    TKPlaylistCovers& operator=(const TKPlaylistCovers&) = delete;

    // The cover of the folder of that medium file; null while it is read
    // (asked for the first time now) or when there is none.
    const gdi::Bitmap* Thumbnail(const std::u16string& fileName);

    // The folder part of a medium's name (up to its last '/').
    static std::u16string Folder(const std::u16string& fileName);

private:
    struct TFolder {
        bool Done = false;
        gdi::Bitmap Picture; // empty: none
    };
    void Run(std::stop_token stop);
    void Arrived(const std::u16string& folder, const QImage& image);

    QObject& receiver_;
    std::function<void()> changed_;
    std::map<std::u16string, TFolder> folders_; // receiver's thread only
    std::mutex mutex_; // guards queue_
    std::condition_variable_any wake_;
    std::deque<std::pair<std::u16string, std::u16string>> queue_; // (folder, a medium in it)
    std::jthread thread_; // last: stops before what it uses goes
};

} // namespace kolvarin
