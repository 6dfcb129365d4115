#pragma once

// The play system's state: what the players share with TKSystem. Internal to
// the play system; TKSystem owns one and reads it out through its
// accessors. Main thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/playlist/kplaylist.h"
#include "core/settings/ksystemtypes.h"
#include "playback/ksystem.h"

namespace kolvarin {

// What the log says when the play mode gives up on a run of media that could
// not start, or that ended as they started (a file without media data, a
// disc without its video): moving on would only start them again, some
// twenty times a second for ever.
inline constexpr const char* kNoEntryPlayable = "No entry of the playlist could be played";
inline constexpr std::chrono::seconds kQuickEnd{1};

struct TKPlayState {
    TSystemType SystemType = TSystemType::None;
    TSystemType LastSystemType = TSystemType::None;
    TKPlaylistEntry* CurrentItem = nullptr;
    TKPlaylistEntry CurrentEntry;
    TKPlaylistEntry* LastItem = nullptr;
    // What the listeners are told of the medium; filled as it starts.
    TKMedium Medium;
    // MediumStarted has told it; the tag read whose result it waits for (0 none).
    bool MediumAnnounced = false;
    uint64_t TagTicket = 0;
    // The playing track is the last: at its end nothing follows, and the
    // flag clears.
    bool StopAfterCurrent = false;
    std::vector<TKStreamInfo> StreamInfos;

    // The running audio-library channel, whatever player runs it.
    int64_t ChannelLength = 0;
    int ChannelFrequency = 44100;
    int ChannelVolume = 100;
    int ChannelBalance = 0;
    int BaseFrequency = 44100;
    int SpeakerCount = 2;
    int DeviceSpeakers = 2; // from BassInfo at start-up
    HSYNC FadeSyncHandle = 0;
    HSYNC EndSyncHandle = 0;
    std::u16string PlayingTitle;
    bool Seekable = false;

    // The DirectShow medium: length in 100 ns units (0 for URL streams and
    // DVDs), its seeking capabilities and the last position read.
    int64_t VideoLength = 0;
    int64_t VideoPosition = 0;
    uint32_t SeekingCaps = 0;
    TKStreamError StreamError;
    // Media in a row that could not start, and the play mode moved on from.
    int FailedStarts = 0;
    // When the medium playing now started; media in a row that ended within
    // kQuickEnd of their start.
    std::chrono::steady_clock::time_point StartedAt{};
    int QuickEnds = 0;

    // Skin values the players apply when a medium starts.
    TKBar VolumeBar{10000, 5000};
    int BalanceValue = 100;
    int SpeedValue = 4;
    // The ten slider values; the settings' bands when nothing else set them.
    std::array<int, 10> EqualizerSliders{};

    TKPlayTexts Texts;
    std::function<void()> Terminate;

    // What the status area showed before a start, shown again when it fails.
    std::u16string SavedStatusText;
    TKStatusIcon SavedStatusIcon = TKStatusIcon::Stopped;
};

// An operation that may stop and start media: the status is told once, when
// the outermost one ends.
class TKSystem::TKStatusBatch {
public:
    explicit TKStatusBatch(TKSystem& system) : system_(system) { ++system_.statusBatch_; }
    ~TKStatusBatch()
    {
        if (--system_.statusBatch_ == 0)
            system_.NotifyStatus();
    }
    TKStatusBatch(const TKStatusBatch&) = delete;
    TKStatusBatch& operator=(const TKStatusBatch&) = delete;

private:
    TKSystem& system_;
};

} // namespace kolvarin
