#pragma once

// The players, one per kind of medium, and the two stream-set slots that
// the audio-library file and stream players cross-fade on. Internal to the
// play system. Main thread, except the recorder (see TKStreamPlayer).

#include <array>
#include <cstdio>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "base/threadsafety.h"
#include "core/playlist/kcuesheet.h"
#include "playback/kcrossfade.h"
#include "playback/kplayer_p.h"
#include "playback/kstreamopener.h"
#include "playback/ktagreader.h"

namespace kolvarin {

// Nothing plays (type 0).
class TKNoPlayer : public TKPlayerBase {
public:
    using TKPlayerBase::TKPlayerBase;
    void Play(const std::u16string&) override {}
    void Stop(bool) override {}
    void Pause() override {}
    void Resume() override {}
    void SetVolume(bool, const TKBar&, bool) override {}
    void SetSpeed(int) override {}
    void SetBalance(int, int64_t) override {}
    void ApplyEqualizer() override;
};

// The two stream sets a new track and a fading old one play on.
struct TKChannelSlots {
    std::array<TStreamSet, 2> Sets{};
    int Index = -1; // the slot of the current track
    TKCrossFade Fade;
    // Equalizer effect handles: band × stream of the current slot.
    std::array<std::array<HFX, 4>, 10> EqualizerFX{};

    TStreamSet& Current() { return Sets[Index < 0 ? 0 : Index]; }
    const TStreamSet& Current() const { return Sets[Index < 0 ? 0 : Index]; }
};

// A medium on the slots: audio-library files and internet streams.
class TKSlotPlayer : public TKAudioPlayer {
public:
    using TKAudioPlayer::TKAudioPlayer;

