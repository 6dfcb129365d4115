// When a play counts, on the real play system of the offline clock.
#include <memory>

#include <gtest/gtest.h>

#include "audio_fixtures.h"
#include "core/settings/kconfig.h"
#include "playsystem_fixture.h"
#include "scrobble/kplaytracker.h"

namespace {

using namespace kolvarin;
namespace ka = ktest::audio;

// Tracks of 30 s or less never count, so their threshold is 0. Longer tracks need half their
// duration, capped at 240000 ms: 30001 gives 15000 by integer division, and 479998 gives 239999.
TEST(ScrobbleRules, HalfTheTrackOrFourMinutesForTracksOverThirtySeconds)
{
    const struct {
        int64_t Duration, Threshold;
    } cases[] = {{0, 0},           {29999, 0},       {30000, 0},       {30001, 15000},    {40000, 20000},
                 {479998, 239999}, {480000, 240000}, {600000, 240000}, {86400000, 240000}};
    for (const auto& c : cases)
        EXPECT_EQ(ScrobbleThresholdMs(c.Duration), c.Threshold) << c.Duration;
}

TEST(ScrobbleRules, OnlyFilesWithArtistTitleAndLengthAreTold)
{
    TKMedium medium;
    medium.LengthMs = 200000;
    medium.Tags.Title = u"Title";
    medium.Tags.Artist = u"Artist";
    ASSERT_TRUE(ScrobbleTrackOf(medium));
    EXPECT_EQ(ScrobbleTrackOf(medium)->DurationMs, 200000);
    // Each copy breaks one condition: a stream, a length of -1, an empty artist or an empty title.
    TKMedium stream = medium;
    stream.Stream = true;
    TKMedium unknownLength = medium;
    unknownLength.LengthMs = -1;
    TKMedium noArtist = medium;
    noArtist.Tags.Artist.clear();
    TKMedium noTitle = medium;
    noTitle.Tags.Title.clear();
    for (const TKMedium& m : {stream, unknownLength, noArtist, noTitle})
        EXPECT_FALSE(ScrobbleTrackOf(m));
    // A tag of any size is cut to what a service takes.
    medium.Tags.Artist = std::u16string(100000, u'Ж');
    // The cut is measured in UTF-16 units after conversion, so 100000 two-byte Cyrillic letters
    // come back as exactly kMaxScrobbleText units.
    EXPECT_EQ(QString::fromStdString(ScrobbleTrackOf(medium)->Artist).size(), qsizetype(kMaxScrobbleText));
}

class PlayTrackerTest : public ktest::PlaySystemTest {
protected:
    void SetUp() override
    {
        PlaySystemTest::SetUp();
        Config->Fader.Enabled = false;
        // The tracker takes its time from now through the lambda, so the tests set the clock that
        // start times are reported in.
        tracker = std::make_unique<TKPlayTracker>(
            *system,
            TKPlayTracker::TKHandlers{[this](const TKScrobbleTrack& t) { started.push_back(t); },
                                      [this](const TKScrobbleTrack& t, int64_t at) { played.emplace_back(t, at); }},
            [this] { return now; }, 1000);
    }
    void TearDown() override
    {
        // The tracker is reset before the fixture tears down the play system it was given.
        tracker.reset();
        PlaySystemTest::TearDown();
    }
    // Plays for ms of the offline clock, the position read once a second as
    // the tracker's timer reads it.
    void play(int ms)
    {
        // Steps are at most 1000 ms, and each adds one to now and polls once, so a 2500 ms call
        // polls three times and moves now by 3.
        for (int done = 0; done < ms; done += 1000) {
            advance(std::min(1000, ms - done));
            now += 1;
            tracker->Poll();
        }
    }

    int64_t now = 1700000000;
    std::vector<TKScrobbleTrack> started;
    std::vector<std::pair<TKScrobbleTrack, int64_t>> played;
    std::unique_ptr<TKPlayTracker> tracker;
};

TEST_F(PlayTrackerTest, ATrackIsToldAtItsStartAndCountsOnceHalfOfItPlayed)
{
    const auto file = ka::taggedTrack(40);
    ASSERT_FALSE(file.empty());
    add(file);
    system->StartPlay();
    finishStart();
    readTags();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Artist, ka::kTaggedArtist);
    EXPECT_EQ(started[0].Title, ka::kTaggedTitle);
    EXPECT_EQ(started[0].Album, ka::kTaggedAlbum);
    EXPECT_EQ(started[0].TrackNumber, ka::kTaggedTrack);
    EXPECT_NEAR(double(started[0].DurationMs), 40000, 50);
    // 19 s of the 40 s track is under its 20000 ms threshold; two more seconds pass it, and the
    // play is reported with now as it stood at the start.
    play(19000);
    EXPECT_TRUE(played.empty());
    play(2000);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].second, 1700000000) << "the time the play started";
    EXPECT_EQ(played[0].first.Title, ka::kTaggedTitle);
    // Heard again after seeking back, it is still the one play.
    system->SeekTo(0);
    play(25000);
    EXPECT_EQ(played.size(), 1u);
}

TEST_F(PlayTrackerTest, NeitherAPauseNorASeekAheadCountsAsListening)
{
    add(ka::taggedTrack(40));
    system->StartPlay();
    finishStart();
    readTags();
    play(5000);
    system->Pause();
    play(20000);
    system->Pause();
    system->SeekTo(30000);
    // Only 5 s before the pause and 9 s after seeking to 30 s are heard; the paused time and the
    // jump of the seek add nothing.
    play(9000);
    EXPECT_TRUE(played.empty()) << "14 s of 40 played";
    // A stop ends the play: what played before it does not carry over.
    system->Stop(true);
    system->StartPlay();
    finishStart();
    readTags();
    EXPECT_EQ(started.size(), 2u);
    play(15000);
    EXPECT_TRUE(played.empty());
    play(6000);
    ASSERT_EQ(played.size(), 1u);
    // The new play began later on the clock, so it is reported with a later time than the first
    // play's start.
    EXPECT_GT(played[0].second, 1700000000);
}

TEST_F(PlayTrackerTest, ShortTracksAreToldButNeverCount)
{
    add(ka::taggedTrack(20));
    add(ktest::dcWav("untagged.wav", 0.1, 0.1, 40000));
    system->StartPlay();
    finishStart();
    readTags();
    EXPECT_EQ(started.size(), 1u);
    // 20.5 s runs past the end of the 20 s track into the untagged file.
    play(20500);
    // The untagged file that follows has nothing to tell.
    EXPECT_EQ(started.size(), 1u);
    play(40000);
    EXPECT_TRUE(played.empty());
}

TEST_F(PlayTrackerTest, TagsReadAfterTheStartNameThePlayAndWhatPlayedBeforeCounts)
{
    add(ktest::dcWav("untagged.wav", 0.1, 0.1, 40000));
    system->StartPlay();
    finishStart();
    readTags();
    EXPECT_TRUE(started.empty());
    play(5000);
    // The tag reader's answer, as the play system passes it on.
    TKMedium tagged = system->Medium();
    tagged.Tags.Artist = u"Late artist";
    tagged.Tags.Title = u"Late title";
    system->Events().TagsChanged.Emit(tagged);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Title, "Late title");
    play(14000);
    EXPECT_TRUE(played.empty()) << "19 s of 40 played";
    play(2000);
    ASSERT_EQ(played.size(), 1u) << "the 5 s before the tags count";
    EXPECT_EQ(played[0].second, 1700000000) << "the time the play started";
    system->Events().TagsChanged.Emit(tagged);
    EXPECT_EQ(started.size(), 1u) << "tags told again are the same play";
}

} // namespace
