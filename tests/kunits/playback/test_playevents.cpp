// What the play system tells its listeners, and the listener list itself.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "audio_fixtures.h"
#include "base/signal.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "playsystem_fixture.h"
#include "tagbytes.h"

namespace {

using namespace kolvarin;
using ktest::dcWav;
using ::testing::ElementsAre;

TEST(Signal, ListenersHearInOrderUntilTheyLetGo)
{
    TKSignal<int> signal;
    std::vector<std::string> heard;
    TKConnection a = signal.Connect([&](int v) { heard.push_back("a" + std::to_string(v)); });
    TKConnection b = signal.Connect([&](int v) { heard.push_back("b" + std::to_string(v)); });
    signal.Emit(1);
    a.Disconnect();
    signal.Emit(2);
    {
        TKConnection c = signal.Connect([&](int v) { heard.push_back("c" + std::to_string(v)); });
        signal.Emit(3);
    }
    // A connection moved keeps listening; the one moved from does nothing.
    TKConnection moved = std::move(b);
    b.Disconnect();
    signal.Emit(4);
    EXPECT_THAT(heard, ElementsAre("a1", "b1", "b2", "b3", "c3", "b4"));
    EXPECT_EQ(signal.ListenerCount(), 1u);
}

TEST(Signal, AListenerMayChangeTheListWhileItRuns)
{
    TKSignal<> signal;
    std::vector<std::string> heard;
    TKConnection second, late;
    TKConnection first = signal.Connect([&] {
        heard.push_back("first");
        // Gone before its turn: not called. Connected now: heard next time.
        second.Disconnect();
        late = signal.Connect([&] { heard.push_back("late"); });
        first.Disconnect();
    });
    second = signal.Connect([&] { heard.push_back("second"); });
    signal.Emit();
    signal.Emit();
    EXPECT_THAT(heard, ElementsAre("first", "late"));
}

TEST(Signal, AConnectionMayOutliveItsSignal)
{
    TKConnection kept;
    {
        auto signal = std::make_unique<TKSignal<>>();
        kept = signal->Connect([] {});
    }
    kept.Disconnect(); // nothing to leave: does nothing
    SUCCEED();
}

// Records everything the play system tells.
class PlayEventsTest : public ktest::PlaySystemTest {
protected:
    void SetUp() override
    {
        PlaySystemTest::SetUp();
        Config->Fader.Enabled = false;
        TKPlayEvents& e = system->Events();
        TKPlayProperties& p = system->Properties();
        connections_.push_back(p.Status.Observe([this](TKPlayStatus s) { statuses.push_back(s); }));
        connections_.push_back(e.MediumStarted.Connect([this](const TKMedium& m) { media.push_back(m); }));
        connections_.push_back(e.TagsChanged.Connect([this](const TKMedium& m) { tags.push_back(m); }));
        connections_.push_back(e.Seeked.Connect([this](int64_t ms) { seeks.push_back(ms); }));
        connections_.push_back(p.Volume.Observe([this](double v) { volumes.push_back(v); }));
        connections_.push_back(p.Speed.Observe([this](int s) { speeds.push_back(s); }));
        connections_.push_back(
            p.PlayMode.Observe([this](const TKPlayModeValue& m) { modes.emplace_back(m.Enabled, m.Mode); }));
    }

    std::vector<TKPlayStatus> statuses;
    std::vector<TKMedium> media, tags;
    std::vector<int64_t> seeks;
    std::vector<double> volumes;
    std::vector<int> speeds;
    std::vector<std::pair<bool, int>> modes;

private:
    std::vector<TKConnection> connections_;
};

TEST_F(PlayEventsTest, PlayPauseResumeAndStopAreToldOnceEach)
{
    add(dcWav("left.wav", 0.5, 0, 1000));
    system->StartPlay();
    finishStart();
    system->Pause();
    system->Pause();
    system->Stop(true);
    system->Stop(true);
    EXPECT_THAT(statuses,
                ElementsAre(TKPlayStatus::Playing, TKPlayStatus::Paused, TKPlayStatus::Playing, TKPlayStatus::Stopped));
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0].Index, 0);
    EXPECT_EQ(media[0].Caption, u"left");
    EXPECT_EQ(media[0].LengthMs, 1000);
    EXPECT_FALSE(media[0].Stream);
}