    void Stop(bool fullStop) override;
    void Pause() override;
    void Resume() override;
    DWORD SyncChannel() const override;
    void SetEqualizerBand(int band, int value) override;

protected:
    TStreamSet PlayingSet() const override;
    // The slot for the new stream set: the one not fading when cross-fading;
    // a slot still fading out ends its fade here.
    void SelectChannelSlot();
    void SetupEqualizer();
    // Before the fade-out, and instead of it.
    virtual void Leaving() {}
    // The old slot slides to silence and the fade-out stop timer runs.
    void FadeOutSlot();
    // Ends the slot's stream set, fading out when `fade`.
    void EndSlot(bool fade);
};

// The part of a file a cue track plays, in bytes of its lead stream; End
// -1: to the file's end.
struct TKByteRange {
    int64_t Start = 0;
    int64_t End = -1;
};

// Seeks a new set to a cue track's start and ends it at the track's end;
// the whole file without a range.
TKByteRange ApplyCueRange(const TStreamSet& set, const std::optional<TKCueRange>& cue);
// The play mode is on and neither a quit after play nor a stop after the
// playing track waits: a cue track may run on.
bool RunsOnAllowed(const TKPlayState& state);

// The entry the play mode picks after the playing file, opened while that
// nears its end and started by the mixer at the frame after its last, so
// that only the sound changes early: the end sync, the play mode's choice,
// the status and the history follow as for any track, and the start takes
// this set over once it sounds.
struct TKNextTrack {
    TStreamSet Set{};
    std::array<std::array<HFX, 4>, 10> EqualizerFX{};
    // Compared, never followed: the entry may have left the playlist.
    const TKPlaylistEntry* Entry = nullptr;
    std::u16string FileName;
    int Index = -1; // the entry's index when it was opened
    int PlayingIndex = -1; // the playing entry's index then
    HSTREAM After = 0; // the lead stream it follows
    int BaseFrequency = 44100; // its own rate
    TKTags Tags; // its tags, as far as they came in time
    TKReplayGain SheetGain; // a cue track's from its sheet
    uint64_t TagTicket = 0; // the read of its tags when they did not
    TKByteRange Range; // of a cue track
    // The next cue track of the playing file, which the playing stream runs
    // on into from Range.Start: Set stays empty until the track change
    // hands that stream over (see TKFilePlayer::Stop).
    bool RunsOn = false;
    // Set follows After without a gap (its effects, attributes and level
    // set); else it waits, opened only, for the cross-fade's start.
    bool Joins = false;
};

// Audio files the audio library plays (type 1).
class TKFilePlayer : public TKSlotPlayer {
public:
    using TKSlotPlayer::TKSlotPlayer;
    // Opens the file off the main thread (TakeOpened goes on once it is
    // open); starts the next track that sounds already at once.
    void Play(const std::u16string& fileName) override;
    // Play of a file whose side is not known yet: the opener opens it as the
    // route probe; what opens plays here, what does not on the otherwise
    // side (PlayOnSide, with the probe's answer kept for the next start).
    void PlayAfterRouteProbe(const std::u16string& fileName, TSystemType otherwise);
    void CancelStart() override;
    // The stream set the start waits for, once the opener has it: the start
    // goes on with it, or fails as a file that cannot be opened does.
    void TakeOpened();
    // A start waits for its file.
    bool Opening() const { return openTicket_ != 0; }
    // A track change at the end of a cue track that runs on keeps the stream
    // for the next track; every other stop ends it.
    void Stop(bool fullStop) override;
    void Update() override;
    void RefreshTime() override;
    // The controls act on the next track too, so that it joins as the
    // playing one sounds (the volume is the output's, which both follow).
    void SetPosition(int64_t bytes) override;
    void SetSpeed(int speed) override;
    void SetBalance(int value, int64_t max) override;
    void SetEqualizerBand(int band, int value) override;
    // Opens the play mode's next entry once less than kNextTrackAheadMs of
    // the playing file is left to mix (and the fade time), with the play mode
    // on, when that entry is an audio file, and joins it to follow without a
    // gap; with cross-fade on only when it goes on with the playing file's
    // album and the settings keep albums whole, else it waits for the fade.
    void PrepareNext();
    // Gives the next track up unless it still follows the file that plays
    // and is still what the playlist and the play mode pick after it.
    void CheckNext();
    void DropNext();
    // The next track's index, which a random play mode picks again; -1 none.
    int NextIndex() const { return next_.Set[0] || next_.RunsOn ? next_.Index : -1; }
    // The ReplayGain settings or the play mode changed: the playing file and
    // the next track take their level anew.
    void ApplyGain();
    // The gains of the playing file and the next track read again where
    // their files are among those given, then ApplyGain.
    void ReloadGain(const std::vector<std::u16string>& files);
    // The fade sync one fade time before the end, or the end sync: by the
    // settings now in force and never at a point already passed.
    void SetEndSyncs();
    // The playing file opened again for the speaker setting now in force, at
    // its position, with its attributes, equalizer and syncs; paused stays
    // paused. Nothing when the count of streams would not change.
    void ReopenForSpeakers();
    // Bytes of the current slot's stream set.
    int64_t JumpStep(int32_t milliseconds) override;
    std::u16string PositionText(int64_t bytes) override;
    int64_t TimeOfPosition(int64_t bytes) override;
    int64_t PositionOfTime(int64_t milliseconds) override;
    int64_t CurrentPosition() override;
    int64_t Length() override;

    // How long before the end of the mixed sound the next track is opened:
    // a few play-timer ticks and a device period of margin.
    static constexpr int64_t kNextTrackAheadMs = 2000;

private:
    // The next track is fileName's and sounds already.
    bool NextSounds(const std::u16string& fileName);
    // PrepareNext's steps: the next entry opened when its time has come
    // (false: not now), and joined to the playing file.
    bool OpenNext();
    void JoinNext();
    // The next track is fileName's and waits for its start: it is taken
    // into the current slot as an opened file would be, its tags read
    // (true).
    bool TakeWaitingNext(const std::u16string& fileName);
    // The next track into slot, which takes its place.
    void TakeNext(TStreamSet& slot);
    // The start once the stream set is in the current slot: sounding, the
    // next track that sounds already was taken over.
    void Start(const std::u16string& fileName, bool sounding);
    // When the play mode's next entry is the cue track after the playing
    // one in the same file, the playing stream is set to run on into it and
    // a sync at the playing track's end changes the track; true then.
    bool PrepareRunOn();

