/*
 * Coordinates playback. TKSystem owns the play state, one player per system type, and background
 * tag and entry readers, and it reports to the interface through properties and events. Play
 * resolves the medium's type, stops what runs, records the new medium and hands it to the matching
 * player. Stop and MediumEnded tear down and pick the next entry by play mode. Library callbacks
 * only store a channel in an atomic and start a timer; the timer handlers then do the work and
 * drop syncs that no longer belong to the current channel. The timer and video hosts default to
 * null objects, so calls are valid before the hosts are set.
 */
#include "playback/ksystem.h"

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <utility>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kfiles.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"
#include "core/text/kwideformat.h"
#include "playback/kcuetags.h"
#include "playback/kplayers_p.h"
#include "playback/ktagreader.h"

namespace kolvarin {

TKSystem* PlaySystem = nullptr;
std::vector<std::string> AudioDevices;
BassInfo BassInfoRecord;

namespace {

// This range test depends on enum order: every type declared between DirectXVideo and DVD counts,
// so reordering TSystemType changes the result.
bool IsDirectXType(TSystemType type) { return type >= TSystemType::DirectXVideo && type <= TSystemType::DVD; }

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

// One more medium that ended, having played to playedMs (-1 when its player
// cannot tell): true once a run of them that each ended within kQuickEnd of
// their start is longer than the playlist (the run starts again then). The
// medium's own time counts where it is known, as an output that is no sound
// card (the offline clock) plays faster than the wall clock.
bool RunOfQuickEndsTooLong(TKPlayState& state, int64_t playedMs)
{
    const bool quick = playedMs >= 0 ? playedMs < std::chrono::milliseconds(kQuickEnd).count()
                                     : std::chrono::steady_clock::now() - state.StartedAt < kQuickEnd;
    // Any slow end resets the run. With 3 playlist entries, the fourth quick end in a row returns
    // true and restarts the count at 0.
    state.QuickEnds = quick ? state.QuickEnds + 1 : 0;
    if (state.QuickEnds <= PlaylistCount())
        return false;
    state.QuickEnds = 0;
    return true;
}

} // namespace

// The readers' done callbacks only start a timer. The results are taken in the timer handlers,
// such as TagsReadTimerTimer for tags.
TKSystem::TKSystem()
    : state_(std::make_unique<TKPlayState>()),
      timers_(&nullTimers_),
      video_(&nullVideo_),
      players_(std::make_unique<TKPlayers>(*this)),
      tagReader_(std::make_unique<TKTagReader>([this] { timers_->StartTimerFromSync(TKPlayTimer::TagsReadTimer); })),
      entryReader_(
          std::make_unique<TKEntryReader>([this] { timers_->StartTimerFromSync(TKPlayTimer::EntriesReadTimer); }))
{
    if (Config) {
        for (int i = 0; i < 10; ++i)
            state_->EqualizerSliders[i] = Config->Equalizer[i];
        state_->VolumeBar.Position = Config->Volume;
        state_->BalanceValue = Config->Balance;
        state_->SpeedValue = Config->Speed;
    } else {
        // Without Config all ten sliders get 12, and volume, balance and speed keep TKPlayState's
        // defaults.
        state_->EqualizerSliders.fill(12);
    }
    properties_.StatusText.Set(state_->Texts.Ready);
    properties_.Volume.Set(Volume());
    properties_.Balance.Set(state_->BalanceValue);
    properties_.Speed.Set(state_->SpeedValue);
    if (Config)
        properties_.PlayMode.Set({Config->PlayMode.Enabled, Config->PlayMode.Mode});
    // An edit may change the entry that plays next, which may be open already.
    playlistChanged_ = TKPlaylist::Hooks().Changed.Connect([this] { players_->File.CheckNext(); });
}

TKSystem::~TKSystem()
{
    // Disconnected first, so a playlist edit during teardown cannot reach players_.
    playlistChanged_.Disconnect();
    // The download callbacks point into the players: no stream may outlive
    // them, nor a stream list on its way.
    Current().CancelStart();
    FreeChannelSlots();
    // The CD player is freed only when it holds a channel.
    if (players_->CD.Channel())
        players_->CD.Free();
}

// A null argument restores the null object, so timers_ and video_ are never null.
void TKSystem::SetTimerHost(TKPlayTimerHost* timers) { timers_ = timers ? timers : &nullTimers_; }
void TKSystem::SetVideoSide(TKVideoSide* video) { video_ = video ? video : &nullVideo_; }
void TKSystem::SetTerminateRequest(std::function<void()> terminate) { state_->Terminate = std::move(terminate); }
void TKSystem::SetDeviceSpeakers(int speakers) { state_->DeviceSpeakers = speakers; }

void TKSystem::FreeChannelSlots()
{
    // The pre-opened next track is dropped, then both slot sets are freed and zeroed.
    players_->File.DropNext();
    for (auto& slot : players_->Slots.Sets)
        StreamSetFree(slot);
}

// Every later call reaches the player of the current state_->SystemType, which is why PlayOnSide
// sets the type before calling Current().Play.
TKPlayer& TKSystem::Current() { return players_->Of(state_->SystemType); }

// Only logs what was detected and returns type unchanged. acceptAll affects the log text alone.
TSystemType TKSystem::LoggedSystemType(const std::u16string& fileName, TSystemType type)
{
    const char* proc = "TKSystem.GetSystemTypFromFileName";
    Log(proc, "Set fallback extension to directx video");
    const std::u16string ext = WideLowerCase(ExtractFileExtW(fileName));
    Log(proc, "Get extension from filename ok, got: " + Utf16ToUtf8(ext));
    const bool acceptAll = !Config || Config->AcceptAllFiles;
    Log(proc, acceptAll ? "Extension white listing is disabled" : "Extension white listing is enabled");
    switch (type) {
    case TSystemType::None:
        if (IsURL(fileName))
            Log(proc, "Unknown live stream " + Quoted(Utf16ToUtf8(fileName)) + " for extension " +
                          Quoted(Utf16ToUtf8(ext)) + " detected, Exiting!");
        else
            Log(proc, "Search extension in whitelist failed: Not listed in extension whitelist, Exiting!");
        break;
    case TSystemType::BassStream: Log(proc, "Detected bass audio url stream, Exiting."); break;
    case TSystemType::DirectXStream: Log(proc, "Detected directx video url stream, Exiting."); break;
    case TSystemType::BassFile: Log(proc, "Detected bass audio file"); break;
    case TSystemType::DirectXAudio: Log(proc, "Detected directx audio file"); break;
    case TSystemType::DirectXVideo: Log(proc, "Detected directx video file"); break;
    case TSystemType::DVD: Log(proc, "Detected dvd file"); break;
    case TSystemType::CDTrack: Log(proc, "Detected music cd file"); break;
    }
    Log(proc, "Leave with result: " + std::to_string(static_cast<int>(type)));
    return type;
}

void TKSystem::Play(int index)
{
    const char* proc = "TKSystem.Play";
    Log(proc, "Enter with Index=" + Quoted(std::to_string(index)));
    Log(proc, "Clear stream infos/error");
    state_->StreamInfos.clear();
    state_->StreamError = {};
    TKPlaylistEntry* entry = PlaylistGetItem(index);
    if (!entry) {
        Log(proc, "Detect playlist item failed!");
        return;
    }
    const std::u16string fileName = entry->FileName;
    TKStatusBatch batch(*this);
    // A pending move-on and an unfinished start are cancelled before anything else, so neither can
    // start another entry over this one.
    CancelMoveOn();
    Current().CancelStart();
    // A cue track plays as its audio file does. A file whose side only the
    // route probe tells starts on the audio library's opener, which probes
    // it off the window thread and plays what it opened.
    const std::u16string media = MediaFileOfEntryName(fileName);
    const TKRoute route = KnownRouteOfMedium(media);
    const TSystemType type = LoggedSystemType(media, route.Type);
    // Returns before Stop, so a filtered entry leaves the current medium playing.
    if (type == TSystemType::None) {
        Log(proc, "Detect system type failed!");
        ShowMediaProblem(TKErrorCode::ExtensionFiltered, fileName, 0);
        return;
    }
    if (SysActive) {
        Log(proc, "Stopping running system...");
        Stop(false);
    }
    state_->CurrentItem = entry;
    // The copy keeps caption and track. ApplyReadTags checks the CurrentItem pointer against the
    // playlist before using it.
    state_->CurrentEntry = *entry;
    // An unknown route records BassFile, so Current() is the file player that runs the probe. The
    // probe itself gets the logged type.
    state_->SystemType = route.Known ? type : TSystemType::BassFile;
    state_->Medium = TKMedium();
    state_->Medium.Index = index;
    state_->Medium.FileName = fileName;
    state_->Medium.Stream = IsURL(fileName);
    state_->MediumAnnounced = false;
    timers_->SetTimer(TKPlayTimer::PlayTimer, false);
    Log(proc, "Play system type...");
    if (route.Known)
        PlayOnSide(fileName, type);
    else
        players_->File.PlayAfterRouteProbe(fileName, type);
    // A next track opened for the medium that was stopped goes with it.
    players_->File.CheckNext();
    Log(proc, "Show media info...");
    Log(proc, "Leave");
}

void TKSystem::StartPlay()
{
    const char* proc = "TKSystem.StartPlay";
    Log(proc, "Enter");
    // With entries but no selection, index -1 becomes 0. An empty playlist or an out-of-range
    // index then leaves without playing.
    if (PlaylistCount() > 0 && PlaylistItemIndex == -1) {
        Log(proc, "No selected playlist entry found!");
        Log(proc, "Use first playlist entry");
        PlaylistItemIndex = 0;
    }
    if (PlaylistItemIndex < 0 || PlaylistItemIndex >= PlaylistCount()) {
        Log(proc, "Leave");
        return;
    }
    const std::u16string fileName = PlaylistGetItem(PlaylistItemIndex)->FileName;
    // The existence check skips URLs and .cda tracks, and it checks a cue track through its media
    // file.
    if (Config && Config->OFACheckIsValidFile && !KFileExists(MediaFileOfEntryName(fileName)) && !IsURL(fileName) &&
        WideLowerCase(ExtractFileExtW(fileName)) != u".cda") {
        Log(proc, "Check for file validation failed!");
        Log(proc, "Show media problems 1000");
        ShowMediaProblem(TKErrorCode::FileNotFound, fileName, 0);
        Log(proc, "Exiting");
        return;
    }
    Play(PlaylistItemIndex);
    Log(proc, "Leave");
}

// Zeroing the pending channels makes a timer tick that is already queued find nothing in
// TakePendingSync.
void TKSystem::CancelPendingSyncs()
{
    pendingFadeSync_ = 0;
    pendingEndSync_ = 0;
    timers_->SetTimer(TKPlayTimer::SyncFadeOutProcStartTimer, false);
    timers_->SetTimer(TKPlayTimer::SyncEndProcStartTimer, false);
}

void TKSystem::Stop(bool fullStop)
{
    const char* proc = "TKSystem.Stop";
    Log(proc, std::string("Enter with Fullstop=") + Quoted(TrueFalse(fullStop)));
    TKPlayState& state = *state_;
    CancelMoveOn();
    Current().CancelStart();
    if (fullStop)
        players_->File.DropNext();
    // A full stop with nothing active only resets a DirectX side left from the last medium.
    if (fullStop && !SysActive) {
        Log(proc, "Double stop, reset only directx types");
        if (IsDirectXType(state.LastSystemType))
            ResetDirectX(true);
        Log(proc, "No stop needed, Exiting!");
        return;
    }
    // A sync that fired before this stop must not start the next track.
    CancelPendingSyncs();
    state.TagTicket = 0;
    Log(proc, "Store last item");
    // The last item and type are stored before the player is stopped, so the stop reaches the
    // player of the type that was playing.
    state.LastItem = state.CurrentItem;
    state.LastSystemType = state.SystemType;
    LastPlayedIndex = PlaylistPlayingIndex();
    Log(proc, "Handle system type...");
    players_->Of(state.LastSystemType).Stop(fullStop);
    Log(proc, "Handle system type ok");
    SysActive = false;
    SysPlayed = false;
    SysPaused = false;
    PlaylistClearPlayed();
    PlaylistHooks().RefreshPlaylist.Emit();

    ShowProgress({});
    timers_->SetTimer(TKPlayTimer::PlayTimer, false);
    ShowStatusIcon(TKStatusIcon::Stopped);
    ShowStatusText(state.Texts.Ready);
    ShowTime({});
    // During a track change MediumEnded trims once itself, after the next entry has started.
    if (!changingTrack_)
        SwapMemory();
    NotifyStatus();
    Log(proc, "Leave");
}

void TKSystem::Pause()
{
    if (!SysActive)
        return;
    const char* proc = "TKSystem.Pause";
    Log(proc, "Enter");
    // Pause toggles. Resuming rebuilds the playing title from the current texts and restarts the
    // play timer.
    if (SysPaused) {
        Current().Resume();
        SysPaused = false;
        SysPlayed = true;
        timers_->SetTimer(TKPlayTimer::PlayTimer, true, 333);
        video_->UpdateVideoMenu();
        state_->PlayingTitle = WideFormat(state_->Texts.IsPlaying, state_->CurrentEntry.Caption);
        ShowStatusText(state_->PlayingTitle);
        ShowStatusIcon(TKStatusIcon::Play);
    } else {
        Current().Pause();
        SysPlayed = false;
        SysPaused = true;
        timers_->SetTimer(TKPlayTimer::PlayTimer, false);
        video_->UpdateVideoMenu();
        ShowStatusText(state_->Texts.Paused);
        ShowStatusIcon(TKStatusIcon::Paused);
    }
    NotifyStatus();
    Log(proc, "Leave");
}

void TKSystem::VideoIsFinished()
{
    const char* proc = "TKSystem.VideoIsFinished";
    Log(proc, "Enter");
    MediumEnded(true);
    Log(proc, "Leave");
}

void TKSystem::ShowMediaProblem(TKErrorCode code, const std::u16string& fileName, int extra)
{
    Log("TKSystem.ShowMediaProblem", "Show media problem " + std::to_string(static_cast<int>(code)) + " for " +
                                         Quoted(Utf16ToUtf8(fileName)) + " (" + std::to_string(extra) + ")");
    // Without Config the problem is only logged. The message box and the balloon each follow their
    // own setting, and an empty error text shows no balloon.
    if (!Config)
        return;
    if (Config->Notifications.ShowMsgBoxOnProblems)
        ShowError(code, u"TKMedia", fileName, false);
    if (Config->Notifications.ShowBalloonOnProblems) {
        const std::u16string text = GetErrorText(code, fileName);
        if (!text.empty())
            ShowProblem(text);
    }
}

void TKSystem::ResetDirectX(bool fullStop)
{
    if (!IsDirectXType(state_->LastSystemType))
        return;
    Log("TKSystem.ResetDirectX", "Reset directx interfaces");
    // Only a video medium gets a full reset; a DirectXAudio medium is reset with false even on a
    // full stop.
    video_->Reset(fullStop && state_->LastSystemType != TSystemType::DirectXAudio);
}

void TKSystem::StopDirectX()
{
    Log("TKSystem.StopDirectX", "Stopping filter graph...");
    video_->Stop();
}

void TKSystem::SwapMemory()
{
    // malloc_trim(0) returns free heap memory to the system, and only when SwapMemoryMngt is set.
    if (Config && Config->SwapMemoryMngt)
        ::malloc_trim(0);
}

bool TKSystem::CheckQuitAfterPlay()
{
    if (!QuitAfterPlay)
        return false;
    const char* proc = "CheckQuitAfterPlay";
    Log(proc, "Quit after play active.");
    // The flag is cleared first, so a second call returns false. The result is true even when no
    // Terminate callback is set.
    QuitAfterPlay = false;
    Log(proc, "Terminate application");
    if (state_->Terminate)
        state_->Terminate();
    return true;
}

// The end of a medium (sync, poll or video end): quit after play, else stop
// softly and move on by the play mode.
void TKSystem::MediumEnded(bool checkQuit)
{
    if (checkQuit && CheckQuitAfterPlay()) {
        Log("TKSystem.MediumEnded", "Quit active, Exiting!");
        return;
    }
    const int index = PlaylistPlayingIndex();
    TKStatusBatch batch(*this);
    Log("TKSystem.MediumEnded", "Playlist play index: " + std::to_string(index));
    const bool stopHere = state_->StopAfterCurrent;
    LastPlayedIndex = index;
    // Read before Stop, which clears SysActive and would make PositionMs return -1.
    const int64_t playedMs = PositionMs();
    // What ended had played: its stop fades it out.
    players_->Slots.Fade.MediumPlays();
    // The stop trims the working set once the next track has started: the
    // trim takes milliseconds that would let the output mix a period without it.
    changingTrack_ = true;
    Stop(false);
    if (stopHere) {
        Log("TKSystem.MediumEnded", "Stop after the current track");
        SetStopAfterCurrent(false);
        // With stop-after-current the next entry is only selected, not played, and only when the
        // play mode is enabled. std::rand() % n is the random pick.
        const int next = ChooseNextIndex(false, true, index, false, Config ? Config->PlayMode.Mode : 0, PlaylistCount(),
                                         -1, [](int n) { return std::rand() % n; });
        if (Config && Config->PlayMode.Enabled && next >= 0 && next < PlaylistCount()) {
            PlaylistItemIndex = next;
            PlaylistHooks().RefreshPlaylist.Emit();
        }
    } else if (Config && Config->PlayMode.Enabled && RunOfQuickEndsTooLong(*state_, playedMs)) {
        Log("TKSystem.MediumEnded", kNoEntryPlayable);
    } else if (Config && Config->PlayMode.Enabled) {
        Log("TKSystem.MediumEnded", "Execute playmode...");
        PlayNextOrPrevious(false, true, index, false);
    } else {
        Log("TKSystem.MediumEnded", "Playmode disabled");
    }
    // Nothing took the next track over: what started instead, or nothing.
    players_->File.CheckNext();
    changingTrack_ = false;
    SwapMemory();
}

// Library thread: note which channel fired and ask for the main thread.
void TKSystem::SyncFadeOutProc(HSYNC, DWORD channel, DWORD, void* user)
{
    // user is the TKSystem given when the sync was set. A later fire before the timer tick
    // overwrites the stored channel.
    auto* system = static_cast<TKSystem*>(user);
    system->pendingFadeSync_ = channel;
    system->timers_->StartTimerFromSync(TKPlayTimer::SyncFadeOutProcStartTimer);
}

void TKSystem::SyncEndProc(HSYNC, DWORD channel, DWORD, void* user)
{
    auto* system = static_cast<TKSystem*>(user);
    system->pendingEndSync_ = channel;
    system->timers_->StartTimerFromSync(TKPlayTimer::SyncEndProcStartTimer);
}

// True when the sync belongs to what plays now; a sync of a stopped medium
// (its timer start was already queued) does nothing.
bool TKSystem::TakePendingSync(std::atomic<DWORD>& pending)
{
    // exchange reads and clears in one step, so each fire is acted on at most once. It counts only
    // while active and only for the current player's sync channel.
    const DWORD channel = pending.exchange(0);
    return SysActive && channel != 0 && channel == Current().SyncChannel();
}

void TKSystem::RunSyncTimer(TKPlayTimer timer, std::atomic<DWORD>& pending, const char* what)
{
    // The timer is stopped first, so each start fires once.
    timers_->SetTimer(timer, false);
    if (!TakePendingSync(pending))
        return;
    Log("TKSystem.SyncTimer", what);
    MediumEnded(true);
}

void TKSystem::SyncFadeOutProcStartTimerTimer()
{
    RunSyncTimer(TKPlayTimer::SyncFadeOutProcStartTimer, pendingFadeSync_, "Fade out sync");
}

void TKSystem::SyncEndProcStartTimerTimer()
{
    RunSyncTimer(TKPlayTimer::SyncEndProcStartTimer, pendingEndSync_, "End sync");
}

void TKSystem::EndOfTrack()
{
    Log("TKSystem.EndOfTrack", "Stream stopped without sync");
    MediumEnded(true);
}

void TKSystem::PostMoveOn(int index)
{
    // Playing the next entry is deferred to a timer tick instead of happening inside the failed
    // start.
    pendingMoveOn_ = index;
    timers_->SetTimer(TKPlayTimer::MoveOnTimer, true, 1);
}

void TKSystem::CancelMoveOn()
{
    // FailedStarts is zeroed only when a move-on was pending, so a Play or Stop in between ends a
    // chain of failed starts.
    if (pendingMoveOn_ < 0)
        return;
    pendingMoveOn_ = -1;
    state_->FailedStarts = 0;
    timers_->SetTimer(TKPlayTimer::MoveOnTimer, false);
}

void TKSystem::MoveOnTimerTimer()
{
    timers_->SetTimer(TKPlayTimer::MoveOnTimer, false);
    // If a cancel came before the tick, this reads -1 and nothing plays.
    const int index = std::exchange(pendingMoveOn_, -1);
    if (index < 0)
        return;
    Log("TKSystem.MoveOn", "Move on from the entry that could not start: " + std::to_string(index));
    TKStatusBatch batch(*this);
    PlayNextOrPrevious(false, true, index, false);
}

void TKSystem::PlayOnSide(const std::u16string& fileName, TSystemType type)
{
    // The type is set before Current() so the call reaches that type's player. The tag read starts
    // before playback.
    state_->SystemType = type;
    StartTagRead(fileName, type);
    Current().Play(fileName);
}

void TKSystem::StartTagRead(const std::u16string& fileName, TSystemType type)
{
    TKPlayState& state = *state_;
    state.TagTicket = 0;
    // Streams get no tag read, and TagTicket stays 0.
    if (state.Medium.Stream)
        return;
    // A cue track's tags are its sheet's: the file's name the album. A
    // sheet is small, and read at once.
    if (const std::optional<TKCueRange> cue = ParseCueTrackFileName(fileName)) {
        if (std::optional<TKCueTags> tags = ReadCueTrackTags(*cue)) {
            state.Medium.Tags = std::move(tags->Tags);
            state.Medium.Date = std::move(tags->Date);
            state.Medium.Genre = std::move(tags->Genre);
        }
        return;
    }
    // Tags of audio files only, as adding reads them; the audio library's
    // files are looked at for an ID3 tag when their extension names none.
    const bool readTags =
        Config && Config->OFPReadID3Tag && (type == TSystemType::BassFile || type == TSystemType::DirectXAudio);
    // The reader is called even when readTags is false. An ID3 fallback is asked for only on
    // BassFile media.
    const TTagReader otherwise = type == TSystemType::BassFile ? TTagReader::ID3 : TTagReader::None;
    state.TagTicket = tagReader_->Read(fileName, readTags, otherwise, UserPath + "covers/");
}

void TKSystem::AwaitTagRead(std::chrono::milliseconds most)
{
    // Waits at most most for the pending read, and not at all without a ticket.
    if (state_->TagTicket != 0)
        tagReader_->WaitDone(state_->TagTicket, most);
}

void TKSystem::ApplyReadTags()
{
    TKPlayState& state = *state_;
    if (state.TagTicket == 0)
        return;
    std::optional<TKReadTags> read = tagReader_->Take(state.TagTicket);
    // An unfinished read returns nothing and keeps the ticket, so a later call takes it.
    if (!read)
        return;
    state.TagTicket = 0;
    bool changed = state.Medium.CoverUrl != read->CoverUrl;
    state.Medium.CoverUrl = std::move(read->CoverUrl);
    if (read->TagsRead) {
        changed = changed || !(state.Medium.Tags == read->Tags);
        state.Medium.Tags = std::move(read->Tags);
        // The entry may have gone or changed while the tags were read.
        TKPlaylistEntry* entry = state.CurrentItem;
        if (entry && Playlist && Playlist->IndexOf(entry) >= 0 && entry->FileName == state.Medium.FileName &&
            ApplyTagCaption(*entry, state.Medium.Tags)) {
            state.CurrentEntry.Caption = entry->Caption;
            state.CurrentEntry.Track = entry->Track;
            state.Medium.Caption = entry->Caption;
            changed = true;
            if (state.MediumAnnounced) {
                PlaylistHooks().RefreshPlaylist.Emit();
                if (!SysPaused) {
                    state.PlayingTitle = WideFormat(state.Texts.IsPlaying, state.CurrentEntry.Caption);
                    ShowStatusText(state.PlayingTitle);
                }
            }
        }
    }
    // Listeners hear of a change to cover, tags or caption only after the medium was announced.
    if (changed && state.MediumAnnounced)
        NotifyTagsChanged();
}

void TKSystem::TagsReadTimerTimer()
{
    timers_->SetTimer(TKPlayTimer::TagsReadTimer, false);
    // Before the start has told the medium, its end takes the result.
    if (SysActive && state_->MediumAnnounced)
        ApplyReadTags();
}

void TKSystem::StreamOpenedTimerTimer()
{
    timers_->SetTimer(TKPlayTimer::StreamOpenedTimer, false);
    TKStatusBatch batch(*this);
    players_->File.TakeOpened();
}

void TKSystem::FadeOutStopTimerTimer()
{
    timers_->SetTimer(TKPlayTimer::FadeOutStopTimer, false);
    // The fading slot is the slots' own, whatever played or stopped since.
    TKChannelSlots& slots = players_->Slots;
    // Finish returns the fading slot index, or a negative value when nothing fades.
    const int fading = slots.Fade.Finish();
    if (fading >= 0) {
        StreamSetStop(slots.Sets[fading]);
        StreamSetFree(slots.Sets[fading]);
    }
}

void TKSystem::PlayTimerTimer()
{
    if (!AppInitialized || AppKilled)
        return;
    Update();
}

void TKSystem::Update()
{
    if (AppKilled || !SysActive)
        return;
    Current().Update();
    // After the medium's own status (an internet stream's buffering).
    if (!SysActive)
        return;
    properties_.PositionMs.Set(PositionMs());
    WatchOutput();
}

// The audio library takes a lost device back by itself and plays on where
// the sound was; the player says when it went and when it is back.
void TKSystem::WatchOutput()
{
    const bool lost = BASS_IsOutputLost();
    // The lost text is shown on every poll while the output is lost. The log and the balloon come
    // only when the state changes.
    if (lost)
        ShowStatusText(state_->Texts.OutputLost);
    if (lost == outputLost_)
        return;
    outputLost_ = lost;
    const char* proc = "TKSystem.Update";
    if (!lost) {
        Log(proc, "The sound server is back; playing on");
        ShowStatusText(SysPaused ? state_->Texts.Paused : state_->PlayingTitle);
        return;
    }
    Log(proc, Utf16ToUtf8(state_->Texts.OutputLost));
    if (Config && Config->Notifications.ShowBalloonOnProblems)
        ShowProblem(state_->Texts.OutputLost);
}

void TKSystem::RefreshTimeDisplay()
{
    if (SysActive)
        Current().RefreshTime();
}

bool TKSystem::GetSpectrumData(std::span<float> values)
{
    // Zeroed first, so a false return leaves silence in values. Fewer than 512 values are never
    // filled.
    std::fill(values.begin(), values.end(), 0.0f);
    return (SysPlayed || SysPaused) && values.size() >= 512 && Current().GetSpectrumData(values);
}

void TKSystem::AudioLiveStreamRecord() { players_->Stream.RecordOn(); }
void TKSystem::AudioLiveStreamStop() { players_->Stream.RecordOff(); }
void TKSystem::RecordBlock(uint64_t source, const void* buffer, DWORD length)
{
    players_->Stream.RecordBlock(source, buffer, length);
}
TKSystem::TKRecorder TKSystem::RecorderState() const { return players_->Stream.RecorderState(); }
void TKSystem::SetRecordName(const std::string& name, bool split) { players_->Stream.SetRecordName(name, split); }

TSystemType TKSystem::SystemType() const { return state_->SystemType; }
TSystemType TKSystem::LastSystemType() const { return state_->LastSystemType; }
TKPlaylistEntry* TKSystem::CurrentItem() const { return state_->CurrentItem; }
const TKPlaylistEntry& TKSystem::CurrentEntry() const { return state_->CurrentEntry; }
TKPlaylistEntry* TKSystem::LastItem() const { return state_->LastItem; }
std::vector<TKStreamInfo>& TKSystem::StreamInfos() { return state_->StreamInfos; }
const TKStreamError& TKSystem::StreamError() const { return state_->StreamError; }

void TKSystem::GetVideoSize(int& width, int& height)
{
    // The first info of Kind 1 gives the size; with none the size is 0 x 0.
    width = height = 0;
    for (const TKStreamInfo& info : state_->StreamInfos)
        if (info.Kind == 1) {
            width = info.Width;
            height = info.Height;
            break;
        }
    Log("TKSystem.GetVideoSize",
        "Leave with result width=" + Quoted(std::to_string(width)) + ", height=" + Quoted(std::to_string(height)));
}
const std::u16string& TKSystem::PlayingTitle() const { return state_->PlayingTitle; }
bool TKSystem::Seekable() const { return state_->Seekable; }

void TKSystem::SetVideoSeekable(bool seekable)
{
    // Only a DVD takes the video side's seekable flag.
    if (state_->SystemType == TSystemType::DVD)
        state_->Seekable = seekable;
}

void TKSystem::ShowVideoTime(const TKTimeShown& time, const TKProgress& progress)
{
    ShowTime(time);
    ShowProgress(progress);
}

void TKSystem::ShowVideoMenus(const TKMediumMenus& menus) { ShowMenus(menus); }

void TKSystem::ShowStatusText(const std::u16string& text) { properties_.StatusText.Set(text); }
void TKSystem::ShowStatusIcon(TKStatusIcon icon) { properties_.StatusIcon.Set(icon); }
void TKSystem::ShowProgress(const TKProgress& progress) { properties_.Progress.Set(progress); }

void TKSystem::ShowProgressPosition(int64_t position)
{
    // The other fields of the last progress stay as they were; only Enabled and Position change.
    TKProgress progress = properties_.Progress.Value();
    progress.Enabled = true;
    progress.Position = position;
    properties_.Progress.Set(progress);
}

void TKSystem::ShowTime(const TKTimeShown& time) { properties_.Time.Set(time); }
void TKSystem::ShowMenus(const TKMediumMenus& menus) { properties_.Menus.Set(menus); }
void TKSystem::ShowRecording(bool on) { properties_.Recording.Set(on); }
void TKSystem::ShowProblem(const std::u16string& text) { events_.Problem.Emit(text); }

int64_t TKSystem::ChannelLength() const { return state_->ChannelLength; }
int TKSystem::ChannelVolume() const { return state_->ChannelVolume; }
int TKSystem::ChannelBalance() const { return state_->ChannelBalance; }
HSYNC TKSystem::FadeSyncHandle() const { return state_->FadeSyncHandle; }
HSYNC TKSystem::EndSyncHandle() const { return state_->EndSyncHandle; }
const std::array<TStreamSet, 2>& TKSystem::ChannelSlots() const { return players_->Slots.Sets; }
int TKSystem::ChannelSlotIndex() const { return players_->Slots.Index; }
int TKSystem::FadingSlot() const { return players_->Slots.Fade.FadingSlot(); }
const std::array<std::array<HFX, 4>, 10>& TKSystem::EqualizerFX() const { return players_->Slots.EqualizerFX; }
HSTREAM TKSystem::CDChannel() const { return players_->CD.Channel(); }
DWORD TKSystem::CDDriveIndex() const { return players_->CD.Drive(); }
const std::array<HFX, 10>& TKSystem::EqualizerCDFX() const { return players_->CD.EqualizerFX(); }
double TKSystem::BufferPercent() const { return players_->Stream.BufferPercent(); }
const std::array<int, 10>& TKSystem::EqualizerSliders() const { return state_->EqualizerSliders; }
TKBar& TKSystem::VolumeBar() { return state_->VolumeBar; }
const TKPlayTexts& TKSystem::Texts() const { return state_->Texts; }
const TKMedium& TKSystem::Medium() const { return state_->Medium; }

bool TKSystem::Opening() const { return players_->File.Opening(); }

TKPlayStatus TKSystem::Status() const
{
    if (SysPaused)
        return TKPlayStatus::Paused;
    return SysPlayed ? TKPlayStatus::Playing : TKPlayStatus::Stopped;
}

void TKSystem::NotifyStatus()
{
    // A track change waiting for its file is no stop: the status is told
    // once the start has ended, either way.
    if (statusBatch_ > 0 || Opening())
        return;
    // A stopped status also clears position and length to -1.
    if (Status() == TKPlayStatus::Stopped) {
        properties_.PositionMs.Set(-1);
        properties_.LengthMs.Set(-1);
    }
    properties_.Status.Set(Status());
}

void TKSystem::NotifyMediumStarted()
{
    // The medium is marked announced before the events go out, so tag results that arrive later
    // are applied and notified.
    state_->MediumAnnounced = true;
    state_->Medium.Caption = state_->CurrentEntry.Caption;
    state_->Medium.LengthMs = Current().TimeOfPosition(Current().Length());
    properties_.Medium.Set(state_->Medium);
    properties_.LengthMs.Set(state_->Medium.LengthMs);
    properties_.PositionMs.Set(PositionMs());
    events_.MediumStarted.Emit(state_->Medium);
    NotifyStatus();
}

void TKSystem::NotifyTagsChanged()
{
    properties_.Medium.Set(state_->Medium);
    events_.TagsChanged.Emit(state_->Medium);
}

void TKSystem::NotifySeeked(int64_t position)
{
    const int64_t milliseconds = Current().TimeOfPosition(position);
    // A negative time means the player cannot tell, and nothing is published.
    if (milliseconds < 0)
        return;
    properties_.PositionMs.Set(milliseconds);
    events_.Seeked.Emit(milliseconds);
}

int64_t TKSystem::PositionMs()
{
    if (!SysActive)
        return -1;
    const int64_t position = Current().CurrentPosition();
    return position < 0 ? -1 : Current().TimeOfPosition(position);
}

void TKSystem::SeekTo(int64_t milliseconds)
{
    const int64_t length = Current().Length();
    const int64_t lengthMs = Current().TimeOfPosition(length);
    // Length and lengthMs are read before the checks. Example: with length 1000000 bytes and
    // lengthMs 60000, a seek to 70000 ms is clamped to 60000, and the byte position is capped at
    // 1000000.
    if (!SysActive || !state_->Seekable || length < 0 || lengthMs < 0)
        return;
    const int64_t position = std::min(Current().PositionOfTime(std::clamp<int64_t>(milliseconds, 0, lengthMs)), length);
    SetPosition(TKBar{length, position});
    RefreshTimeDisplay();
}

void TKSystem::SetTexts(const TKPlayTexts& texts)
{
    // A stream's own title comes back with its next update.
    const std::u16string& caption = state_->CurrentEntry.Caption;
    // Taken before PlayingTitle changes, while it still matches what the status line shows.
    const bool titleShown = properties_.StatusText.Value() == state_->PlayingTitle;
    // Only the standard title is rebuilt; a title of another form is kept.
    if (state_->PlayingTitle == WideFormat(state_->Texts.IsPlaying, caption))
        state_->PlayingTitle = WideFormat(texts.IsPlaying, caption);
    // The status line's own texts show in the new language.
    std::u16string shown = properties_.StatusText.Value();
    if (shown == state_->Texts.Ready)
        shown = texts.Ready;
    else if (shown == state_->Texts.Paused)
        shown = texts.Paused;
    else if (titleShown)
        shown = state_->PlayingTitle;
    // Assigned last, because the comparisons above need the old texts.
    state_->Texts = texts;
    ShowStatusText(shown);
}

} // namespace kolvarin
