/*
 * Plays a CD track through the audio library: the entry's track text picks the zero-based track
 * and its file name picks the drive. Play creates the stream, sets the equalizer and start
 * attributes, starts it and arms a one-time end sync. Later calls work on the channel_ and drive_
 * that Play left, and positions are bytes converted with kCDBytesPerSecond.
 */
#include "audio/cd_drives.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "playback/kequalizer.h"
#include "playback/kplayers_p.h"

namespace kolvarin {

// Maps the entry's one-based track text to a zero-based track: "03" gives 2, while "", "-1", "00",
// "0" and any non-digit text give -1.
int CDTrackOfEntry(const std::string& track)
{
    if (track.empty() || track == "-1" || track == "00")
        return -1;
    int value = 0;
    for (char c : track) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value >= 1 ? value - 1 : -1;
}

// Returns the index of the first drive that equals the name or is its prefix ending at a "/":
// "/dev/sr0/x" matches "/dev/sr0" but "/dev/sr01" does not. When nothing matches, drive 0 is used.
DWORD CDDriveOfFileName(const std::u16string& fileName, const std::vector<std::string>& drives)
{
    // A drive is named by its device ("/dev/sr0"); the entry's name starts
    // with the device or with the drive's mount folder.
    const std::string name = Utf16ToFileName(fileName);
    for (size_t i = 0; i < drives.size(); ++i) {
        const std::string& drive = drives[i];
        if (!drive.empty() && name.compare(0, drive.size(), drive) == 0 &&
            (name.size() == drive.size() || name[drive.size()] == '/'))
            return static_cast<DWORD>(i);
    }
    return 0;
}

void TKCDPlayer::Play(const std::u16string& fileName)
{
    const char* proc = "TKSystem.Play";
    TKPlayState& state = State();
    BeginStart();
    const int track = CDTrackOfEntry(state.CurrentEntry.Track);
    if (track < 0) {
        FailStart(TKErrorCode::FileNotFound, fileName, -1);
        return;
    }
    drive_ = CDDriveOfFileName(fileName, audio::cdDrives());
    Log(proc, "Create cd stream " + std::to_string(drive_) + "/" + std::to_string(track) + "...");
    channel_ = BASS_CD_StreamCreate(drive_, static_cast<DWORD>(track), 0x10200);
    SetStreamInfo(state.StreamInfos, channel_);
    // A stream on a drive that is not ready counts as a failed start too.
    bool ok = channel_ != 0 && BASS_CD_IsReady(drive_);
    if (ok) {
        // The equalizer effects and start attributes are put on the channel before
        // BASS_ChannelPlay is called.
        SetupEqualizer();
        ApplyEqualizer();
        ApplyStartAttributes(PlayingSet(), false);
        ok = BASS_ChannelPlay(channel_, false);
    }
    if (!ok) {
        Free();
        FailStart(TKErrorCode::CDTrackNotPlayed, fileName, -1);
        return;
    }
    ShowMenus({.Audio = true});
    state.ChannelLength = ChannelGetLength(channel_);
    // Syncs left on the channel are removed before the end sync is set.
    RemoveSyncs(channel_);
    state.EndSyncHandle =
        BASS_ChannelSetSync(channel_, bass::kSyncEnd | bass::kSyncOneTime, 0, &TKSystem::SyncEndProc, &System());
    EnterPlaying(fileName);
    if (Config && Config->OFPReadTime && state.CurrentItem) {
        // The length in bytes becomes milliseconds, and the current entry is refreshed from the
        // item with its new time.
        state.CurrentItem->Time = TimeTextOfMilliseconds(state.ChannelLength * 1000 / kCDBytesPerSecond);
        state.CurrentEntry = *state.CurrentItem;
    }
    FinishStart(true);
}

void TKCDPlayer::Stop(bool)
{
    RemoveSyncs(channel_);
    BASS_ChannelStop(channel_);
    Free();
}

void TKCDPlayer::Free()
{
    BASS_StreamFree(channel_);
    // Zeroed so that CurrentPosition and Length report -1 afterwards.
    channel_ = 0;
}

void TKCDPlayer::Pause() { BASS_ChannelPause(channel_); }

void TKCDPlayer::Resume() { BASS_ChannelPlay(channel_, false); }

void TKCDPlayer::Update()
{
    // A drive that stops being ready, such as when the disc is ejected, stops playback.
    if (!BASS_CD_IsReady(drive_)) {
        System().Stop(true);
        return;
    }
    if (BASS_ChannelIsActive(channel_) == bass::kActivePlaying)
        ShowProgress(PlayingSet(), true);
}

void TKCDPlayer::RefreshTime() { ShowProgress(PlayingSet(), false); }

int64_t TKCDPlayer::JumpStep(int32_t milliseconds) { return PositionOfTime(milliseconds); }

// Gives whole seconds only, because integer division drops the remainder.
std::u16string TKCDPlayer::PositionText(int64_t bytes) { return SecondsText(bytes / kCDBytesPerSecond); }

int64_t TKCDPlayer::TimeOfPosition(int64_t bytes) { return bytes * 1000 / kCDBytesPerSecond; }

int64_t TKCDPlayer::PositionOfTime(int64_t milliseconds)
{
    return static_cast<int64_t>(BASS_ChannelSeconds2Bytes(channel_, milliseconds / 1000.0));
}

int64_t TKCDPlayer::CurrentPosition() { return channel_ ? StreamSetGetPosition(PlayingSet()) : -1; }

int64_t TKCDPlayer::Length() { return channel_ ? State().ChannelLength : -1; }

void TKCDPlayer::SetupEqualizer()
{
    // Adds one parametric-EQ effect per band on the current channel, so a new channel needs these
    // set again.
    for (int band = 0; band < EqualizerBandCount; ++band) {
        equalizerFX_[band] = BASS_ChannelSetFX(channel_, BASS_FX_DX8_PARAMEQ, 0);
        SetEqualizerBandDefaults(equalizerFX_[band], band);
    }
}

void TKCDPlayer::SetEqualizerBand(int band, int value) { SetEqualizerEffectGain(equalizerFX_[band], value); }

} // namespace kolvarin
