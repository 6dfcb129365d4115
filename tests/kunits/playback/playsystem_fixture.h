#pragma once

// The play system on the audio layer's offline clock, with a watch that
// records what the main window would show and a small event loop that runs
// the play system's timers in offline time.

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "playback/ksystem.h"
#include "temphome.h"

namespace ktest {

// What the windows would show of the play system, recorded from its
// properties and events, and its timers, which the fixture's offline event
// loop runs.
class PlayWatch : public kolvarin::TKPlayTimerHost {
public:
    struct TimerState {
        bool Enabled = false;
        int Interval = 0;
        double StartedMs = 0; // offline time when it was last enabled
    };
    std::array<TimerState, kolvarin::kPlayTimerCount> Timers;
    std::array<std::atomic<int>, kolvarin::kPlayTimerCount> SyncStarts{};
    double NowMs = 0;
    std::u16string Status;
    kolvarin::TKStatusIcon Icon = kolvarin::TKStatusIcon::Stopped;
    int64_t ProgressMax = 0, ProgressPosition = 0;
    bool ProgressEnabled = false;
    std::array<int, 3> Time{-1, -1, -1};
    bool TimeRemaining = false;
    std::vector<std::u16string> Balloons;
    kolvarin::TKMediumMenus Menus;
    // Runs where a start tells the playlist of the playing entry: its
    // channel plays already, what the device's thread could mix at that moment.
    std::function<void()> WhileStarting;

    // Listens to the system and runs its timers.
    void Follow(kolvarin::TKSystem& system);
    TimerState& Timer(kolvarin::TKPlayTimer t) { return Timers[static_cast<size_t>(t)]; }
    void SetTimer(kolvarin::TKPlayTimer t, bool enabled, int interval) override;
    void StartTimerFromSync(kolvarin::TKPlayTimer t) override { ++SyncStarts[static_cast<size_t>(t)]; }

private:
    std::vector<kolvarin::TKConnection> connections_;
};

class PlaySystemTest : public TempHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Appends an entry for the file; its index.
    int add(const std::filesystem::path& file, const std::string& track = "00");
    // Renders ms of offline output in 10 ms steps, running due timers after
    // each step the way the event loop would. Returns the stereo frames.
    std::vector<float> advance(double ms);
    // Runs the timers whose start the sync callbacks and the tag reader asked
    // for; a track change that opens its file is waited for (finishStart).
    void dispatchSyncs();
    // Plays the entry as TKSystem::Play does, and waits for its start to end.
    void play(int index);
    // While a start waits for its file to open (the status shows the wait
    // icon and nothing plays), waits (a few seconds at most) for the opener
    // and runs its timer as the event loop would.
    void finishStart();
    // Waits (a few seconds at most) until the tag reader has read what the
    // last start asked for, and runs its timer as the event loop would.
    void readTags();
    // Waits (a few seconds at most) until every added entry's read is back,
    // taking the reads as the event loop would.
    void readEntries();
    // Runs the move-ons failed starts posted, as the event loop would, until
    // none is left; how many ran.
    int moveOn();

    PlayWatch view;
    kolvarin::TKSystem* system = nullptr;
};

// Stereo 16-bit WAV of constant levels (left, right) for ms milliseconds at
// 44.1 kHz, in the test's media folder.
std::filesystem::path dcWav(const std::string& name, double left, double right, int ms);
// Mean of the absolute samples of channel (0 left, 1 right) over frames [from, to).
double level(const std::vector<float>& stereo, int channel, size_t from, size_t to);

} // namespace ktest
