/*
 * Sets up the process-wide settings, playlist and user path that playback code reads, and owns the
 * system and video side built on them. Open must come before StartSystem. Close tears down in
 * reverse order: the system is stopped and released before its side and host, and only then are
 * the settings and playlist deleted.
 */
#include "videoplayer.h"

#include <chrono>

#include <QCoreApplication>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "media_fixtures.h"

namespace ktest {

using namespace kolvarin;

void VideoPlayer::Open(const std::filesystem::path& userFolder)
{
    // Closing first makes a second Open replace the earlier settings and playlist.
    Close();
    std::filesystem::create_directories(userFolder);
    // UserPath always ends with a slash: /tmp/x/user becomes /tmp/x/user/.
    UserPath = userFolder.string() + "/";
    Config = new TKConfig();
    Config->SetDefaults();
    TKConfig::FillKnownExtensions(Config->AcceptedExtensions);
    Config->Notifications.ShowMsgBoxOnProblems = false;
    Config->PlayMode.Enabled = false;
    Playlist = new TKPlaylist();
    PlaylistItemIndex = -1;
    ResetProcessFlags();
    AppInitialized = true;
    open_ = true;
}

void VideoPlayer::UseSourceScripts() { ApplicationPath = KOLVARIN_SOURCE_DIR "/"; }

void VideoPlayer::StartSystem(video::TKVideoHost* host)
{
    side = std::make_unique<video::TKDirectShowSide>(host);
    system = std::make_unique<TKSystem>();
    system->SetVideoSide(side.get());
}

void VideoPlayer::Close()
{
    if (system)
        system->Stop(true);
    // The global pointer is cleared only while it still refers to this system, so a play system
    // set elsewhere stays.
    if (PlaySystem == system.get())
        PlaySystem = nullptr;
    system.reset();
    side.reset();
    host_.reset();
    // System, side and host are released even without an earlier Open. The flag guards only the
    // settings and playlist.
    if (!open_)
        return;
    open_ = false;
    delete Playlist;
    Playlist = nullptr;
    delete Config;
    Config = nullptr;
    ResetProcessFlags();
}

int VideoPlayer::Add(const std::filesystem::path& file)
{
    // The side of a file these tests play is found here, as an earlier start
    // finds it: their starts begin on it at once, which no timer of the
    // opener's has to finish.
    SystemTypeOfMedium(ktest::media::FileName(file));
    return PlaylistAdd(u"clip", ktest::media::FileName(file), "00:00:00", false, "00");
}

bool VideoPlayer::WaitFor(const std::function<bool()>& done, int ms)
{
    // A steady clock keeps the deadline apart from wall-clock changes. done() is checked first, so
    // a condition that already holds returns true even with ms 0.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Each slice processes events for at most 20 ms, so the deadline is checked again after
        // every slice.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace ktest
