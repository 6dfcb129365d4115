#pragma once

// The play system: turns a playlist entry into sound by its system type,
// moves on by the play mode, polls the running medium and carries the
// user's volume, balance, speed, seek and equalizer changes. Each kind of
// medium has one player object (playback/kplayers_p.h) that the play system
// dispatches to; audio-library files and streams cross-fade on two
// stream-set slots. Main thread only, except the audio library's callbacks
// (SyncFadeOutProc, SyncEndProc, the stream's download callback), which
// touch nothing but what they document.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/property.h"
#include "base/signal.h"
#include "core/playlist/kplaylist.h"
#include "core/settings/ksystemtypes.h"
#include "core/system/kerrors.h"
#include "playback/kbass.h"
#include "playback/kplaytimerhost.h"
#include "playback/kstreamset.h"
#include "playback/ktagcaption.h"
#include "playback/kvideoside.h"

namespace kolvarin {

// A skin bar as the play system reads it.
struct TKBar {
    int64_t Max = 100;
    int64_t Position = 0;
};

// A stream no decoder was found for: its kind and format.
struct TKMissingDecoder {
    uint8_t Kind = 0; // 1 video, 2 audio, 3 subtitle
    std::string Format;
};

// One record of the stream information of the current medium. Valid: the
// stream is in use (selected); an unused one may list the decoders that
// were missing for it.
struct TKStreamInfo {
    bool Valid = false;
    uint8_t Kind = 0; // 1 video, 2 audio, 3 subtitle
    std::string Codec;
    double SampleRateKHz = 0;
    int Channels = 0;
    double BitrateKbps = 0;
    int Width = 0;
    int Height = 0;
    int BitDepth = 0;
    std::string Language; // subtitles
    std::u16string TrackName; // subtitles
    std::vector<TKMissingDecoder> MissingDecoders;
};

// Why the last graph could not be built or started: the media problem's
// code (0: it did not fail) and the reason.
struct TKStreamError {
    int32_t Code = 0;
    std::string Text;
};

// What the play system is doing.
enum class TKPlayStatus { Stopped, Playing, Paused };

// The medium that plays, as its listeners see it. The tags are those the
// playing caption comes from (read when the settings read tags on playing);
// an internet stream's title is its current title, its station its name.
// A file's tags and cover are read off the main thread: a start tells what
// was read by then, a TagsChanged what came later.
struct TKMedium {
    int Index = -1; // its playlist entry; -1 none
    std::u16string FileName; // file name or address
    std::u16string Caption; // the playlist caption
    TKTags Tags;
    std::u16string Station;
    std::string CoverUrl; // file:// URL of its cover picture; empty: none (yet)
    int64_t LengthMs = -1; // -1: no known length (streams)
    std::u16string Date, Genre; // a cue track's, from its sheet; empty: none
    bool Stream = false;
    bool operator==(const TKMedium&) const = default;
};

// The user-interface texts the play system shows (English defaults until
// the language texts exist).
struct TKPlayTexts {
    std::u16string Loading = u"Loading...";
    std::u16string Connecting = u"Connecting...";
    std::u16string Ready = u"Ready";
    std::u16string Paused = u"Paused";
    std::u16string IsPlaying = u"[ %s is playing ]";
    std::u16string Buffering = u"[ Buffering %3.1f %s ]";
    std::u16string OutputLost = u"The sound server was lost; reconnecting";
};

// What happens in the play system, told to whoever listens, each where it
// really happens. Listeners run on the main thread inside the play system's
// call; they may call the play system's getters, and should leave its
// operations to the event loop.
struct TKPlayEvents {
    // A medium has started; its tags as far as they are known. A start of
    // the medium that played is a start too.
    TKSignal<const TKMedium&> MediumStarted;
    // The tags of the playing medium changed (a stream's next title).
    TKSignal<const TKMedium&> TagsChanged;
    // The position jumped (a seek): the new time in milliseconds.
    TKSignal<int64_t> Seeked;
    // A problem the user should hear of at once (a medium that did not
    // start, a lost output, a failed recording), when the settings ask for
    // balloons: its text.
    TKSignal<const std::u16string&> Problem;
};

// The icon of the status line. Ready: nothing plays after a step of the
// playlist (adding, sorting).
enum class TKStatusIcon { Stopped, Wait, Play, Paused, Ready };

// The progress bar in the running medium's unit (bytes, a video's time, a
// disc title's seconds). Tag -1 marks a medium without known length.
struct TKProgress {
    int Tag = 0;
    bool Enabled = false;
    int64_t Max = 100;
    int64_t Position = 0;
    bool operator==(const TKProgress&) const = default;
};

// The time digits: hours, minutes, seconds, counting down when Remaining;
// -1 each shows blank digits.
struct TKTimeShown {
    int Hours = -1, Minutes = -1, Seconds = -1;
    bool Remaining = false;
    bool operator==(const TKTimeShown&) const = default;
};

// Which of the main menu's submenus the running medium takes: audio,
// live stream (recording) and video; none before the first start.
struct TKMediumMenus {
    bool Audio = false;
    bool LiveStream = false;
    bool Video = false;
    bool operator==(const TKMediumMenus&) const = default;
};

// The play mode: on or off, and the mode 1..4 it keeps.
struct TKPlayModeValue {
    bool Enabled = false;
    int Mode = 0;
    bool operator==(const TKPlayModeValue&) const = default;
};

class TKSystem;

// The play system's state as values with listeners (see TKProperty): only
// the play system sets them, and each tells a real change once. A start
// over a playing medium is one change: no stop in between is told.
struct TKPlayProperties {
    template <class T>
    using Property = TKProperty<T, TKSystem>;

