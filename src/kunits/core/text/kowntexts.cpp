/*
 * Holds the table of the player's own texts. Each row pairs a TOwnText id with the key a language
 * file uses for it and its English text. A compile-time check makes row i carry id i, so OwnTexts
 * can hand out the table as it stands and OwnText can index it by the id's value with no search.
 */
#include "core/text/kowntexts.h"

#include <array>

namespace kolvarin {

namespace {

using T = TOwnText;

// The English texts here are what Own starts with, so their conversions fix the arguments a Format
// call for that id passes: ScrobbleStatusRetry reads an integer, then two texts. A list shorter
// than kOwnTextCount leaves value-initialised rows with id 0, which the check below rejects; a
// longer one does not compile.
constexpr std::array<TOwnTextInfo, kOwnTextCount> kTexts{{
    {T::StopAfterCurrentTrack, "StopAfterCurrentTrack", u"Stop after current track"},
    {T::UserFolderReadOnly, "UserFolderReadOnly",
     u"The user folder \"%s\" cannot be written: settings and playlist are not saved."},
    {T::FileNotWritten, "FileNotWritten", u"The file \"%s\" cannot be written (%s). Kolvarin goes on without it."},
    {T::ScrobblingPage, "ScrobblingPage", u"Scrobbling"},
    {T::ScrobbleListenBrainz, "ScrobbleListenBrainz", u"ListenBrainz"},
    {T::ScrobbleLastFm, "ScrobbleLastFm", u"Last.fm protocol (Libre.fm, Last.fm)"},
    {T::ScrobbleSend, "ScrobbleSend", u"Send what I play"},
    {T::ScrobbleToken, "ScrobbleToken", u"User token:"},
    {T::ScrobbleServer, "ScrobbleServer", u"Server:"},
    {T::ScrobbleAPIKey, "ScrobbleAPIKey", u"API key:"},
    {T::ScrobbleSecret, "ScrobbleSecret", u"Shared secret:"},
    {T::ScrobbleUser, "ScrobbleUser", u"User name:"},
    {T::ScrobblePassword, "ScrobblePassword", u"Password:"},
    {T::ScrobbleSessionKey, "ScrobbleSessionKey", u"Session key:"},
    {T::ScrobbleLogIn, "ScrobbleLogIn", u"Get session key"},
    {T::ScrobbleLoggingIn, "ScrobbleLoggingIn", u"Logging in..."},
    {T::ScrobbleLoggedIn, "ScrobbleLoggedIn",
     u"Logged in as %s. Apply keeps the session key; the password is not kept."},
    {T::ScrobbleLogInFailed, "ScrobbleLogInFailed", u"Logging in failed: %s"},
    {T::ScrobbleStatus, "ScrobbleStatus", u"Status:"},
    {T::ScrobbleWhatIsSent, "ScrobbleWhatIsSent", u"What is sent"},
    {T::ScrobbleRules, "ScrobbleRules",
     u"A play is sent once half of the track or four minutes have played (tracks longer than 30 seconds), with "
     u"its artist, title, album, track number and length. At a track's start the service is told what plays now. "
     u"Plays wait in the user folder until the service has taken them."},
    {T::ScrobbleStatusOff, "ScrobbleStatusOff", u"Switched off"},
    {T::ScrobbleStatusSent, "ScrobbleStatusSent", u"%d plays sent since the start, none waiting"},
    {T::ScrobbleStatusWaiting, "ScrobbleStatusWaiting", u"%d plays waiting to be sent"},
    {T::ScrobbleStatusRetry, "ScrobbleStatusRetry", u"%d plays waiting; next try at %s (%s)"},
    {T::ScrobbleStatusRefused, "ScrobbleStatusRefused",
     u"Refused: %s. %d plays wait until other credentials are applied."},
    {T::ScrobbleStatusRejected, "ScrobbleStatusRejected", u"The service rejected a play, which was dropped: %s"},
    {T::KeepAlbumsWhole, "KeepAlbumsWhole", u"Play tracks of one album without cross-fade"},
    {T::ReplayGainPage, "ReplayGainPage", u"ReplayGain"},
    {T::ReplayGainMode, "ReplayGainMode", u"Gain:"},
    {T::ReplayGainOff, "ReplayGainOff", u"Off"},
    {T::ReplayGainTrack, "ReplayGainTrack", u"Track"},
    {T::ReplayGainAlbum, "ReplayGainAlbum", u"Album"},
    {T::ReplayGainAutomatic, "ReplayGainAutomatic", u"Automatic"},
    {T::ReplayGainPreAmp, "ReplayGainPreAmp", u"Pre-amp for files with a gain (dB):"},
    {T::ReplayGainUntaggedPreAmp, "ReplayGainUntaggedPreAmp", u"Pre-amp for files without (dB):"},
    {T::ReplayGainPreventClipping, "ReplayGainPreventClipping", u"Prevent clipping by the peak"},
    {T::ReplayGainRules, "ReplayGainRules",
     u"Audio files play at the level their ReplayGain tags give. Automatic takes the album's gain while the "
     u"play mode plays in order and the track's at random; a file without the chosen gain takes the other one."},
    {T::SoundServerLost, "SoundServerLost", u"The sound server was lost; reconnecting"},
    {T::CueSheetProblem, "CueSheetProblem", u"Cue sheet \"%s\": %s"},
    {T::NowPlaying, "NowPlaying", u"Now playing"},
    {T::NoLyrics, "NoLyrics", u"No lyrics"},
    {T::NowPlayingWindow, "NowPlayingWindow", u"Now playing window"},
    {T::PlaylistCovers, "PlaylistCovers", u"Show the album's cover beside its first entry"},
    {T::CalculateReplayGain, "CalculateReplayGain", u"Calculate ReplayGain"},
    {T::GainScanRunning, "GainScanRunning", u"Measuring the loudness of %d file(s)..."},
    {T::GainScanDone, "GainScanDone", u"ReplayGain written to %d file(s)."},
    {T::GainScanCancelled, "GainScanCancelled",
     u"Cancelled: ReplayGain written to %d file(s), the others are as they were."},
    {T::GainScanLeft, "GainScanLeft", u"These files keep their tags:"},
    {T::GainScanCancel, "GainScanCancel", u"Cancel"},
    {T::GainScanClose, "GainScanClose", u"Close"},
    {T::GainFaultMissing, "GainFaultMissing", u"not found"},
    {T::GainFaultReadOnly, "GainFaultReadOnly", u"read-only"},
    {T::GainFaultUnsupported, "GainFaultUnsupported", u"its format keeps no ReplayGain tags"},
    {T::GainFaultNotDecoded, "GainFaultNotDecoded", u"cannot be decoded"},
    {T::GainFaultSilent, "GainFaultSilent", u"no sound to measure"},
    {T::GainFaultNotWritten, "GainFaultNotWritten", u"cannot be written"},
    {T::GainFaultCueTrack, "GainFaultCueTrack", u"a cue track: its sheet keeps its gains"},
}};

// Walks every row at compile time and compares its id's value with its index. For example, a row
// for FileNotWritten placed at index 1 carries id 2 and makes this false.
constexpr bool InIdOrder()
{
    for (size_t i = 0; i < kTexts.size(); ++i)
        if (static_cast<size_t>(kTexts[i].Id) != i)
            return false;
    return true;
}
// Makes a table out of TOwnText order a build error, not a wrong text at run time.
static_assert(InIdOrder(), "the rows of the own texts follow TOwnText");

} // namespace

// A fixed-extent span over the whole table, in id order; callers iterate it to match file keys to
// ids.
std::span<const TOwnTextInfo, kOwnTextCount> OwnTexts() { return kTexts; }

// Direct indexing is valid because of the order check above; id must be a real text, not
// TOwnText::Count.
const TOwnTextInfo& OwnText(TOwnText id) { return kTexts[static_cast<size_t>(id)]; }

} // namespace kolvarin
