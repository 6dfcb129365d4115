// The old track's fade-out when something comes before its time is over, on
// the offline clock: what is heard, which slot fades, and what the fade-out
// stop timer frees.
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/offline.h"
#include "audio_fixtures.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "playsystem_fixture.h"

namespace {

using namespace kolvarin;
using ktest::dcWav;
using ktest::level;

class CrossFadeTest : public ktest::PlaySystemTest {
protected:
    void SetUp() override
    {
        PlaySystemTest::SetUp();
        Config->Fader.Enabled = true;
        Config->Fader.Count = kFadeMs;
        Config->PlayMode.Enabled = false;
        add(dcWav("left.wav", 0.5, 0, 1000));
        add(dcWav("right.wav", 0, 0.5, 1000));
        add(ktest::audio::mediaDir() / "missing.wav");
    }
    static constexpr int kOld = 0, kNew = 1, kMissing = 2;
    static constexpr int kFadeMs = 300;
};

TEST_F(CrossFadeTest, TheOldTrackFadesOrEndsAndItsSlotIsFreedWhateverComesFirst)
{
    struct Case {
        const char* name;
        // Runs once the old track has played past its fade-in.
        std::function<void(TKSystem&)> act;
        bool newFades; // the new track's slot fades out, not the old one's
        bool oldHeard; // the old track still sounds, fading, right after
        bool newPlays; // the new track plays on once the fade is over
    };
    const Case cases[] = {
        {"the next track starts", [](TKSystem& s) { s.Play(kNew); }, false, true, true},
        {"paused, then the next track", [](TKSystem& s) { s.Pause(), s.Play(kNew); }, false, false, true},
        {"the next entry is missing", [](TKSystem& s) { s.Play(kMissing); }, false, true, false},
        // The slot the missing entry left empty takes the track after it.
        {"a missing entry, then the next track", [](TKSystem& s) { s.Play(kMissing), s.Play(kNew); }, false, true,
         true},
        // Only one slot fades: the new track's fade-out ends the old one's.
        {"a stop while the tracks cross", [this](TKSystem& s) { s.Play(kNew), finishStart(), s.Stop(true); }, true,
         false, false},
        // The stop wins over the file still opening: the old track fades on alone.
        {"a stop while the next track opens", [](TKSystem& s) { s.Play(kNew), s.Stop(true); }, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play(kOld);
        const int oldSlot = system->ChannelSlotIndex();
        ASSERT_TRUE(oldSlot == 0 || oldSlot == 1) << "slot " << oldSlot << " of two";
        const int newSlot = 1 - oldSlot;
        advance(kFadeMs + 100);
        c.act(*system);
        EXPECT_EQ(system->FadingSlot(), c.newFades ? newSlot : oldSlot);
        EXPECT_EQ(level(advance(30), 0, 0, 1323) > 0.3, c.oldHeard);

        advance(kFadeMs);
        EXPECT_EQ(system->FadingSlot(), -1);
        EXPECT_FALSE(view.Timer(TKPlayTimer::FadeOutStopTimer).Enabled);
        EXPECT_FALSE(StreamSetAssigned(system->ChannelSlots()[oldSlot]));
        EXPECT_EQ(system->ChannelSlotIndex(), newSlot);
        EXPECT_EQ(StreamSetAssigned(system->ChannelSlots()[newSlot]), c.newPlays);
        EXPECT_EQ(SysPlayed, c.newPlays);
        EXPECT_EQ(level(advance(30), 1, 0, 1323) > 0.4, c.newPlays);
        system->Stop(true);
        system->FadeOutStopTimerTimer();
    }
}

// The cross-fader switched off while a fade runs: the next track takes the
// fading slot, ends that fade there and then, and plays on past the fade time.
TEST_F(CrossFadeTest, ATrackOnTheFadingSlotEndsTheFadeAndPlaysOn)
{
    play(kOld);
    advance(kFadeMs + 100);
    play(kNew);
    const int fading = system->FadingSlot();
    ASSERT_NE(fading, -1);
    Config->Fader.Enabled = false;
    play(kOld);
    EXPECT_EQ(system->ChannelSlotIndex(), fading);
    EXPECT_EQ(system->FadingSlot(), -1);
    advance(2 * kFadeMs);
    EXPECT_TRUE(StreamSetAssigned(system->ChannelSlots()[fading]));
    EXPECT_GT(level(advance(30), 0, 0, 1323), 0.4);
}

// Three tracks in a row, each after the last one's fade: the third takes the
// slot of the first again and is heard.
TEST_F(CrossFadeTest, TracksInARowTakeTheTwoSlotsInTurn)
{
    play(kOld);
    advance(kFadeMs + 100);
    play(kNew);
    advance(2 * kFadeMs);
    ASSERT_EQ(system->FadingSlot(), -1);
    play(kOld);
    ASSERT_EQ(system->ChannelSlotIndex(), 0);
    EXPECT_EQ(system->FadingSlot(), 1);
    advance(kFadeMs + 100);
    EXPECT_GT(level(advance(30), 0, 0, 1323), 0.4);
}

// The play mode's next track comes in as the old one's fade-out begins, in
// the period after the fade sync's, as the device plays on while the event
// loop runs what the sync started: the overlap falls short of the fade time
// by where in its period the sync fell, not by the time a file takes to
// open as well.
TEST_F(CrossFadeTest, ThePlayModesNextTrackOverlapsTheOldOneTheFadeTime)
{
    Config->PlayMode.Enabled = true;
    Config->PlayMode.Mode = 3; // the next entry
    play(kOld);
    constexpr int kPeriod = 441;
    std::atomic<int>& fadeSync = view.SyncStarts[static_cast<size_t>(TKPlayTimer::SyncFadeOutProcStartTimer)];
    std::atomic<int>& opened = view.SyncStarts[static_cast<size_t>(TKPlayTimer::StreamOpenedTimer)];
    std::vector<float> out;
    bool faded = false;
    // Between periods the loop runs what the syncs and the opener started,
    // waiting for neither.
    for (int period = 0; period < 150; ++period) {
        const std::vector<float> part = audio::offlineRender(kPeriod);
        out.insert(out.end(), part.begin(), part.end());
        audio::waitForSyncs();
        if (fadeSync.exchange(0) > 0) {
            system->SyncFadeOutProcStartTimerTimer();
            EXPECT_FALSE(system->Opening()) << "the next track's file opens after the fade sync";
            faded = true;
        }
        if (opened.exchange(0) > 0)
            system->StreamOpenedTimerTimer();
    }
    ASSERT_TRUE(faded);
    // 1.1 s in: the fade is over, the next track's own not begun.
    EXPECT_GT(level(out, 1, 48510, 49833), 0.4) << "the next track plays on";
    int overlap = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        overlap += std::fabs(out[i]) > 1e-3 && std::fabs(out[i + 1]) > 1e-3;
    EXPECT_NEAR(overlap, kFadeMs * 44.1, kPeriod);
}

} // namespace