    Property<TKPlayStatus> Status{TKPlayStatus::Stopped};
    // Where the medium plays, as the last update or seek found it, and its
    // length; -1 when it tells no time (nothing plays, a stream).
    Property<int64_t> PositionMs{-1};
    Property<int64_t> LengthMs{-1};
    // The volume the user set, 0..1 (mute leaves it as it is).
    Property<double> Volume{0.0};
    // The balance 0..200, 100 the middle.
    Property<int> Balance{100};
    // The speed step 1..12 (4 the normal rate).
    Property<int> Speed{4};
    Property<TKPlayModeValue> PlayMode;
    // Playback stops at the end of the playing track.
    Property<bool> StopAfterCurrent{false};
    // The medium that plays or played last, with its tags.
    Property<TKMedium> Medium;
    // What the status line shows of the play: "Loading...", the title of
    // what plays (an internet stream's current one), "Paused", "Ready" ...
    Property<std::u16string> StatusText;
    Property<TKStatusIcon> StatusIcon{TKStatusIcon::Stopped};
    Property<TKProgress> Progress;
    Property<TKTimeShown> Time;
    Property<TKMediumMenus> Menus;
    // An internet stream is being recorded.
    Property<bool> Recording{false};
};

struct TKPlayState;
struct TKPlayers;
class TKPlayer;
class TKTagReader;
class TKEntryReader;

class TKSystem {
public:
    TKSystem();
    // Frees the streams it still holds.
    ~TKSystem();
    TKSystem(const TKSystem&) = delete;
    TKSystem& operator=(const TKSystem&) = delete;

    // Neither is owned; null restores the do-nothing default.
    void SetTimerHost(TKPlayTimerHost* timers);
    void SetVideoSide(TKVideoSide* video);
    // Listeners of what happens (see TKPlayEvents) and of its state.
    TKPlayEvents& Events() { return events_; }
    TKPlayProperties& Properties() { return properties_; }
    // Asks the program to end (quit after play); empty does nothing.
    void SetTerminateRequest(std::function<void()> terminate);
    // What the opened output reported (BassInfo's speakers).
    void SetDeviceSpeakers(int speakers);

    // --- play, stop, pause --------------------------------------------------
    void Play(int index);
    void StartPlay();
    void Stop(bool fullStop);
    void Pause();
    void PlayNext(bool force);
    void PlayPrevious(bool force);
    void PlayNextOrPrevious(bool back, bool forward, int index, bool force);
    void VideoIsFinished();
    void ShowMediaProblem(TKErrorCode code, const std::u16string& fileName, int extra);
    void ResetDirectX(bool fullStop);
    void StopDirectX();
    void SwapMemory();
    // True when "/q" was given: clears it and asks the program to end.
    bool CheckQuitAfterPlay();
    // Frees both stream-set slots (shutdown: the audio library goes next).
    void FreeChannelSlots();