TEST_F(PlayEventsTest, ATrackChangeIsNoStopAndAFailedStartNoStart)
{
    Config->PlayMode.Mode = 3; // next until the end
    add(dcWav("left.wav", 0.5, 0, 300));
    add(dcWav("right.wav", 0, 0.5, 300));
    play(0);
    advance(400);
    ASSERT_EQ(PlaylistPlayingIndex(), 1);
    // Next by hand over a playing track, then the end of the list.
    system->PlayPrevious(true);
    finishStart();
    advance(700);
    EXPECT_FALSE(SysActive);
    EXPECT_THAT(statuses, ElementsAre(TKPlayStatus::Playing, TKPlayStatus::Stopped));
    std::vector<std::u16string> captions;
    for (const TKMedium& m : media)
        captions.push_back(m.Caption);
    EXPECT_THAT(captions, ElementsAre(u"left", u"right", u"left", u"right"));

    statuses.clear();
    media.clear();
    PlaylistAdd(u"missing", (ktest::audio::mediaDir() / "missing.wav").u16string(), "00:00:00", false, "00");
    play(2);
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(media.empty());
}

TEST_F(PlayEventsTest, AStartedMediumCarriesTheTagsOfItsPlayingCaption)
{
    // An ID3v2 tag in front of the sound, as tagged files carry it.
    const auto sound = dcWav("plain.wav", 0.5, 0, 500);
    std::ifstream in(sound, std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(in)), {});
    const std::string title = "\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f"; // "Песня" in UTF-8
    const std::string frames = tagbytes::Frame(4, "TIT2", "\x03" + title) + tagbytes::TextFrame(4, "TPE1", "Band") +
                               tagbytes::TextFrame(4, "TALB", "Album") + tagbytes::TextFrame(4, "TRCK", "7/12");
    const auto tagged = ktest::audio::mediaDir() / "tagged.wav";
    std::ofstream(tagged, std::ios::binary) << tagbytes::Tag(4, frames) << wav;
    add(tagged);
    Config->OFPReadID3Tag = true;
    play(0);
    readTags();
    // The tags are read off the main thread: a start tells what was read by
    // its end, a change of the tags what came after it.
    ASSERT_EQ(media.size(), 1u);
    ASSERT_LE(tags.size(), 1u);
    const TKMedium& told = tags.empty() ? media[0] : tags[0];
    EXPECT_EQ(told.Tags.Title, u"Песня");
    EXPECT_EQ(told.Tags.Artist, u"Band");
    EXPECT_EQ(told.Tags.Album, u"Album");
    EXPECT_EQ(told.Tags.Track, 7);
    EXPECT_EQ(told.Caption, u"Band - Песня");
    EXPECT_EQ(system->Medium().Tags.Title, u"Песня");
    EXPECT_EQ(system->CurrentEntry().Caption, u"Band - Песня");
}

TEST_F(PlayEventsTest, SeeksVolumeSpeedAndPlayModeAreToldWhenTheyChange)
{
    add(dcWav("long.wav", 0.5, 0, 3000));
    play(0);
    advance(200);
    EXPECT_NEAR(static_cast<double>(system->PositionMs()), 200, 20);
    system->SeekTo(2000);
    system->SeekTo(99999); // to the end at most
    ASSERT_EQ(seeks.size(), 2u);
    EXPECT_EQ(seeks[0], 2000);
    EXPECT_EQ(seeks[1], 3000);
    system->SeekTo(1000);
    EXPECT_NEAR(static_cast<double>(system->PositionMs()), 1000, 20);

    volumes.clear(); // the start applied the fixture's full volume
    TKBar& bar = system->VolumeBar();
    bar = {10000, 5000};
    system->SetVolume(false, bar);
    system->SetVolume(false, bar);
    EXPECT_THAT(volumes, ElementsAre(0.5));
    EXPECT_DOUBLE_EQ(system->Volume(), 0.5);

    system->SetSpeed(6);
    system->SetSpeed(6);
    EXPECT_THAT(speeds, ElementsAre(6));
    EXPECT_EQ(system->Speed(), 6);

    system->SetPlayMode(true, 4);
    system->SetPlayMode(false, 4);
    system->SetPlayMode(false, 4);
    EXPECT_THAT(modes, ElementsAre(std::pair(true, 4), std::pair(false, 4)));
    EXPECT_FALSE(Config->PlayMode.Enabled);
    EXPECT_EQ(Config->PlayMode.Mode, 4);
}