    // The playing cue track, and its range in the current slot.
    std::optional<TKCueRange> cue_;
    TKByteRange range_;
    // The play mode's next index after the entry at playing.
    static int PickNext(int playing, const std::function<int(int)>& random);
    // The settings and the play mode let a next track join, and no stop
    // after the playing track waits; with cross-fade on only one the album
    // rule lets.
    bool MayJoin();
    // Asks for the tags of fileName: the ticket of the read.
    uint64_t ReadLevelTags(const std::u16string& fileName);
    // Waits a moment (when wait) for the tags of that read: what came
    // (ticket then 0), else nothing and ticket stays to take them by later.
    TKTags WaitLevelTags(uint64_t& ticket, bool wait);
    // The same moment's wait on the opener's thread, taking nothing.
    void AwaitLevelTags(uint64_t ticket);
    // Tags of the playing file that came after its start: its level now.
    void TakeLateTags();
    // The level of the next cue track the playing stream runs on into, from
    // the frame where that track begins.
    void SetRunOnGain();

    TKNextTrack next_;
    // The tags of the playing file; its read when they did not come in time.
    TKTags tags_;
    uint64_t tagTicket_ = 0;
    // The playing cue track's gains from its sheet, which stand for the
    // file's where it gives any.
    TKReplayGain sheetGain_;
    // Reads the tags the level and the album rule take, apart from the play
    // system's reader, which the settings may leave without tags.
    TKTagReader levelReader_{[] {}};
    // The start waiting for its file: the entry's name and the open's ticket
    // (0: none waits).
    std::u16string opening_;
    uint64_t openTicket_ = 0;
    // The side of the start that waits for the route probe when the probe
    // does not open the file; none when the start's side is known.
    std::optional<TSystemType> probeOtherwise_;
    TKStreamOpener opener_{[this] { Timers().StartTimerFromSync(TKPlayTimer::StreamOpenedTimer); }};
};

// Internet audio streams (type 2) and their recording. The recorder is
// shared with the audio library's download thread under one mutex.
class TKStreamPlayer : public TKSlotPlayer {
public:
    using TKSlotPlayer::TKSlotPlayer;
    ~TKStreamPlayer() override;

    void Play(const std::u16string& url) override;
    void Stop(bool fullStop) override;
    void Pause() override;
    void Resume() override;
    void Update() override;
    double BufferPercent() const { return bufferPercent_; }

    void RecordOn();
    void RecordOff();
    void SetRecordName(const std::string& name, bool split);
    TKSystem::TKRecorder RecorderState() const;
    // Any thread: one block of the stream `source`; see TKSystem::RecordBlock.
    void RecordBlock(uint64_t source, const void* buffer, DWORD length);
    static void RecordDownloadProc(const void* buffer, DWORD length, void* user);

protected:
    void Leaving() override;

private:
    void SetRecordPlaying(bool playing);
    void StartRecorder(const std::u16string& stationName);
    void CloseRecording() REQUIRES(recordMutex_);
    void RecordingFailed(int error) REQUIRES(recordMutex_);
    // Main thread: shows a failure the download thread noted, once.
    void ReportRecordingFailure();

    std::string url_;
    double bufferPercent_ = 0;

    // The download callback's user value: which stream a block comes from.
    struct TKRecordSource {
        TKStreamPlayer* Player;
        uint64_t Id;
    };
    std::list<TKRecordSource> recordSources_;
    uint64_t lastRecordSource_ = 0;
    // Guards the recorder, which the download thread writes to; taken alone.
    mutable Mutex recordMutex_;
    TKSystem::TKRecorder recorder_ GUARDED_BY(recordMutex_);
};

// Music CD tracks (type 7) on one channel of their own.
class TKCDPlayer : public TKAudioPlayer {
public:
    using TKAudioPlayer::TKAudioPlayer;

