#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kfiles.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "ffload/ffload.h"
#include "playback/kgainlevel.h"
#include "playback/kplayers_p.h"

namespace kolvarin {

namespace {

struct TKDecoder {
    std::u16string_view Extensions[3];
    TFileCreator Creator;
};

constexpr TKDecoder kDecoders[] = {
    {{u".mpc", u".mpp", u".mp+"}, &BASS_MPC_StreamCreateFile},
    {{u".ape", u".mac"}, &BASS_APE_StreamCreateFile},
    {{u".aac"}, &BASS_AAC_StreamCreateFile},
    {{u".mp4", u".m4a"}, &BASS_MP4_StreamCreateFile},
    {{u".wv"}, &BASS_WV_StreamCreateFile},
    {{u".ac3"}, &BASS_AC3_StreamCreateFile},
    {{u".flac", u".fla"}, &BASS_FLAC_StreamCreateFile},
    {{u".tta"}, &BASS_TTA_StreamCreateFile},
    {{u".ofr", u".ofs"}, &BASS_OFR_StreamCreateFile},
};

} // namespace

TFileCreator DecoderOfFileName(const std::u16string& fileName)
{
    const std::u16string ext = WideLowerCase(ExtractFileExtW(fileName));
    for (const auto& decoder : kDecoders)
        for (auto e : decoder.Extensions)
            if (!e.empty() && e == ext)
                return decoder.Creator;
    // The video side's types play here only as the route probe found them:
    // by the call that takes any format, with no refusal before it that
    // would open the file once more.
    const TSystemType type = SystemTypeOfFileName(fileName, true, {});
    if (type == TSystemType::DirectXAudio || type == TSystemType::DirectXVideo)
        return &BASS_FFMPEG_StreamCreateFile;
    return &BASS_StreamCreateFile;
}

HSTREAM StreamSetCreateMediumFile(const std::u16string& fileName, TStreamSet& set, int speakers)
{
    const TFileCreator creator = DecoderOfFileName(fileName);
    const HSTREAM stream = StreamSetCreateFile(creator, fileName, set, speakers, 0);
    if (stream || creator == &BASS_FFMPEG_StreamCreateFile || BASS_ErrorGetCode() != bass::kErrorFileForm)
        return stream;
    return StreamSetCreateFile(&BASS_FFMPEG_StreamCreateFile, fileName, set, speakers, 0);
}

double BitrateKbps(int64_t fileSize, double seconds)
{
    // Nothing from a zero (or unknown) length.
    if (!(seconds > 0))
        return 0;
    const double kbps = static_cast<double>(fileSize) * 8.0 / seconds / 1000.0;
    return std::isfinite(kbps) && kbps >= 0 ? kbps : 0;
}

std::string StreamTypeName(DWORD channelType)
{
    if (channelType & bass::kCtypeCodec)
        if (std::string name = ffload::CodecName(static_cast<int>(channelType & ~bass::kCtypeCodec)); !name.empty())
            return name;
    switch (channelType) {
    case 0x10002: return "Ogg Vorbis";
    case 0x10003: return "MPEG layer 1";
    case 0x10004: return "MPEG layer 2";
    case 0x10005: return "MPEG layer 3";
    case 0x10006: return "Audio IFF";
    case 0x10200: return "Music CD";
    case 0x10500: return "WavPack Audio";
    case 0x10700: return "Monkey Audio";
    case 0x10900:
    case 0x10901: return "Free Lossless Audio Codec";
    case 0x10a00: return "Musepack Audio";
    case 0x10b00: return "Advanced Audio Codec";
    case 0x10b01: return "Mpeg-4";
    case 0x11000: return "Dolby Digital Audio";
    case 0x40000: return "Wavestream";
    case 0x50001: return "Wavestream (pcm)";
    case 0x50003: return "Wavestream (float)";
    default: return "Unknown type(" + std::to_string(channelType) + ")";
    }
}

void SetStreamInfo(std::vector<TKStreamInfo>& infos, DWORD handle)
{
    infos.assign(1, TKStreamInfo{});
    TKStreamInfo& info = infos[0];
    BassChannelInfo channel;
    if (!BASS_ChannelGetInfo(handle, &channel))
        return;
    info.Valid = true;
    info.Kind = 2;
    info.Codec = StreamTypeName(channel.ctype);
    info.SampleRateKHz = channel.freq / 1000.0;
    info.Channels = static_cast<int>(channel.chans);
    // Bitrate from the file's size and the length; nothing from a zero length.
    // An internet stream has neither: the decoder's (or the station's) own.
    const double seconds = BassBytesToMilliseconds(handle, ChannelGetLength(handle)) / 1000.0;
    struct stat st {};
    float kbps = 0;
    if (channel.filename && ::stat(channel.filename, &st) == 0)
        info.BitrateKbps = BitrateKbps(st.st_size, seconds);
    else if (BASS_ChannelGetAttribute(handle, bass::kAttribBitrate, &kbps))
        info.BitrateKbps = kbps;
}

void TKFilePlayer::Play(const std::u16string& fileName)
{
    const char* proc = "TKSystem.Play";
    BeginStart();
    SelectChannelSlot();
    cue_ = ParseCueTrackFileName(fileName);
    const std::u16string media = cue_ ? cue_->File : fileName;
    if (!KFileExists(media)) {
        DropNext();
        FailStart(TKErrorCode::FileNotFound, media, 0);
        return;
    }
    Log(proc, "Create stream " + Quoted(Utf16ToUtf8(fileName)) + "...");
    // The next track the mixer started where the last one ended has its
    // effects and attributes, and sounds: nothing may silence it now.
    if (NextSounds(fileName)) {
        TakeNext(Slots().Current());
        Start(fileName, true);
        return;
    }
    // One opened ahead for a cross-fade starts with the fade-out, in the
    // same turn of the event loop.
    if (TakeWaitingNext(fileName)) {
        Start(fileName, false);
        return;
    }
    DropNext();
    // The tags are read while the file opens; the opener waits a moment for
    // them, so that the start has its level and the window waits for nothing.
    const uint64_t tags = tagTicket_ = ReadLevelTags(media);
    opening_ = fileName;
    openTicket_ = opener_.Open(media, State().SpeakerCount,
                               probeOtherwise_ ? TKStreamOpener::TOpen::RouteProbe : TKStreamOpener::TOpen::Medium,
                               [this, tags] { AwaitLevelTags(tags); });
    // A device let go while nothing played is taken back while the file
    // opens, not after it.
    BASS_Start();
}

void TKFilePlayer::PlayAfterRouteProbe(const std::u16string& fileName, TSystemType otherwise)
{
    probeOtherwise_ = otherwise;
    Play(fileName);
    if (openTicket_ == 0)
        probeOtherwise_.reset();
}

void TKFilePlayer::CancelStart()
{
    if (openTicket_ == 0)
        return;
    Log("TKSystem.Play", "Create stream " + Quoted(Utf16ToUtf8(opening_)) + " given up");
    openTicket_ = 0;
    probeOtherwise_.reset();
    opener_.Cancel();
    RestoreScrollLabel();
}

void TKFilePlayer::TakeOpened()
{
    if (openTicket_ == 0)
        return;
    std::optional<TStreamSet> opened = opener_.Take(openTicket_);
    if (!opened)
        return;
    openTicket_ = 0;
    const std::optional<TSystemType> otherwise = std::exchange(probeOtherwise_, std::nullopt);
    // The entry may have left the playlist while its file opened.
    if (CurrentIndex() < 0) {
        StreamSetFree(*opened);
        RestoreScrollLabel();
        return;
    }
    if (otherwise && !StreamSetAssigned(*opened)) {
        // The route probe's answer: the other side plays it, and opens it
        // there.
        StreamSetFree(*opened);
        tagTicket_ = 0;
        RestoreScrollLabel();
        PlayOnSide(opening_, *otherwise);
        return;
    }
    if (otherwise)
        StartTagRead(opening_, TSystemType::BassFile);
    Slots().Current() = *opened;
    range_ = ApplyCueRange(Slots().Current(), cue_);
    Start(opening_, false);
}

void TKFilePlayer::Start(const std::u16string& fileName, bool sounding)
{
    const char* proc = "TKSystem.Play";
    TKPlayState& state = State();
    TStreamSet& slot = Slots().Current();
    SetStreamInfo(state.StreamInfos, slot[0]);
    if (!StreamSetAssigned(slot)) {
        Log(proc, "Create stream " + Quoted(Utf16ToUtf8(fileName)) + " failed!");
        FailStart(TKErrorCode::StreamCreate, fileName, -1);
        MoveOnAfterFailure();
        return;
    }
    if (!sounding) {
        SetupEqualizer();
        ApplyEqualizer();
        ApplyStartAttributes(slot, true);
        // A next track opened ahead has its tags, unless they were late.
        if (tagTicket_ != 0)
            tags_ = WaitLevelTags(tagTicket_, false);
        sheetGain_ = cue_ ? State().Medium.Tags.Gain : TKReplayGain();
        StreamSetSetGain(slot, ReplayGainFactor(tags_.Gain, sheetGain_, ConfigOrDefaults()));
    } else {
        ApplyEqualizer();
        System().SetSpeed(state.SpeedValue);
        System().SetVolume(false, state.VolumeBar);
        Slots().Fade.MediumPlays();
    }
    if (!sounding && !StreamSetPlay(slot, false, 0)) {
        Log(proc, "Play stream failed!");
        StreamSetFree(slot);
        FailStart(TKErrorCode::StreamPlay, fileName, -1);
        MoveOnAfterFailure();
        return;
    }
    Log(proc, "Play stream ok");
    ShowMenus({.Audio = true});
    state.ChannelLength = (range_.End >= 0 ? range_.End : StreamSetGetLength(slot)) - range_.Start;
    if (Config && Config->OFPReadTime && state.CurrentItem) {
        // The stream that plays measured it: the file is not opened again.
        Log(proc, "Read media length");
        state.CurrentItem->Time = state.CurrentEntry.Time =
            TimeTextOfMilliseconds(StreamSetBytesToMilliseconds(slot, state.ChannelLength));
    }
    SetEndSyncs();
    EnterPlaying(fileName);
    FinishStart(true);
    PrepareNext();
}

void TKFilePlayer::SetEndSyncs()
{
    TKPlayState& state = State();
    const TStreamSet& slot = Slots().Current();
    // Syncs of an earlier call would fire twice.
    RemoveSyncs(slot[0]);
    if (PrepareRunOn())
        return;
    const int64_t lengthMs = StreamSetBytesToMilliseconds(slot, state.ChannelLength);
    const int fade = FadeTime();
    int64_t fadeAt = -1;
    // A next track that joins without a gap stands in for the fade; a stop
    // after the track lets it play to its end.
    if (Config && Config->Fader.Enabled && fade > 0 && fade < lengthMs && !next_.Joins && !state.StopAfterCurrent)
        fadeAt = range_.Start + state.ChannelLength - StreamSetSecondsToBytes(slot, fade / 1000.0);
    // A position sync behind the playing point would never fire.
    if (fadeAt > StreamSetGetPosition(slot)) {
        state.FadeSyncHandle =
            StreamSetSetSync(slot, bass::kSyncPos | bass::kSyncOneTime, &TKSystem::SyncFadeOutProc, &System(), fadeAt);
    } else {
        state.EndSyncHandle =
            StreamSetSetSync(slot, bass::kSyncEnd | bass::kSyncOneTime, &TKSystem::SyncEndProc, &System(), 0);
    }
}

void TKFilePlayer::ReopenForSpeakers()
{
    const char* proc = "TKSystem.ApplySpeakers";
    TKPlayState& state = State();
    const int speakers = std::min<int>(Config ? Config->Speakers : 2, state.DeviceSpeakers);
    if (StreamSetStreamCount(speakers) == StreamSetStreamCount(state.SpeakerCount)) {
        state.SpeakerCount = speakers;
        return;
    }
    TStreamSet& slot = Slots().Current();
    const int64_t position = StreamSetGetPosition(slot);
    RemoveSyncs(slot[0]);
    StreamSetStop(slot);
    StreamSetFree(slot);
    state.SpeakerCount = speakers;
    const std::u16string media = cue_ ? cue_->File : state.CurrentEntry.FileName;
    Log(proc, "Create stream " + Quoted(Utf16ToUtf8(media)) + " for " + std::to_string(speakers) + " speakers");
    StreamSetCreateMediumFile(media, slot, speakers);
    if (!StreamSetAssigned(slot)) {
        Log(proc, "Create stream failed!");
        System().Stop(true);
        return;
    }
    SetupEqualizer();
    ApplyEqualizer();
    StreamSetSetPosition(slot, position);
    if (next_.RunsOn)
        next_.After = slot[0];
    if (range_.End >= 0)
        StreamSetSetEnd(slot, next_.RunsOn ? next_.Range.End : range_.End);
    // The attributes the player set, not the ones read: a fade-in may be
    // half-way, and the new set must not stay at that volume.
    StreamSetSetAttributes(slot, state.ChannelFrequency, kFullVolume, state.ChannelBalance);
    StreamSetSetGain(slot, ReplayGainFactor(tags_.Gain, sheetGain_, ConfigOrDefaults()));
    SetRunOnGain();
    if (SysPlayed)
        StreamSetPlay(slot, false, 0);
    SetEndSyncs();
}

void TKSystem::SetEndSyncs()
{
    if (SysActive && state_->SystemType == TSystemType::BassFile)
        players_->File.SetEndSyncs();
    players_->File.CheckNext();
}

void TKSystem::ApplyReplayGain() { players_->File.ApplyGain(); }

void TKSystem::ReloadReplayGain(const std::vector<std::u16string>& files) { players_->File.ReloadGain(files); }

void TKSystem::ApplySpeakers()
{
    if (SysActive && state_->SystemType == TSystemType::BassFile)
        players_->File.ReopenForSpeakers();
    players_->File.CheckNext();
}

int64_t TKFilePlayer::JumpStep(int32_t milliseconds) { return PositionOfTime(milliseconds); }

std::u16string TKFilePlayer::PositionText(int64_t bytes)
{
    const int64_t milliseconds = TimeOfPosition(bytes);
    return milliseconds < 0 ? std::u16string() : SecondsText(milliseconds / 1000);
}

int64_t TKFilePlayer::TimeOfPosition(int64_t bytes)
{
    return Slots().Index < 0 ? -1 : StreamSetBytesToMilliseconds(Slots().Current(), bytes);
}

int64_t TKFilePlayer::PositionOfTime(int64_t milliseconds)
{
    return Slots().Index < 0 ? 0 : StreamSetSecondsToBytes(Slots().Current(), milliseconds / 1000.0);
}

int64_t TKFilePlayer::CurrentPosition()
{
    return Slots().Index < 0 ? -1 : std::max<int64_t>(StreamSetGetPosition(Slots().Current()) - range_.Start, 0);
}

int64_t TKFilePlayer::Length() { return Slots().Index < 0 ? -1 : State().ChannelLength; }

void TKFilePlayer::Update()
{
    const TStreamSet& slot = Slots().Current();
    const DWORD active = StreamSetIsActive(slot);
    if (SysPlayed && active == bass::kActiveStopped) {
        System().EndOfTrack();
        return;
    }
    if (active != bass::kActivePlaying)
        return;
    ShowProgress(slot, true, range_.Start);
    TakeLateTags();
    CheckNext();
    PrepareNext();
}

void TKFilePlayer::RefreshTime() { ShowProgress(Slots().Current(), false, range_.Start); }

} // namespace kolvarin