    // --- main-window timer handlers (main thread) ----------------------------
    void PlayTimerTimer();
    void SyncFadeOutProcStartTimerTimer();
    void SyncEndProcStartTimerTimer();
    void FadeOutStopTimerTimer();
    // A file that stopped without its sync: the play timer saw it.
    void EndOfTrack();
    // The play mode's next entry after a failed start.
    void MoveOnTimerTimer();
    // The tag reader has read the starting medium's tags and cover.
    void TagsReadTimerTimer();
    // The file a start waits for is open: the start goes on.
    void StreamOpenedTimerTimer();
    // Reads for added entries are back: the entries take what they found.
    void EntriesReadTimerTimer();

    // --- update and time display ---------------------------------------------
    void Update();
    // The analyzer's values of the running medium: the audio library's 1024-
    // point FFT (512 magnitudes) for files, internet streams and CD tracks.
    // False, with the values zeroed, when nothing plays or pauses or the
    // medium gives none.
    bool GetSpectrumData(std::span<float> values);
    void RefreshTimeDisplay();

    // --- volume, position, speed, balance ------------------------------------
    void SetVolume(bool noApply, TKBar& bar);
    void SetPosition(const TKBar& bar);
    void SetSpeed(int speed);
    void SetBalance(int value, int64_t max = 200);
    // The skin's volume bar that a starting medium applies.
    TKBar& VolumeBar();
    // That volume as 0..1.
    double Volume() const;
    // The speed step (1..12, 4 the normal rate).
    int Speed() const;
    // The play mode on or off and the mode it keeps (1 to 4); the settings
    // keep them.
    void SetPlayMode(bool enabled, int mode);
    // Playback stops at the end of the playing track: the next one is
    // neither opened ahead nor joined, and the play mode's next entry is
    // left focused for a play. Clears once it has stopped playback.
    void SetStopAfterCurrent(bool on);
    bool StopAfterCurrent() const;

    // --- the medium's time in milliseconds -----------------------------------
    TKPlayStatus Status() const;
    // A start waits for its audio file to open (Status stays as it was told).
    bool Opening() const;
    const TKMedium& Medium() const;
    // Where the medium plays; -1 when it tells no time (nothing plays, a
    // stream, a disc).
    int64_t PositionMs();
    // Moves a seekable medium to that time (clamped to its length) as a drag
    // of the progress bar does; the bars follow with the next update.
    void SeekTo(int64_t milliseconds);

    // --- time jumps: the progress bar speaks the running medium's unit -------
    // The progress position one JumpInterval forward (sign 1) or back (-1)
    // from position, at most max and never below 0; a medium without jumps
    // stays where it is.
    int64_t JumpedPosition(int64_t position, int64_t max, int sign);
    // The time a progress position stands for, "hh:mm:ss"; empty for a
    // medium that shows none (streams).
    std::u16string PositionText(int64_t position);

    // --- equalizer ------------------------------------------------------------
    void ApplyEqualizer();
    void SetEqualizerBandBass(int band, int value);
    void ApplyVideoEqualizer();
    void ResetEqualizer();
    // Preset files (.keqp): the sliders from the file, then applied; false
    // (nothing changed) when it cannot be read. Saving writes the sliders.
    bool LoadEqualizerPreset(const std::u16string& fileName);
    bool SaveEqualizerPreset(const std::u16string& fileName) const;
    // The ten slider values; the settings' bands when nothing else set them.
    const std::array<int, 10>& EqualizerSliders() const;

    // --- adding media ---------------------------------------------------------
    // One name into the playlist: a web address as a stream, a file with the
    // caption, track and time the settings ask for. False when refused: a
    // type the player does not take, or a pipe, socket, device or folder.
    // A file's entry goes in at once, captioned by its name; its tag and
    // length (or the tracks of a cue sheet inside, which take its place)
    // are read on the entry reader's thread and come in with
    // EntriesReadTimerTimer.
    bool AddFileToPlaylist(const std::u16string& fileName);
    // Some added entry's read, or some answer to AskEntryPlays, has not
    // come in yet.
    bool EntriesReading() const { return !awaitedEntries_.empty() || !awaitedPlays_.empty(); }
    // Whether the entry's medium can be played, as far as opening it tells
    // (a web address or a CD track always): what a list that an action
    // replaces must hold one of. Its route and side are taken here, by the
    // settings; the opens run on the entry reader's thread, in the order of
    // the adds' reads, and answered runs with EntriesReadTimerTimer.
    void AskEntryPlays(const std::u16string& fileName, std::function<void(bool plays)> answered);
    void AddFilesToPlaylist(const std::vector<std::u16string>& names, bool play);
    void ReadPlaylistItemTag(int index);
    void SetBassBuffer();