TEST_F(PlayEventsTest, AMediumWithoutTimeTellsNoneAndCannotBeMoved)
{
    EXPECT_EQ(system->PositionMs(), -1);
    system->SeekTo(1000);
    EXPECT_TRUE(seeks.empty());
}

// Each property of the play system, its listener counting, and steps that
// set it: some to the value it has, which tell nothing.
struct PropertyCase {
    const char* Name;
    std::function<TKConnection(TKPlayProperties&, std::function<void()>)> Observe;
    // play: TKSystem::Play and the end of the start it asks for.
    std::function<void(TKSystem&, const std::function<void(int)>& play)> Steps;
    int Told;
};

template <auto Member>
std::function<TKConnection(TKPlayProperties&, std::function<void()>)> Counting()
{
    return [](TKPlayProperties& p, std::function<void()> count) {
        return (p.*Member).Observe([count](const auto&) { count(); });
    };
}

class PlayPropertyTest : public ktest::PlaySystemTest, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(PlayPropertyTest, EachRealChangeIsToldOnceAndAnEqualValueNotAtAll)
{
    Config->Fader.Enabled = false;
    add(dcWav("long.wav", 0.5, 0, 3000));
    add(dcWav("short.wav", 0, 0.5, 1000));
    int told = 0;
    TKConnection listening = GetParam().Observe(system->Properties(), [&] { ++told; });
    GetParam().Steps(*system, [this](int index) { play(index); });
    EXPECT_EQ(told, GetParam().Told);
}

const PropertyCase kPropertyCases[] = {
    // Playing, paused, playing, stopped: a start over a playing medium and
    // a second stop are no change.
    {"Status", Counting<&TKPlayProperties::Status>(),
     [](TKSystem& s, const std::function<void(int)>& play) {
         play(0);
         play(1);
         s.Pause();
         s.Pause();
         s.Stop(true);
         s.Stop(true);
     },
     4},
    // The start's place, a seek (twice to the same place), the stop's -1.
    {"PositionMs", Counting<&TKPlayProperties::PositionMs>(),
     [](TKSystem& s, const std::function<void(int)>& play) {
         play(0);
         s.SeekTo(1000);
         s.SeekTo(1000);
         s.Stop(true);
     },
     3},
    // 3000, the same medium again, the other's 1000, the stop's -1.
    {"LengthMs", Counting<&TKPlayProperties::LengthMs>(),
     [](TKSystem& s, const std::function<void(int)>& play) {
         play(0);
         play(0);
         play(1);
         s.Stop(true);
     },
     3},
    {"Volume", Counting<&TKPlayProperties::Volume>(),
     [](TKSystem& s, const std::function<void(int)>&) {
         TKBar bar{10000, 2500};
         s.SetVolume(false, bar);
         s.SetVolume(false, bar);
         bar.Position = 2599; // the same step of the bar
         s.SetVolume(false, bar);
     },
     1},
    {"Balance", Counting<&TKPlayProperties::Balance>(),
     [](TKSystem& s, const std::function<void(int)>&) {
         s.SetBalance(150);
         s.SetBalance(150);
         s.SetBalance(100);
     },
     2},
    // A step beyond the last is the last.
    {"Speed", Counting<&TKPlayProperties::Speed>(),
     [](TKSystem& s, const std::function<void(int)>&) {
         s.SetSpeed(12);
         s.SetSpeed(99);
         s.SetSpeed(6);
     },
     2},
    {"PlayMode", Counting<&TKPlayProperties::PlayMode>(),
     [](TKSystem& s, const std::function<void(int)>&) {
         s.SetPlayMode(true, 4);
         s.SetPlayMode(true, 4);
         s.SetPlayMode(false, 4);
     },
     2},
    {"StopAfterCurrent", Counting<&TKPlayProperties::StopAfterCurrent>(),
     [](TKSystem& s, const std::function<void(int)>&) {
         s.SetStopAfterCurrent(true);
         s.SetStopAfterCurrent(true);
         s.SetStopAfterCurrent(false);
     },
     2},
    // The same entry started again is the same medium.
    {"Medium", Counting<&TKPlayProperties::Medium>(),
     [](TKSystem&, const std::function<void(int)>& play) {
         play(0);
         play(0);
         play(1);
     },
     2},
};

INSTANTIATE_TEST_SUITE_P(Each, PlayPropertyTest, ::testing::ValuesIn(kPropertyCases),
                         [](const ::testing::TestParamInfo<PropertyCase>& row) { return row.param.Name; });

} // namespace
