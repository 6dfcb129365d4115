/*
 * Runs the play system against the audio library's offline output, so tests step time by hand
 * instead of waiting on a real clock. PlayWatch stands in as the timer host: the system's SetTimer
 * calls land in its Timers array, and sync callbacks on other threads only bump SyncStarts
 * counters. The fixture's helpers then read those counters and timer states and call the matching
 * TKSystem timer handlers on the test thread, as a window's event loop would. SetUp builds the
 * config, playlist and audio library before the TKSystem, and TearDown frees the audio library
 * before deleting it.
 */
#include "playsystem_fixture.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "audio/offline.h"
#include "audio_fixtures.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kdebug.h"
#include "core/system/kglobals.h"
#include "core/system/kpaths.h"
#include "core/text/kstrings.h"

namespace ktest {

using namespace kolvarin;

// Enabling a timer that already runs keeps its StartedMs, so a repeated enable does not push back
// when advance finds it due. An interval of 0 or less keeps the last interval.
void PlayWatch::SetTimer(TKPlayTimer t, bool enabled, int interval)
{
    TimerState& state = Timer(t);
    if (interval > 0)
        state.Interval = interval;
    if (enabled && !state.Enabled)
        state.StartedMs = NowMs;
    state.Enabled = enabled;
}

// Sets this watch as the system's timer host and mirrors each property into the public fields.
// connections_ is cleared first, so only the latest call's connections are kept here.
void PlayWatch::Follow(TKSystem& system)
{
    system.SetTimerHost(this);
    TKPlayProperties& p = system.Properties();
    connections_.clear();
    connections_.push_back(p.StatusText.Follow([this](const std::u16string& text) { Status = text; }));
    connections_.push_back(p.StatusIcon.Observe([this](TKStatusIcon icon) { Icon = icon; }));
    connections_.push_back(p.Progress.Observe([this](const TKProgress& progress) {
        ProgressEnabled = progress.Enabled;
        ProgressMax = progress.Max;
        ProgressPosition = progress.Position;
    }));
    connections_.push_back(p.Time.Observe([this](const TKTimeShown& t) {
        // Stored as hours, minutes, seconds; the initial -1s mean no time has been shown yet.
        Time = {t.Hours, t.Minutes, t.Seconds};
        TimeRemaining = t.Remaining;
    }));
    connections_.push_back(p.Menus.Observe([this](const TKMediumMenus& menus) { Menus = menus; }));
    connections_.push_back(
        system.Events().Problem.Connect([this](const std::u16string& text) { Balloons.push_back(text); }));
    // The playlist's refresh hook is where a test's WhileStarting runs; an empty function is
    // skipped.
    connections_.push_back(PlaylistHooks().RefreshPlaylist.Connect([this] {
        if (WhileStarting)
            WhileStarting();
    }));
}

void PlaySystemTest::SetUp()
{
    TempHomeTest::SetUp();
    std::filesystem::create_directories(home());
    UserPath = home().string() + "/";
    // Config, Playlist and PlaySystem are the globals the play system reads; all are set before
    // and around the TKSystem's construction.
    Config = new TKConfig();
    Config->SetDefaults();
    TKConfig::FillKnownExtensions(Config->AcceptedExtensions);
    // Off so that a start reads no length and fades no volume, and so that problems raise no
    // message box.
    Config->OFPReadTime = false;
    Config->Fader.VolumeEnabled = false;
    Config->Notifications.ShowMsgBoxOnProblems = false;
    Playlist = new TKPlaylist();
    PlaylistItemIndex = -1;
    ResetProcessFlags();
    AppInitialized = true; // the timers act only after start-up
    // Device 0 (BASS's no-sound device) at 44100 Hz, the rate advance's 441-frame step assumes.
    // The test stops here on failure, before any TKSystem exists.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    system = new TKSystem();
    PlaySystem = system;
    view.Follow(*system);
    system->VolumeBar() = {10000, 10000};
}

void PlaySystemTest::TearDown()
{
    // As the program ends: the audio library first, so that no sync of its
    // last render reaches a play system that is gone.
    BASS_Free();
    delete system;
    PlaySystem = nullptr;
    delete Playlist;
    Playlist = nullptr;
    delete Config;
    Config = nullptr;
    ResetProcessFlags();
    TempHomeTest::TearDown();
}

int PlaySystemTest::add(const std::filesystem::path& file, const std::string& track)
{
    // The caption is the file name without its extension and the time starts as "00:00:00"; the
    // returned value is the new entry's index.
    return PlaylistAdd(Utf8ToUtf16(file.stem().string()), Utf8ToUtf16(file.string()), "00:00:00", false, track);
}

// Waits for pending syncs, then turns the posted counts into timer runs. Slots 1 and 2 of
// SyncStarts enable the fade-out and end timers; each enabled timer runs once, any waiting start
// is finished, and a returned tag read is taken. exchange(0) reads and clears a count in one step,
// so each post is handled once.
void PlaySystemTest::dispatchSyncs()
{
    kolvarin::audio::waitForSyncs();
    if (view.SyncStarts[1].exchange(0))
        view.SetTimer(TKPlayTimer::SyncFadeOutProcStartTimer, true, 1);
    if (view.SyncStarts[2].exchange(0))
        view.SetTimer(TKPlayTimer::SyncEndProcStartTimer, true, 1);
    // These run on every call while enabled, whether or not a new sync came in.
    if (view.Timer(TKPlayTimer::SyncFadeOutProcStartTimer).Enabled)
        system->SyncFadeOutProcStartTimerTimer();
    if (view.Timer(TKPlayTimer::SyncEndProcStartTimer).Enabled)
        system->SyncEndProcStartTimerTimer();
    finishStart();
    if (view.SyncStarts[static_cast<size_t>(TKPlayTimer::TagsReadTimer)].exchange(0))
        system->TagsReadTimerTimer();
}

void PlaySystemTest::play(int index)
{
    system->Play(index);
    finishStart();
}

// Repeats while nothing is active and the icon still shows the wait state after the timer ran.
// Each turn polls the opener's count every 10 ms, up to 1000 polls (about 10 s); with no open it
// records a failure and returns instead of hanging.
void PlaySystemTest::finishStart()
{
    std::atomic<int>& told = view.SyncStarts[static_cast<size_t>(TKPlayTimer::StreamOpenedTimer)];
    while (!SysActive && view.Icon == TKStatusIcon::Wait) {
        for (int i = 0; i < 1000 && told == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (told.exchange(0) == 0) {
            ADD_FAILURE() << "the file of the start did not open";
            return;
        }
        system->StreamOpenedTimerTimer();
    }
}

// Up to 500 polls of 10 ms (about 5 s). On failure ASSERT_GT returns from this function, so the
// timer is not run.
void PlaySystemTest::readTags()
{
    std::atomic<int>& told = view.SyncStarts[static_cast<size_t>(TKPlayTimer::TagsReadTimer)];
    for (int i = 0; i < 500 && told == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(told.exchange(0), 0) << "the tag reader did not finish";
    system->TagsReadTimerTimer();
}

// Runs while the system reports reads pending, for at most 1000 turns. A turn either takes one
// posted result or sleeps 10 ms, so the limit comes to about 10 s only when nothing comes back.
void PlaySystemTest::readEntries()
{
    std::atomic<int>& told = view.SyncStarts[static_cast<size_t>(TKPlayTimer::EntriesReadTimer)];
    for (int i = 0; i < 1000 && system->EntriesReading(); ++i) {
        if (told.exchange(0) > 0)
            system->EntriesReadTimerTimer();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(system->EntriesReading()) << "the entry reader did not finish";
}

// Each turn runs the move-on timer and finishes the start it began; it returns 0 when the timer
// was not enabled.
int PlaySystemTest::moveOn()
{
    int turns = 0;
    for (; view.Timer(TKPlayTimer::MoveOnTimer).Enabled; ++turns) {
        system->MoveOnTimerTimer();
        finishStart();
    }
    return turns;
}

// Each step renders 441 frames (44100 Hz × 10 ms), moves NowMs by 10 and then runs the due timers.
// ms is covered in whole steps, so advance(25) runs three steps, 30 ms.
std::vector<float> PlaySystemTest::advance(double ms)
{
    std::vector<float> out;
    constexpr int kStep = 441; // 10 ms
    for (double done = 0; done < ms; done += 10) {
        const std::vector<float> part = kolvarin::audio::offlineRender(kStep);
        out.insert(out.end(), part.begin(), part.end());
        view.NowMs += 10;
        dispatchSyncs();
        if (view.Timer(TKPlayTimer::MoveOnTimer).Enabled) {
            system->MoveOnTimerTimer();
            finishStart();
        }
        auto& fade = view.Timer(TKPlayTimer::FadeOutStopTimer);
        // Due once its interval has passed since it was enabled: enabled at 100 ms with interval
        // 500, it first runs at NowMs 600.
        if (fade.Enabled && view.NowMs - fade.StartedMs >= fade.Interval)
            system->FadeOutStopTimerTimer();
        auto& play = view.Timer(TKPlayTimer::PlayTimer);
        // Runs every 333 ms of offline time, whatever its set interval. StartedMs moves to now, so
        // the next run comes another 333 ms later.
        if (play.Enabled && view.NowMs - play.StartedMs >= 333) {
            play.StartedMs = view.NowMs;
            system->PlayTimerTimer();
        }
    }
    return out;
}

std::filesystem::path dcWav(const std::string& name, double left, double right, int ms)
{
    // A folder per content: tests of one program give one name different
    // lengths, and the first one written must not serve the others.
    const auto folder =
        audio::mediaDir() / ("dc-" + std::to_string(left) + "-" + std::to_string(right) + "-" + std::to_string(ms));
    const auto file = folder / name;
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(folder);
        // Computed in int before the division: 250 ms gives 44100 × 250 / 1000 = 11025 frames.
        const int frames = 44100 * ms / 1000;
        audio::writeWav(file, 44100, 2,
                        audio::makeSamples(frames, 2, [&](int, int c) { return c == 0 ? left : right; }));
    }
    return file;
}

// Samples are interleaved, so frame i of a channel is at 2i + channel. to is clamped to the frame
// count, and an empty or reversed range gives 0 rather than a division by zero.
double level(const std::vector<float>& stereo, int channel, size_t from, size_t to)
{
    double sum = 0;
    to = std::min(to, stereo.size() / 2);
    if (to <= from)
        return 0;
    for (size_t i = from; i < to; ++i)
        sum += std::fabs(stereo[i * 2 + channel]);
    return sum / static_cast<double>(to - from);
}

} // namespace ktest