    // --- settings changed while an audio-library file plays or pauses --------
    // Its end syncs again for the cross-fader setting.
    void SetEndSyncs();
    // Its stream set again for the speaker setting (see TKFilePlayer).
    void ApplySpeakers();
    // Its level (and the next track's) again for the ReplayGain settings.
    void ApplyReplayGain();
    // The files' tags were written: the playing file and the next track,
    // when among them, read their gains again and take their level anew.
    void ReloadReplayGain(const std::vector<std::u16string>& files);

    // --- internet streams -----------------------------------------------------
    void AudioLiveStreamRecord();
    void AudioLiveStreamStop();
    // One block of the stream `source` (buffer null: its download ended):
    // appended to the recording file, which is opened for the first block
    // and closed at a title split or the end. Any thread.
    void RecordBlock(uint64_t source, const void* buffer, DWORD length);
    // Recording of internet streams, as the download thread sees it.
    struct TKRecorder {
        bool Enabled = false;
        std::string Name;
        int Format = 0;
        bool SplitPending = false;
        bool Playing = false; // the stream plays (not paused, not stopped)
        std::FILE* Stream = nullptr;
        uint64_t Source = 0; // the stream whose blocks go to Stream
        std::string FileName;
        // A file that could not be opened or written takes no further block
        // until the name changes or recording is switched on again; Failure
        // waits for the main thread to report it.
        bool Failed = false;
        std::string Failure;
    };
    TKRecorder RecorderState() const;
    void SetRecordName(const std::string& name, bool split);

    // --- the audio library's sync callbacks (its threads) ---------------------
    // They note which channel fired and start the matching 1 ms timer.
    static void SyncFadeOutProc(HSYNC handle, DWORD channel, DWORD data, void* user);
    static void SyncEndProc(HSYNC handle, DWORD channel, DWORD data, void* user);

    // --- state, by the design's names (main thread) --------------------------
    TSystemType SystemType() const;
    TSystemType LastSystemType() const;
    // The entry being played, and the copy taken when it started.
    TKPlaylistEntry* CurrentItem() const;
    const TKPlaylistEntry& CurrentEntry() const;
    // The entry that played when Stop last ran.
    TKPlaylistEntry* LastItem() const;
    // The streams of the current medium; the video side fills them.
    std::vector<TKStreamInfo>& StreamInfos();
    // Width and height of the first video stream of the stream infos; 0, 0
    // when there is none.
    void GetVideoSize(int& width, int& height);
    const TKStreamError& StreamError() const;
    const std::u16string& PlayingTitle() const;
    bool Seekable() const;
    // A DVD title's length became known (or unknown again): the seek bar
    // and the time jumps move the disc within its title while it is known.
    void SetVideoSeekable(bool seekable);
    // What the video side shows: a disc title's time and progress, and the
    // menus a graph's medium takes.
    void ShowVideoTime(const TKTimeShown& time, const TKProgress& progress);
    void ShowVideoMenus(const TKMediumMenus& menus);
    // The running audio-library channel: its length in bytes, volume 0..100
    // and pan -100..100.
    int64_t ChannelLength() const;
    int ChannelVolume() const;
    int ChannelBalance() const;
    HSYNC FadeSyncHandle() const;
    HSYNC EndSyncHandle() const;
    // The cross-fade slots: the sets, the current one, the fading one (-1 none)
    // and each band's effects on the current set.
    const std::array<TStreamSet, 2>& ChannelSlots() const;
    int ChannelSlotIndex() const;
    int FadingSlot() const;
    const std::array<std::array<HFX, 4>, 10>& EqualizerFX() const;
    // The music CD's channel, drive and band effects.
    HSTREAM CDChannel() const;
    DWORD CDDriveIndex() const;
    const std::array<HFX, 10>& EqualizerCDFX() const;
    // The download buffer's fill of an internet stream, percent.
    double BufferPercent() const;
    // The texts it shows; the language texts replace the English ones, and
    // the title of what plays follows them.
    const TKPlayTexts& Texts() const;
    void SetTexts(const TKPlayTexts& texts);

private:
    friend class TKPlayerBase;

