/*
 * Starts the FFmpeg preload thread once the playlist holds something, checking at construction and
 * on each playlist change.
 */
#include "kffmpegpreload.h"

#include "core/playlist/kplaylistprocs.h"
#include "ffload/ffload.h"
#include "skin/windowevents.h"

namespace kolvarin {

TKFFmpegPreload::TKFFmpegPreload()
{
    QObject::connect(&WindowEvents(), &TKWindowEvents::PlaylistChanged, this, [this] { StartWhenNeeded(); });
    StartWhenNeeded();
}

void TKFFmpegPreload::StartWhenNeeded()
{
    // A joinable loader has already started, so the preload starts at most once.
    if (loader_.joinable() || !Playlist || Playlist->Count() == 0)
        return;
    loader_ = std::jthread(ffload::Preload);
}

void TKFFmpegPreload::Stop()
{
    QObject::disconnect(&WindowEvents(), nullptr, this, nullptr);
    loader_.request_stop();
}

} // namespace kolvarin
