#pragma once

// Texts of the player's own features, beyond the language record's 481: each
// has a stable key, under which a language file may carry it in its
// PlayerTexts section, and an English text that serves wherever the file
// has none, so an older translation never shows a missing-tag text for them.
//
// A new text is one row here: append its id to TOwnText and its row, in the
// same place, to the table in kowntexts.cpp.

#include <cstdint>
#include <span>
#include <string_view>

namespace kolvarin {

enum class TOwnText : uint16_t {
    // Playback
    StopAfterCurrentTrack,
    // The user's files
    UserFolderReadOnly,
    FileNotWritten,

    // Scrobbling: the configuration page and the senders' status
    ScrobblingPage,
    ScrobbleListenBrainz,
    ScrobbleLastFm,
    ScrobbleSend,
    ScrobbleToken,
    ScrobbleServer,
    ScrobbleAPIKey,
    ScrobbleSecret,
    ScrobbleUser,
    ScrobblePassword,
    ScrobbleSessionKey,
    ScrobbleLogIn,
    ScrobbleLoggingIn,
    ScrobbleLoggedIn,
    ScrobbleLogInFailed,
    ScrobbleStatus,
    ScrobbleWhatIsSent,
    ScrobbleRules,
    ScrobbleStatusOff,
    ScrobbleStatusSent,
    ScrobbleStatusWaiting,
    ScrobbleStatusRetry,
    ScrobbleStatusRefused,
    ScrobbleStatusRejected,
    KeepAlbumsWhole,
    ReplayGainPage,
    ReplayGainMode,
    ReplayGainOff,
    ReplayGainTrack,
    ReplayGainAlbum,
    ReplayGainAutomatic,
    ReplayGainPreAmp,
    ReplayGainUntaggedPreAmp,
    ReplayGainPreventClipping,
    ReplayGainRules,
    SoundServerLost,

    // Cue sheets: what a sheet held that was passed over
    CueSheetProblem,

    // The "Now playing" window: its caption, menu item and hot-key action,
    // and the playlist's covers
    NowPlaying,
    NoLyrics,
    NowPlayingWindow,
    PlaylistCovers,

    // ReplayGain scans of the playlist's entries
    CalculateReplayGain,
    GainScanRunning,
    GainScanDone,
    GainScanCancelled,
    GainScanLeft,
    GainScanCancel,
    GainScanClose,
    GainFaultMissing,
    GainFaultReadOnly,
    GainFaultUnsupported,
    GainFaultNotDecoded,
    GainFaultSilent,
    GainFaultNotWritten,
    GainFaultCueTrack,

    Count
};

constexpr int kOwnTextCount = static_cast<int>(TOwnText::Count);

struct TOwnTextInfo {
    TOwnText Id;
    std::string_view Key; // the Name attribute in the language file
    std::u16string_view English;
};

// Every own text, in the order of TOwnText.
std::span<const TOwnTextInfo, kOwnTextCount> OwnTexts();
const TOwnTextInfo& OwnText(TOwnText id);

} // namespace kolvarin