    TKPlayer& Current();
    void RunSyncTimer(TKPlayTimer timer, std::atomic<DWORD>& pending, const char* what);
    void CancelPendingSyncs();
    bool TakePendingSync(std::atomic<DWORD>& pending);
    void MediumEnded(bool checkQuit);
    // A failed start of the entry at index: the play mode moves on from the
    // event loop, so a run of media that cannot play never nests one start
    // in another.
    void PostMoveOn(int index);
    // A start or stop supersedes the posted move-on and what the failed
    // starts before it counted.
    void CancelMoveOn();

    // Status changes are told once the outermost operation has ended, so a
    // track change is never told as a stop.
    class TKStatusBatch;
    void NotifyStatus();
    void NotifyMediumStarted();
    void NotifyTagsChanged();
    void NotifySeeked(int64_t position);
    int PlayingOrOpeningIndex() const;
    // Asks the tag reader for the tags and cover of the medium that starts.
    void StartTagRead(const std::u16string& fileName, TSystemType type);
    // Waits, most at most, for that read to end, so that a start that waits
    // for no file shows the medium with its tags (ApplyReadTags).
    void AwaitTagRead(std::chrono::milliseconds most);
    // The start of the entry once its side is known: its tags asked for,
    // then its player's Play.
    void PlayOnSide(const std::u16string& fileName, TSystemType type);
    // The type's log lines of the start, for the medium's file; type.
    static TSystemType LoggedSystemType(const std::u16string& fileName, TSystemType type);
    // Takes what the tag reader found for the playing medium, when it is
    // there: the entry's caption and track as playing with tag reading on
    // sets them, the medium's tags and cover; told when already started.
    void ApplyReadTags();

    // What the players show, through the properties.
    void ShowStatusText(const std::u16string& text);
    void ShowStatusIcon(TKStatusIcon icon);
    void ShowProgress(const TKProgress& progress);
    void ShowProgressPosition(int64_t position);
    void ShowTime(const TKTimeShown& time);
    void ShowMenus(const TKMediumMenus& menus);
    void ShowRecording(bool on);
    void ShowProblem(const std::u16string& text);

    std::unique_ptr<TKPlayState> state_;
    TKPlayEvents events_;
    TKPlayProperties properties_;
    int statusBatch_ = 0;
    TKPlayTimerHost nullTimers_;
    TKVideoSide nullVideo_;
    TKPlayTimerHost* timers_;
    TKVideoSide* video_;
    std::unique_ptr<TKPlayers> players_;
    TKConnection playlistChanged_;

