/*
 * Starts, controls and tears down media played through the video side: video files, DirectShow
 * audio, streams and DVDs, told apart by kind_. Play may first wait for a stream list fetch. Start
 * then runs the side's sequence, and any failure goes to AbortStart, which returns to ready,
 * stops, reports and moves on. On success InitPlaySystem writes the length and seek ability into
 * the shared TKPlayState and calls FinishStart. While the medium plays, Update and RefreshTime
 * read the graph's position, and the remaining methods convert between the bar's units (100 ns for
 * files and audio, milliseconds for a DVD), times and texts.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kerrors.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "playback/kplayers_p.h"
#include "playback/ktagcaption.h"

namespace kolvarin {

namespace {

// Hours wrap at 24: 36,000,000,000 units is 3600 s, shown as "01:00:00", and 90,061 s (a day plus
// 1:01:01) is shown as "01:01:01".
std::string DurationText(int64_t units)
{
    const int64_t seconds = units / kVideoUnitsPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", static_cast<int>(seconds / 3600 % 24),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

} // namespace

void TKVideoPlayer::Play(const std::u16string& fileName)
{
    const bool dvd = kind_ == Kind::DVD;
    const bool stream = kind_ == Kind::Stream;
    const char* proc = dvd ? "TKSystem.Play.Play_DVD" : "TKSystem.Play.Play_DirectX";
    TKPlayState& state = State();
    Log(proc, dvd ? std::string("Enter") : std::string("Enter with IsStream=") + Quoted(stream ? "true" : "false"));
    SaveScrollLabel();
    if (stream)
        ChangeStatusConnecting();
    else
        ChangeStatusWait();
    // Cleared first so that a start which fails keeps no length, position or seeking flags from
    // the previous medium.
    state.VideoLength = 0;
    state.VideoPosition = 0;
    state.SeekingCaps = 0;
    // Each start gets a new number. The callback captures it and does nothing once a later Play
    // has begun or CancelStart has cleared fetching_.
    const uint64_t start = ++starts_;
    if (stream &&
        Video().FetchStream(fileName, [this, start, fileName](const std::u16string& address, const std::string& error) {
            if (start != starts_ || !fetching_)
                return;
            // Cleared before Start, so a CancelStart during the start no longer cancels the
            // finished fetch.
            fetching_ = false;
            // The entry may have left the playlist while its list came.
            if (CurrentIndex() < 0) {
                RestoreScrollLabel();
                return;
            }
            Log("TKSystem.Play.Play_DirectX",
                address.empty() ? "Fetch stream list failed: " + error : "Stream: " + Utf16ToUtf8(address));
            // Start runs even when the fetch failed, and then receives an empty address.
            Start(fileName, address);
        })) {
        Log(proc, "Fetch stream list...");
        // The side runs done only later from the event loop, never inside FetchStream, so setting
        // the flag after the call still precedes the callback.
        fetching_ = true;
        return;
    }
    // Not a stream, or no list to fetch: the entry's own name is the address.
    Start(fileName, fileName);
}

void TKVideoPlayer::CancelStart()
{
    // Without a fetch under way this does nothing, so the scroll label saved by Play is restored
    // only once.
    if (!fetching_)
        return;
    Log("TKSystem.Play.Play_DirectX", "Fetch stream list cancelled");
    fetching_ = false;
    Video().CancelFetch();
    RestoreScrollLabel();
}

void TKVideoPlayer::Start(const std::u16string& fileName, const std::u16string& address)
{
    const bool dvd = kind_ == Kind::DVD;
    const char* proc = dvd ? "TKSystem.Play.Play_DVD" : "TKSystem.Play.Play_DirectX";
    TKPlayState& state = State();
    Log(proc, "Initialize video engine...");
    if (!Video().InitEngine(dvd)) {
        // Reported like a graph that cannot be built rather than returning
        // silently: 1002 is the DVD's problem, 1001 a file's.
        Log(proc, "Initialize video engine failed!");
        // stopFirst is false here: nothing was built, so the problem is shown before the stop.
        AbortStart(proc, dvd ? TKErrorCode::DirectShowInit : TKErrorCode::MediaNotPlayed, fileName, false);
        return;
    }
    Log(proc, "Initialize video engine ok");
    Log(proc, "Initialize video DSP");
    // Without Config the DSP filter is off.
    Video().InitDSP(Config && Config->QxDSPFilterActive);
    Log(proc, "Initialize video equalizer");
    System().ApplyVideoEqualizer();

    if (!dvd) {
        Log(proc, "Refresh media filter graph types...");
        Video().RefreshGraphTypes();
    }
    const std::string quoted = Quoted(Utf16ToUtf8(fileName));
    Log(proc, (dvd ? "Play dvd " : "Play video ") + quoted + "...");
    if (!Video().BuildGraph(System(), address, dvd)) {
        Log(proc, (dvd ? "Play dvd " : "Play video ") + quoted + " failed!");
        const TKErrorCode code = dvd ? TKErrorCode::DirectShowInit : TKErrorCode::MediaNotPlayed;
        // The error is recorded in the state before AbortStart reports it.
        state.StreamError = {static_cast<int32_t>(code), dvd ? "Could not play dvd!" : "Could not play video!"};
        AbortStart(proc, code, fileName, false);
        return;
    }
    Log(proc, "Play video " + quoted + " ok");

    const int index = CurrentIndex();
    Log(proc, "Prepare video with index " + Quoted(std::to_string(index)) + "...");
    PrepareVideo(dvd, index);

    if (!dvd) {
        Log(proc, "Get duration from media seeking...");
        // Streams skip the duration query and keep the zero length set in Play, which later makes
        // them unseekable in Update and FinishStart.
        if (kind_ != Kind::Stream && !Video().Duration(state.VideoLength)) {
            Log(proc, "Get duration from media seeking failed!");
            AbortStart(proc, TKErrorCode::CannotPlay, fileName, true);
            return;
        }
        Log(proc, "-- Video length: " + std::to_string(state.VideoLength));
    }

    // Clears an earlier error code before the graph runs; a Run failure sets it again.
    state.StreamError.Code = 0;
    Log(proc, "Play filtergraph...");
    std::string message;
    if (!Video().Run(message)) {
        Log(proc, "Play filtergraph failed: " + message);
        state.StreamError = {static_cast<int32_t>(TKErrorCode::CannotPlay), message};
        AbortStart(proc, TKErrorCode::CannotPlay, fileName, true);
        return;
    }
    // A disc has neither length nor seeking caps here; SetPosition reaches it through PlayAtTime
    // instead.
    if (dvd) {
        Log(proc, "Disable seeking caps");
        state.SeekingCaps = 0;
        Log(proc, "Reset video length");
        state.VideoLength = 0;
    } else {
        state.SeekingCaps = Video().SeekingCaps();
    }
    Log(proc, "Activate play system");
    // Called after the length and caps above are final, because InitPlaySystem reads both.
    InitPlaySystem(fileName);
    Video().Started();
    if (Video().Visible()) {
        Log(proc, "Video window to the foreground");
        Video().ToForeground();
    }
    Log(proc, "Calculate video ratio");
    Video().SetAspectRatio();
    Log(proc, "Leave");
}

void TKVideoPlayer::PrepareVideo(bool dvd, int index)
{
    const char* proc = "TKSystem.PrepareVideo";
    Video().Prepare(System(), dvd, index);
    Log(proc, "Set video defaults...");
    Video().SetVideoDefaults();
    Log(proc, "Leave");
}

void TKVideoPlayer::AbortStart(const char* proc, TKErrorCode code, const std::u16string& fileName, bool stopFirst)
{
    Log(proc, "Change to ready status");
    ChangeStatusReady();
    RestoreScrollLabel();
    // Captures by reference and runs exactly once, either before or after the stop, depending on
    // stopFirst.
    const auto report = [&] {
        Log(proc, "Show media problems " + std::to_string(static_cast<int>(code)));
        System().ShowMediaProblem(code, fileName, 0);
    };
    // A graph that was built but does not run is stopped before the report;
    // one that could not be built is reported first.
    if (!stopFirst)
        report();
    Log(proc, "Stop full...");
    System().StopDirectX();
    System().ResetDirectX(true);
    System().Stop(true);
    if (stopFirst)
        report();
    Log(proc, "Exiting");
    MoveOnAfterFailure();
}

void TKVideoPlayer::InitPlaySystem(const std::u16string& fileName)
{
    const char* proc = "TKSystem.Play.InitPlaySystem";
    TKPlayState& state = State();
    Log(proc, "Write history entry");
    EnterPlaying(fileName);
    const std::string duration = DurationText(state.VideoLength);
    Log(proc, "--- Duration: " + duration);
    // Only a known positive length is written into the entries, as the DurationText string.
    if (Config && Config->OFPReadTime && state.CurrentItem && state.VideoLength > 0) {
        Log(proc, "Write time to playlist entry");
        // The playing entry too: the media information shown next reads it.
        state.CurrentItem->Time = state.CurrentEntry.Time = duration;
    }
    // The general length field takes the graph's length.
    state.ChannelLength = state.VideoLength;
    System().SetSpeed(state.SpeedValue);
    System().SetVolume(false, state.VolumeBar);
    // Seeking is offered only with a known length and nonzero capability flags.
    FinishStart(state.VideoLength > 0 && state.SeekingCaps != 0);
}

void TKVideoPlayer::Stop(bool fullStop)
{
    System().StopDirectX();
    // DirectShow audio has no video window to leave.
    System().ResetDirectX(kind_ != Kind::Audio && fullStop);
    // Audio and DVD kinds clear the video item of the medium's menus.
    if (kind_ == Kind::Audio || kind_ == Kind::DVD) {
        TKMediumMenus menus = System().Properties().Menus.Value();
        menus.Video = false;
        ShowMenus(menus);
    }
}

void TKVideoPlayer::Pause() { Video().Pause(); }

void TKVideoPlayer::Resume() { Video().Resume(); }

void TKVideoPlayer::Update()
{
    if (kind_ == Kind::DVD)
        return;
    const int graphState = Video().GraphState();
    // Only a paused (2) or running (3) graph has a position worth showing.
    if (graphState != 2 && graphState != 3)
        return;
    TKPlayState& state = State();
    // Recomputed on every update, so a stream or disc with zero length stays unseekable.
    state.Seekable = state.VideoLength > 0;
    // A failed read is only logged; the check below then decides with whatever VideoPosition
    // holds.
    if (!Video().Position(state.VideoPosition))
        Log("TKSystem.Update", "Get current position failed!");
    if (state.VideoPosition <= 0)
        return;
    ShowProgressPosition(state.VideoPosition);
    ShowVideoTime(state.VideoPosition);
}

void TKVideoPlayer::RefreshTime()
{
    if (kind_ == Kind::DVD)
        return;
    // Where the graph stands now: a jump while paused moved it since the
    // last update.
    TKPlayState& state = State();
    if (int64_t position = 0; Video().Position(position))
        state.VideoPosition = position;
    // Less than one second shows as 0: 5,000,000 units (0.5 s) shows 0.
    ShowVideoTime(state.VideoPosition < kVideoUnitsPerSecond ? 0 : state.VideoPosition);
}

void TKVideoPlayer::ShowVideoTime(int64_t position)
{
    const TKPlayState& state = State();
    // TimeMode 1 counts down, except for streams, which have no length; without Config the elapsed
    // time shows.
    const bool remaining = kind_ != Kind::Stream && Config && Config->TimeMode == 1;
    // Divided by 10,000 units per millisecond. With a 600 s length and a 30 s position, the
    // remaining mode shows 570,000 ms and the elapsed mode 30,000 ms.
    ShowTimeOf((remaining ? state.VideoLength - position : position) / (kVideoUnitsPerSecond / 1000));
}

void TKVideoPlayer::SetVolume(bool, const TKBar& bar, bool mute)
{
    // Scales to 0..10000: Position 5000 of Max 10000 gives 5000, and Position 0 or 1 gives
    // silence.
    const int volume = bar.Max > 0 && bar.Position > 1 ? static_cast<int>(bar.Position * 10000 / bar.Max) : 0;
    Video().SetVolume(mute ? 0 : volume);
}

void TKVideoPlayer::SetPosition(int64_t position)
{
    if (kind_ != Kind::DVD) {
        Video().SetPosition(position);
        return;
    }
    // A disc's bar counts milliseconds of its title; a time code goes up to 255 hours.
    const int64_t seconds = std::clamp<int64_t>(position / 1000, 0, 255 * 3600 + 3599);
    Video().PlayAtTime(static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                       static_cast<int>(seconds % 60));
}

int64_t TKVideoPlayer::JumpStep(int32_t milliseconds)
{
    switch (kind_) {
    // Whole seconds, as the bar once counted them (halves to even).
    case Kind::File:
    // With a JumpInterval of 5000 ms the step is 50,000,000 units; 1500 ms rounds to 2 s, and 2500
    // ms also to 2 s.
    case Kind::Audio: return static_cast<int64_t>(std::nearbyint(milliseconds / 1000.0)) * kVideoUnitsPerSecond;
    // A disc's bar already counts milliseconds; a stream gets step 0 and does not jump.
    case Kind::DVD: return milliseconds;
    case Kind::Stream: break;
    }
    return 0;
}

std::u16string TKVideoPlayer::PositionText(int64_t position)
{
    switch (kind_) {
    case Kind::File:
    case Kind::Audio: return SecondsText(position / kVideoUnitsPerSecond);
    // A disc's title time wraps at a day, as its time code does.
    case Kind::DVD: return SecondsText(position / 1000 % 86400);
    case Kind::Stream: break;
    }
    return {};
}

int64_t TKVideoPlayer::TimeOfPosition(int64_t position)
{
    // 100 ns units to milliseconds, or -1 when no file plays.
    return PlaysFile() ? position / (kVideoUnitsPerSecond / 1000) : -1;
}

int64_t TKVideoPlayer::PositionOfTime(int64_t milliseconds)
{
    return PlaysFile() ? milliseconds * (kVideoUnitsPerSecond / 1000) : 0;
}

int64_t TKVideoPlayer::CurrentPosition()
{
    int64_t position = 0;
    // -1 when no file plays or the position cannot be read.
    return PlaysFile() && Video().Position(position) ? position : -1;
}

// A zero length (stream, disc, unknown) is reported as -1.
int64_t TKVideoPlayer::Length() { return State().VideoLength > 0 ? State().VideoLength : -1; }

void TKVideoPlayer::SetSpeed(int speed) { Video().SetRate(VideoSpeedRate(speed)); }

void TKVideoPlayer::SetBalance(int value, int64_t max)
{
    // With max 200: value 0 gives 10000, value 100 gives 0, value 200 gives -10000. A max of zero
    // or less leaves the balance unchanged.
    if (max > 0)
        Video().SetBalance(static_cast<int>(10000 - 2 * (value * 10000 / max)));
}

void TKVideoPlayer::ApplyEqualizer() { System().ApplyVideoEqualizer(); }

bool TKVideoPlayer::GetSpectrumData(std::span<float> values)
{
    // Spectrum data only while the DSP filter is on, the same switch that Start passes to InitDSP.
    return Config && Config->QxDSPFilterActive && Video().GetSpectrumData(values);
}

} // namespace kolvarin
