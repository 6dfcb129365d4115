/*
 * Shared steps for starting and showing a medium, BASS parts of TKAudioPlayer, and TKPlayers,
 * which holds one player per system type. BeginStart saves the status text and icon that FailStart
 * restores, so a failed start shows what was there before. FailedStarts counts starts since the
 * last EnterPlaying, and MoveOnAfterFailure stops posting moves once it reaches the playlist's
 * size. Status text, icon, time and progress all go through the owning TKSystem.
 */
#include "playback/kplayer_p.h"

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kglobals.h"
#include "core/text/kwideformat.h"
#include "playback/kplayers_p.h"

namespace kolvarin {

TKPlayerBase::TKPlayerBase(TKSystem& system) : system_(system) {}

// Every player works on the same slots, held by the system's players.
TKChannelSlots& TKPlayerBase::Slots() const { return system_.players_->Slots; }

// A negative count means no fade, as does no Config.
int TKPlayerBase::FadeTime() { return Config ? std::max<int>(Config->Fader.Count, 0) : 0; }

void TKPlayerBase::SaveScrollLabel()
{
    Log("TKSystem.Play", "Save scrolllabel");
    State().SavedStatusText = StatusText();
    State().SavedStatusIcon = system_.properties_.StatusIcon.Value();
}

void TKPlayerBase::RestoreScrollLabel()
{
    Log("TKSystem.Play", "Restore scrolllabel");
    system_.ShowStatusIcon(State().SavedStatusIcon);
    ShowStatusText(State().SavedStatusText);
}

void TKPlayerBase::ChangeStatusWait()
{
    Log("TKSystem.Play", "Change to wait icon");
    system_.ShowStatusIcon(TKStatusIcon::Wait);
    Log("TKSystem.Play", "Change to wait status");
    ShowStatusText(State().Texts.Loading);
}

void TKPlayerBase::ChangeStatusReady()
{
    Log("TKSystem.Play", "Change to ready icon");
    system_.ShowStatusIcon(TKStatusIcon::Stopped);
}

void TKPlayerBase::ChangeStatusConnecting()
{
    Log("TKSystem.Play", "Change to connecting icon");
    system_.ShowStatusIcon(TKStatusIcon::Wait);
    Log("TKSystem.Play", "Change to connecting status");
    ShowStatusText(State().Texts.Connecting);
}

void TKPlayerBase::BeginStart()
{
    System().ResetDirectX(true);
    SaveScrollLabel();
    ChangeStatusWait();
    // The configured speakers capped by the device's: 6 asked on a 2-speaker device gives 2; 2
    // without Config.
    State().SpeakerCount = std::min<int>(Config ? Config->Speakers : 2, State().DeviceSpeakers);
}

void TKPlayerBase::EnterPlaying(const std::u16string& historyName)
{
    // A start that plays resets the failure count.
    State().FailedStarts = 0;
    State().StartedAt = std::chrono::steady_clock::now();
    SysActive = true;
    SysPlayed = true;
    SysPaused = false;
    if (History)
        History->Add(historyName);
}

void TKPlayerBase::FinishStart(bool seekable)
{
    TKPlayState& state = State();
    // Tags read while the medium started are shown with it.
    system_.ApplyReadTags();
    MarkPlaying();
    // An unseekable medium gets position -1 and a range of 100 instead of its length.
    system_.ShowProgress({seekable ? 0 : -1, seekable, seekable ? state.ChannelLength : 100, 0});
    System().SetBalance(state.BalanceValue);
    ShowPlaying();
    // The digits at once, not blanks until the play timer's first look.
    RefreshTime();
    state.Seekable = seekable;
    system_.NotifyMediumStarted();
}

void TKPlayerBase::TagsChanged() { system_.NotifyTagsChanged(); }

void TKPlayerBase::FailStart(TKErrorCode code, const std::u16string& fileName, int extra)
{
    RestoreScrollLabel();
    System().ShowMediaProblem(code, fileName, extra);
}

void TKPlayerBase::MoveOnAfterFailure()
{
    TKPlayState& state = State();
    const int index = CurrentIndex();
    // Nothing moves on with play mode off, in mode 1, or when the current entry is not in the
    // playlist.
    if (!Config || !Config->PlayMode.Enabled || Config->PlayMode.Mode == 1 || index < 0)
        return;
    // With 3 entries, the third failure in a row logs and resets instead of moving on.
    if (++state.FailedStarts >= PlaylistCount()) {
        Log("TKSystem.Play", kNoEntryPlayable);
        state.FailedStarts = 0;
        return;
    }
    System().PostMoveOn(index);
}

int TKPlayerBase::CurrentIndex()
{
    const TKPlaylistEntry* entry = State().CurrentItem;
    return Playlist && entry ? Playlist->IndexOf(entry) : -1;
}

void TKPlayerBase::MarkPlaying()
{
    // Clears the other entries' marks, so only the current one shows as playing.
    PlaylistClearPlayed();
    if (State().CurrentItem)
        State().CurrentItem->PlayState = true;
    PlaylistHooks().RefreshPlaylist.Emit();
}

void TKPlayerBase::ShowPlaying()
{
    TKPlayState& state = State();
    Timers().SetTimer(TKPlayTimer::PlayTimer, true, 333);
    system_.ShowStatusIcon(TKStatusIcon::Play);
    state.PlayingTitle = WideFormat(state.Texts.IsPlaying, state.CurrentEntry.Caption);
    ShowStatusText(state.PlayingTitle);
}

void TKAudioPlayer::ApplyStartAttributes(const TStreamSet& set, bool honourMute)
{
    TKPlayState& state = State();
    // The set's own attributes are read, then its volume set to 0 so it starts silent until the
    // slides below.
    StreamSetGetAttributes(set, state.ChannelFrequency, state.ChannelVolume, state.ChannelBalance);
    StreamSetSetAttributes(set, state.ChannelFrequency, 0, state.ChannelBalance);
    state.BaseFrequency = state.ChannelFrequency;
    System().SetSpeed(state.SpeedValue);
    System().SetVolume(false, state.VolumeBar);
    // What starts now is not fading, whatever the slots still do.
    Slots().Fade.MediumPlays();
    // The set comes up from 0 as the volume's slide took it there when the
    // volume was the channel's.
    const bool volumeSlides = Config && Config->Fader.VolumeEnabled;
    // Without a fade (or muted when honourMute) the set goes to full volume, sliding over the
    // volume fader's time when that is on.
    if (!Config || !Config->Fader.Enabled || (honourMute && Config->Mute)) {
        if (volumeSlides)
            StreamSetSlideAttributes(set, state.ChannelFrequency, kFullVolume,
                                     std::max<int>(Config->Fader.VolumeCount, 0), state.ChannelBalance);
        else
            StreamSetSetAttributes(set, state.ChannelFrequency, kFullVolume, state.ChannelBalance);
        return;
    }
    // The fade-in: from 0 to full over FadeTime() ms.
    StreamSetSetAttributes(set, state.ChannelFrequency, 0, state.ChannelBalance);
    StreamSetSlideAttributes(set, state.ChannelFrequency, kFullVolume, FadeTime(), state.ChannelBalance);
}

bool TKAudioPlayer::GetSpectrumData(std::span<float> values)
{
    const HSTREAM lead = PlayingSet()[0];
    // DWORD(-1) is BASS's failure; no lead stream gives false. values must hold the 512 floats of
    // BASS_DATA_FFT1024.
    return lead != 0 && BASS_ChannelGetData(lead, values.data(), BASS_DATA_FFT1024) != DWORD(-1);
}

void TKAudioPlayer::RemoveSyncs(DWORD channel)
{
    TKPlayState& state = State();
    if (state.FadeSyncHandle)
        BASS_ChannelRemoveSync(channel, state.FadeSyncHandle);
    if (state.EndSyncHandle)
        BASS_ChannelRemoveSync(channel, state.EndSyncHandle);
    // Zeroed either way, so no later removal uses a stale handle.
    state.FadeSyncHandle = 0;
    state.EndSyncHandle = 0;
}

void TKPlayerBase::ShowTimeOf(int64_t milliseconds)
{
    const int mode = Config ? Config->TimeMode : 0;
    // Other time modes show nothing here.
    if (mode != 0 && mode != 1)
        return;
    const int seconds = static_cast<int>(milliseconds / 1000 % 60);
    const int minutes = static_cast<int>(milliseconds / 60000 % 60);
    // 3723000 ms shows 01:02:03; hours wrap at 24.
    const int hours = static_cast<int>(milliseconds / 3600000 % 24);
    system_.ShowTime({hours, minutes, seconds, mode == 1});
}

std::u16string TKPlayerBase::SecondsText(int64_t seconds)
{
    // Hours are not wrapped: 3725 gives "01:02:05".
    return WideFormat(u"%.2d:%.2d:%.2d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

void TKAudioPlayer::ShowProgress(const TStreamSet& set, bool poll, int64_t origin)
{
    const bool remaining = Config && Config->TimeMode == 1;
    // origin is taken off, and a position before it counts as 0.
    const int64_t position = std::max<int64_t>(StreamSetGetPosition(set) - origin, 0);
    if (poll)
        ShowProgressPosition(position);
    // In remaining mode the shown time is ChannelLength minus the position.
    ShowTimeOf(StreamSetBytesToMilliseconds(set, remaining ? State().ChannelLength - position : position));
}

TKPlayers::TKPlayers(TKSystem& system)
    : None(system),
      File(system),
      Stream(system),
      CD(system),
      Video(system, TKVideoPlayer::Kind::File),
      VideoAudio(system, TKVideoPlayer::Kind::Audio),
      VideoStream(system, TKVideoPlayer::Kind::Stream),
      DVD(system, TKVideoPlayer::Kind::DVD)
{}

TKPlayer& TKPlayers::Of(TSystemType type)
{
    switch (type) {
    case TSystemType::BassFile: return File;
    case TSystemType::BassStream: return Stream;
    case TSystemType::DirectXVideo: return Video;
    case TSystemType::DirectXAudio: return VideoAudio;
    case TSystemType::DirectXStream: return VideoStream;
    case TSystemType::DVD: return DVD;
    case TSystemType::CDTrack: return CD;
    // None, and any value not listed, falls to the None player.
    case TSystemType::None: break;
    }
    return None;
}

} // namespace kolvarin