    // The channel whose sync fired and whose timer is pending; 0 none.
    std::atomic<DWORD> pendingFadeSync_{0};
    std::atomic<DWORD> pendingEndSync_{0};
    // MediumEnded is stopping the medium and starting the next.
    bool changingTrack_ = false;
    // The entry whose failed start the play mode moves on from; -1 none.
    int pendingMoveOn_ = -1;
    // An output lost its device (BASS_IsOutputLost), as the last update saw.
    bool outputLost_ = false;
    void WatchOutput();
    // An added entry whose read is under way.
    struct TKAwaitedEntry {
        uint64_t Ticket = 0;
        TKPlaylistEntry* Entry = nullptr;
        std::u16string FileName;
    };
    std::deque<TKAwaitedEntry> awaitedEntries_;
    // Loads a list, or a cue sheet, file. Unless it is played at once, the
    // sheets a .pls or .m3u names go in as entries of their names, which the
    // entry reader's read of their tracks replaces.
    void LoadListFile(const std::u16string& fileName, const std::u16string& ext, bool play);
    // Answers awaited of AskEntryPlays: (ticket, whom to tell).
    std::deque<std::pair<uint64_t, std::function<void(bool plays)>>> awaitedPlays_;
    // Last: their threads end before what they tell goes.
    std::unique_ptr<TKTagReader> tagReader_;
    std::unique_ptr<TKEntryReader> entryReader_;
};

// The process-wide play system; created by the start-up sequence.
extern TKSystem* PlaySystem;
// The audio library's output devices from device 1 on, and what it reported
// about the output it opened; filled by the start-up sequence.
extern std::vector<std::string> AudioDevices;
extern BassInfo BassInfoRecord;

// The audio library's creator for a file's extension (any letter case).
TFileCreator DecoderOfFileName(const std::u16string& fileName);
// Opens a file into the set by the creator of its extension, else, when that
// takes not its format, by the one that takes any sound FFmpeg decodes.
HSTREAM StreamSetCreateMediumFile(const std::u16string& fileName, TStreamSet& set, int speakers);
// The system type a medium plays by: its extension's, but a local file of
// the video side's types that the audio library opens (sound, and no picture
// but a cover) plays through it. None when the accepted extensions leave it
// out. Opens the file for a moment (the route probe) unless its answer is
// kept from an earlier look while the file is unchanged. Any thread.
TSystemType SystemTypeOfMedium(const std::u16string& fileName);
// The same without opening the file: Known false for a local file of the
// video side's types whose route probe has not run (Type is then its
// extension's, which it plays by unless the probe opens it). Any thread.
struct TKRoute {
    TSystemType Type = TSystemType::None;
    bool Known = true;
};
TKRoute KnownRouteOfMedium(const std::u16string& fileName);
// The route probe: opens the file into the set by the audio library's call
// that takes any format and keeps the answer for the file while it is
// unchanged. A set that opened is the caller's, to play or to free. Any
// thread; the file is opened once.
bool RouteProbeOpens(const std::u16string& fileName, TStreamSet& set, int speakers);
// A file whose route is not known opened for playing: by the route probe,
// whose set stays unless the creator of the file's extension is another
// (StreamSetCreateMediumFile then opens it again). False, the set empty,
// when the probe did not open it: the video side's file. Any thread.
bool OpenByRouteProbe(const std::u16string& fileName, TStreamSet& set, int speakers);
// "Ogg Vorbis", "MPEG layer 3", ... for a channel type; "Unknown type(n)".
std::string StreamTypeName(DWORD channelType);
// The length of a medium as "hh:mm:ss"; "00:00:00" when it cannot be read.
std::string GetMediaLengthText(const std::u16string& fileName);
// The same in milliseconds; -1 when it cannot be read.
int64_t GetMediaLengthMs(const std::u16string& fileName);
// The play system's AskEntryPlays; answers false at once when there is none.
// Main thread.
void AskMediumPlays(const std::u16string& fileName, std::function<void(bool plays)> answered);
// Whether the play system still reads what was added (false without one).
// Main thread.
bool EntriesReading();
// Buffer length and update period of the audio library for priority 0..4
// (others count as 0).
int GetBassBufferLength(int priority);
int GetBassUpdatePeriod(int priority);
// The play-mode choice, apart from playing: the index to play, -1 to stop
// (full stop), -2 for nothing. Random draws come from random(count).
int ChooseNextIndex(bool back, bool forward, int index, bool force, int mode, int count, int lastItemIndex,
                    const std::function<int(int)>& random);
// The rate of speed step 1..12 (4 = the base rate) for the audio library.
int SpeedFrequency(int baseFrequency, int speed);
// The video side's rate of a speed step: 0.25 .. 2.5, never 0.
double VideoSpeedRate(int speed);
// A music CD's stream: 44.1 kHz, 16 bits, two channels.
constexpr int64_t kCDBytesPerSecond = 176400;
// A music CD entry's track field ("01" is the disc's first track) as the
// audio library's track number from 0; -1 for "", "-1", "00" or no number.
int CDTrackOfEntry(const std::string& track);
// Index in drives of the drive the entry's file lies on; 0 when none.
DWORD CDDriveOfFileName(const std::u16string& fileName, const std::vector<std::string>& drives);
// Kbit/s of a file of that size playing that long; 0 for no length.
double BitrateKbps(int64_t fileSize, double seconds);
// The download buffer's fill of an internet stream from its file positions:
// what is ahead of playing (block streaming) or all downloaded, of the end;
// 0 when the end is 0 or unknown, at most 100.
double BufferFillPercent(QWORD end, QWORD downloaded, QWORD current, bool blockStreaming);
// Recording extension of a record format 0..5; ".unknown" else.
std::string RecordFormatExtension(int format);
int RecordFormatOfChannelType(DWORD channelType);
// Header and metadata text helpers of internet streams.
struct TKey {
    std::string Key;
    std::string Value;
};
std::string TagListToText(const char* tags);
void SplitKeyValues(std::string text, std::vector<TKey>& pairs, char separator, bool clear, char terminator);
bool FindKeyValue(const std::string& key, const std::vector<TKey>& pairs, TKey& pair);

} // namespace kolvarin