    void Play(const std::u16string& fileName) override;
    void Stop(bool fullStop) override;
    void Pause() override;
    void Resume() override;
    void Update() override;
    void RefreshTime() override;
    DWORD SyncChannel() const override { return channel_; }
    void SetEqualizerBand(int band, int value) override;
    // Bytes of the channel.
    int64_t JumpStep(int32_t milliseconds) override;
    std::u16string PositionText(int64_t bytes) override;
    int64_t TimeOfPosition(int64_t bytes) override;
    int64_t PositionOfTime(int64_t milliseconds) override;
    int64_t CurrentPosition() override;
    int64_t Length() override;

    // Frees the channel; the play system's end frees it the same way.
    void Free();
    HSTREAM Channel() const { return channel_; }
    DWORD Drive() const { return drive_; }
    const std::array<HFX, 10>& EqualizerFX() const { return equalizerFX_; }

protected:
    TStreamSet PlayingSet() const override { return {channel_, 0, 0, 0}; }

private:
    void SetupEqualizer();

    HSTREAM channel_ = 0;
    DWORD drive_ = 0;
    std::array<HFX, 10> equalizerFX_{};
};

// The video side's kinds (types 3 to 6) behind TKVideoSide.
class TKVideoPlayer : public TKPlayerBase {
public:
    enum class Kind { File, Audio, Stream, DVD };
    TKVideoPlayer(TKSystem& system, Kind kind) : TKPlayerBase(system), kind_(kind) {}

    void Play(const std::u16string& fileName) override;
    void CancelStart() override;
    void Stop(bool fullStop) override;
    void Pause() override;
    void Resume() override;
    void Update() override;
    void RefreshTime() override;
    void SetVolume(bool noApply, const TKBar& bar, bool mute) override;
    void SetPosition(int64_t position) override;
    void SetSpeed(int speed) override;
    void SetBalance(int value, int64_t max) override;
    void ApplyEqualizer() override;
    // The video window's spectrum while the DSP filter is on.
    bool GetSpectrumData(std::span<float> values) override;
    // Files: the video side's 100 ns units, jumping by whole seconds.
    // Discs: milliseconds of the title. Streams: none.
    int64_t JumpStep(int32_t milliseconds) override;
    std::u16string PositionText(int64_t position) override;
    // Files only: a disc's title time reaches the play system as the window's
    // time display, not as a position the side reports.
    int64_t TimeOfPosition(int64_t position) override;
    int64_t PositionOfTime(int64_t milliseconds) override;
    int64_t CurrentPosition() override;
    int64_t Length() override;

private:
    bool PlaysFile() const { return kind_ == Kind::File || kind_ == Kind::Audio; }
    // The start sequence on the graph of address: the entry's own name or
    // what its list gave.
    void Start(const std::u16string& fileName, const std::u16string& address);
    // A start that failed: the old status, the problem, the graph torn
    // down, a full stop, and the play mode's next entry. The stop comes
    // before the problem when the graph was built (stopFirst).
    void AbortStart(const char* proc, TKErrorCode code, const std::u16string& fileName, bool stopFirst);
    // The video side's preparation, then the main window's menus and the
    // default streams.
    void PrepareVideo(bool dvd, int index);
    // The common start once the graph runs: history, play marks, length.
    void InitPlaySystem(const std::u16string& fileName);
    void ShowVideoTime(int64_t position);

    Kind kind_;
    // A stream list is on its way; the start goes on when it arrives.
    bool fetching_ = false;
    // Counts the starts, so a list that arrives late for its start is dropped.
    uint64_t starts_ = 0;
};

// A band's effect at its centre and width with 0 dB; the gain of a slider
// value on one effect. A missing effect (0) is left alone.
void SetEqualizerBandDefaults(HFX fx, int band);
void SetEqualizerEffectGain(HFX fx, int value);

// The stream information of a channel that just opened, as the only record.
void SetStreamInfo(std::vector<TKStreamInfo>& infos, DWORD handle);

// One player of each kind; the slots belong to the file and stream players.
struct TKPlayers {
    explicit TKPlayers(TKSystem& system);
    TKPlayer& Of(TSystemType type);

    TKChannelSlots Slots;
    TKNoPlayer None;
    TKFilePlayer File;
    TKStreamPlayer Stream;
    TKCDPlayer CD;
    TKVideoPlayer Video, VideoAudio, VideoStream, DVD;
};

} // namespace kolvarin
