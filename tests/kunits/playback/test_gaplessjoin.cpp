// Track changes without cross-fade on the offline clock: the next entry
// sounds from the frame after the last one of the entry before, and what
// the user or the playlist changes meanwhile is followed.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/offline.h"
#include "audio_fixtures.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "playsystem_fixture.h"

namespace {

using namespace kolvarin;
using ktest::dcWav;
using ktest::level;
namespace media = ktest::audio;

constexpr int kRate = 44100;

double sine(int frame) { return 0.5 * std::sin(2 * std::numbers::pi * 440 * frame / kRate); }

// Frames [from, to) of one sine as a 16-bit stereo WAV, encoded by ffmpeg
// with args into name when args are given.
std::filesystem::path sinePart(const std::string& name, int from, int to, const std::string& args)
{
    const auto wav = media::mediaDir() / (name + ".wav");
    if (!std::filesystem::exists(wav))
        media::writeWav(wav, kRate, 2, media::makeSamples(to - from, 2, [&](int i, int) { return sine(from + i); }));
    if (args.empty())
        return wav;
    const auto encoded = media::mediaDir() / name;
    if (!std::filesystem::exists(encoded)) {
        EXPECT_TRUE(media::encode(wav, args, encoded));
    }
    return encoded;
}

class GaplessTest : public ktest::PlaySystemTest {
protected:
    void SetUp() override
    {
        PlaySystemTest::SetUp();
        Config->Fader.Enabled = false;
        Config->PlayMode.Enabled = true;
        Config->PlayMode.Mode = 3;
    }
    // Renders past the end of the playing track without running a timer:
    // the mixer has started the next track, the play system not yet heard of it.
    std::vector<float> mixOnly(int ms) { return audio::offlineRender(kRate * ms / 1000); }
    // The left side is `before` up to frame `at` and `after` from it on, for
    // 10 ms either way: a join without a frame between.
    // A 2.5 s first entry, the given second one and a third, played for a
    // second: the second entry is open, not yet sounding.
    void playWithSecondOpen(const std::filesystem::path& second)
    {
        add(dcWav("gapless-left.wav", 0.5, 0, 2500));
        add(second);
        add(dcWav("gapless-both.wav", 0.25, 0.25, 1000));
        play(0);
        advance(1000);
    }
    static void expectJoinAt(const std::vector<float>& out, size_t at, double before, double after)
    {
        for (size_t i = at - 441; i < at + 441; ++i)
            ASSERT_NEAR(out[2 * i], i < at ? before : after, 1e-4) << "frame " << i;
    }
};

// A sine cut in two at an odd frame, played as two entries: the output is the
// whole sine, sample for sample. The first half is longer than the play
// timer's look-ahead in one case (a tick opens the next entry) and shorter in
// the other (the start does).
TEST_F(GaplessTest, TwoHalvesOfASineJoinSampleForSample)
{
    const struct {
        const char* ext;
        const char* args;
        int cut;
    } cases[] = {
        {".wav", "", 3 * kRate + 301},
        {".flac", "-c:a flac", 3 * kRate + 301},
        {".wav", "", kRate / 2 + 7},
        {".flac", "-c:a flac", kRate / 2 + 7},
    };
    for (const auto& c : cases) {
        const int total = c.cut + kRate;
        const std::string tag = std::to_string(c.cut) + c.ext;
        Playlist->Clear();
        add(sinePart("first" + tag, 0, c.cut, c.args));
        add(sinePart("second" + tag, c.cut, total, c.args));
        play(0);
        const std::vector<float> out = advance(1000.0 * total / kRate + 200);
        for (int i = 0; i < total; ++i)
            ASSERT_NEAR(out[2 * static_cast<size_t>(i)], sine(i), 1.0 / 32768) << tag << " frame " << i;
        // The second entry's start ran as at any end: mode 3 then stopped.
        EXPECT_FALSE(SysActive) << tag;
        EXPECT_EQ(view.Status, u"Ready") << tag;
    }
}

// An album ripped by LAME, or encoded to Opus in Ogg or Matroska: each
// file's header or packets give the encoder's delay and padding (LAME's
// header, Opus's pre-skip and end trimming). The pair joins as the two files
// decoded one after the other, and each shows its own length, not its padded
// one.
TEST_F(GaplessTest, LossyPairsJoinAsTheirFilesDecode)
{
    constexpr int kCut = kRate + 301, kTotal = 2 * kRate + 150;
    const struct {
        const char* ext;
        const char* args; // for ffmpeg; none: the lame command
        int rate;
    } cases[] = {
        {".mp3", nullptr, kRate},
        {".opus", "-c:a libopus", 48000},
        {".mka", "-c:a libopus", 48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        Playlist->Clear();
        std::vector<std::filesystem::path> files;
        for (const bool second : {false, true}) {
            const auto wav =
                sinePart(second ? "lame-second" : "lame-first", second ? kCut : 0, second ? kTotal : kCut, "");
            auto encoded = wav;
            encoded.replace_extension(c.ext);
            if (!std::filesystem::exists(encoded)) {
                if (c.args) {
                    ASSERT_TRUE(media::encode(wav, c.args, encoded));
                } else {
                    const std::string command = "lame --quiet -b 192 '" + wav.string() + "' '" + encoded.string() + "'";
                    ASSERT_EQ(std::system(command.c_str()), 0) << "the lame command (Debian package lame)";
                }
            }
            files.push_back(encoded);
        }
        // Each file on its own, to its end.
        std::vector<float> wanted;
        int64_t firstLength = 0;
        for (const auto& file : files) {
            TStreamSet set{};
            ASSERT_NE(StreamSetCreateMediumFile(Utf8ToUtf16(file.string()), set, 1), 0u);
            const QWORD bytes = BASS_ChannelGetLength(set[0], bass::kPosByte);
            const int frames = static_cast<int>(bytes / 4);
            // The sound's own frames at the file's rate, to one of the rate change.
            const int cut = file == files[0] ? kCut : kTotal - kCut;
            EXPECT_NEAR(frames, static_cast<double>(cut) * c.rate / kRate, c.rate == kRate ? 0 : 1);
            if (file == files[0])
                firstLength = static_cast<int64_t>(bytes);
            ASSERT_TRUE(BASS_ChannelPlay(set[0], false));
            // As many frames as the output plays of it: up to its last sound.
            std::vector<float> part = audio::offlineRender(cut + 100);
            while (!part.empty() && part.back() == 0 && part[part.size() - 2] == 0)
                part.resize(part.size() - 2);
            wanted.insert(wanted.end(), part.begin(), part.end());
            StreamSetFree(set);
        }
        for (const auto& file : files)
            add(file);
        play(0);
        EXPECT_EQ(view.ProgressMax, firstLength);
        const std::vector<float> out = advance(1000.0 * kTotal / kRate + 100);
        for (size_t i = 0; i < wanted.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], wanted[i]) << "frame " << i / 2;
        EXPECT_EQ(out[wanted.size()], 0.0f);
    }
}

// The track change the design describes still happens, only later than the
// sound: the end sync's timer moves the play mode on and the start shows the
// next entry, which keeps sounding from where the mixer took it.
TEST_F(GaplessTest, TheStartTakesOverTheSoundingTrack)
{
    add(dcWav("gapless-left300.wav", 0.5, 0, 300));
    add(dcWav("gapless-right.wav", 0, 0.5, 1000));
    play(0);
    const auto mixed = mixOnly(400);
    EXPECT_NEAR(level(mixed, 1, 300 * 441 / 10, 400 * 441 / 10), 0.5, 1e-3);
    EXPECT_EQ(PlaylistPlayingIndex(), 0);
    advance(10); // the end sync's timer
    EXPECT_EQ(PlaylistPlayingIndex(), 1);
    EXPECT_EQ(view.Status, u"[ gapless-right is playing ]");
    EXPECT_EQ(view.ProgressMax, 44100 * 4);
    EXPECT_EQ(system->ChannelSlotIndex(), 0);
    // Not started again: 100 ms had sounded before the start, 10 more since.
    EXPECT_EQ(StreamSetGetPosition(system->ChannelSlots()[0]), 4 * 441 * 11);
    const auto out = advance(1000);
    EXPECT_NEAR(level(out, 1, 0, 441 * 88), 0.5, 1e-3);
    EXPECT_LT(level(out, 1, 441 * 90, 441 * 100), 1e-3);
}

// With quit after play the program ends with the playing entry: the next one
// is not opened ahead, so not a frame of it sounds before the end.
TEST_F(GaplessTest, QuitAfterPlayJoinsNothing)
{
    add(dcWav("gapless-left300.wav", 0.5, 0, 300));
    add(dcWav("gapless-right.wav", 0, 0.5, 1000));
    QuitAfterPlay = true;
    play(0);
    const auto mixed = mixOnly(400);
    QuitAfterPlay = false;
    EXPECT_NEAR(level(mixed, 0, 0, 300 * 441 / 10), 0.5, 1e-3);
    EXPECT_LT(level(mixed, 1, 300 * 441 / 10, 400 * 441 / 10), 1e-3) << "the next entry sounded";
}

// Between the mixer's start of the next entry and the end sync's timer the
// user may stop or pick another entry; Next, which picks the same one, keeps
// it sounding.
TEST_F(GaplessTest, StopOrAnotherEntryEndsTheSoundingTrack)
{
    add(dcWav("gapless-left300.wav", 0.5, 0, 300));
    add(dcWav("gapless-right.wav", 0, 0.5, 1000));
    add(dcWav("gapless-both.wav", 0.25, 0.25, 1000));
    for (const auto action : {0, 1, 2}) {
        play(0);
        mixOnly(400);
        if (action == 0)
            system->Stop(true);
        else if (action == 1)
            system->PlayNext(true); // the entry that sounds already
        else
            play(2);
        const auto out = advance(100);
        const char* name[] = {"stop", "next", "another"};
        EXPECT_NEAR(level(out, 1, 0, out.size() / 2), action == 0 ? 0 : action == 1 ? 0.5 : 0.25, 1e-3) << name[action];
        if (action == 1) {
            EXPECT_EQ(StreamSetGetPosition(system->ChannelSlots()[0]), 4 * 441 * 20) << "not started again";
        }
        system->Stop(true);
    }
}

// Next before the join: the opened entry is not sounding yet, so it starts
// as any Next starts it, at once and from its beginning, and the join after
// it still comes without a gap.
TEST_F(GaplessTest, NextBeforeTheJoinStartsTheOpenedEntryAtOnce)
{
    playWithSecondOpen(dcWav("gapless-right300.wav", 0, 0.5, 300));
    system->PlayNext(true);
    finishStart();
    EXPECT_EQ(PlaylistPlayingIndex(), 1);
    const auto out = advance(600);
    EXPECT_LT(level(out, 0, 0, 441 * 30), 1e-3);
    EXPECT_NEAR(level(out, 1, 0, 441 * 30), 0.5, 1e-3);
    expectJoinAt(out, 441 * 30, 0, 0.25);
}

// Opened ahead but not sounding yet: a playlist edit or another play mode
// picks the next entry again, and the join plays that one.
TEST_F(GaplessTest, AnEditOrAnotherPlayModeRepicksTheNextEntry)
{
    for (const bool edit : {true, false}) {
        Playlist->Clear();
        add(dcWav("gapless-left300.wav", 0.5, 0, 300));
        add(dcWav("gapless-right.wav", 0, 0.5, 1000));
        add(dcWav("gapless-both.wav", 0.25, 0.25, 1000));
        play(0); // shorter than the look-ahead: the next entry is open
        if (edit) {
            PlaylistGetItem(1)->Selected = true;
            PlaylistDeleteSelected(false);
        } else {
            system->SetPlayMode(Config->PlayMode.Enabled, 1); // repeat
        }
        // The start of the first entry already passed; a tick opens the new
        // choice within the look-ahead, so a longer first entry would join
        // without a gap too. This one ends before the tick: a track change.
        const auto out = advance(700);
        const size_t after = 44100 * 450 / 1000;
        if (edit) {
            EXPECT_LT(level(out, 1, 13230, out.size() / 2), 0.26) << "the deleted entry never sounds";
            EXPECT_NEAR(level(out, 0, after, after + 4410), 0.25, 1e-3);
            EXPECT_EQ(PlaylistGetItem(PlaylistPlayingIndex())->Caption, u"gapless-both");
        } else {
            EXPECT_LT(level(out, 1, 0, out.size() / 2), 1e-3) << "the second entry never sounds";
            EXPECT_NEAR(level(out, 0, after, after + 4410), 0.5, 1e-3);
            EXPECT_EQ(PlaylistPlayingIndex(), 0);
        }
        system->Stop(true);
    }
}

// A longer first entry: the tick after the change opens the new choice, and
// that one joins without a gap.
TEST_F(GaplessTest, ARepickedEntryJoinsWithoutAGapToo)
{
    playWithSecondOpen(dcWav("gapless-right.wav", 0, 0.5, 1000));
    PlaylistGetItem(1)->Selected = true;
    PlaylistDeleteSelected(false);
    const auto out = advance(1800);
    const size_t end = 44100 * 1500 / 1000; // of the first entry, in this stretch
    expectJoinAt(out, end, 0.5, 0.25);
    EXPECT_LT(level(out, 1, 0, end), 1e-3);
}

// An entry that cannot be opened ahead is reported when its turn comes,
// not while the one before plays, and the play mode goes on past it.
TEST_F(GaplessTest, AnEntryThatCannotOpenIsReportedAtItsTurn)
{
    Config->Notifications.ShowBalloonOnProblems = true;
    const auto junk = media::mediaDir() / "gapless-junk.mp3";
    std::ofstream(junk, std::ios::binary) << std::string(64 * 1024, 'x');
    add(dcWav("gapless-left300.wav", 0.5, 0, 300));
    add(junk);
    add(dcWav("gapless-both.wav", 0.25, 0.25, 1000));
    play(0); // shorter than the look-ahead: the next entry is tried at once
    advance(200);
    EXPECT_TRUE(view.Balloons.empty());
    advance(200); // runs the move-on its failed start posts
    ASSERT_EQ(view.Balloons.size(), 1u);
    EXPECT_EQ(view.Balloons[0], u"File \"gapless-junk.mp3\" could not be played!");
    EXPECT_EQ(PlaylistPlayingIndex(), 2);
    EXPECT_NEAR(level(advance(300), 0, 441, 441 * 20), 0.25, 1e-3);
}

// Volume, balance, speed and the equalizer reach the opened entry too, so
// the join has the playing one's sound.
TEST_F(GaplessTest, ControlsReachTheOpenedEntry)
{
    add(dcWav("gapless-both300.wav", 0.5, 0.5, 300));
    add(dcWav("gapless-both1000.wav", 0.5, 0.5, 1000));
    play(0);
    // As the volume panels do: the bar the next medium starts with.
    system->VolumeBar() = {10000, 5000};
    system->SetVolume(false, system->VolumeBar());
    system->SetBalance(50); // pan -0.5: the right side at half
    const auto out = advance(600);
    EXPECT_NEAR(level(out, 0, 0, 441 * 30), 0.25, 1e-3);
    EXPECT_NEAR(level(out, 0, 441 * 30, 441 * 60), 0.25, 1e-3);
    EXPECT_NEAR(level(out, 1, 441 * 30, 441 * 60), 0.125, 1e-3);
}

// The equalizer reaches the opened entry, whether its sliders were set
// before it opened (by the start, or by a tick near the end of a longer
// track) or while it waits: a 1 kHz tone with that band at +12 dB sounds as
// loud from the join's first frames on as before it.
TEST_F(GaplessTest, TheEqualizerReachesTheOpenedEntry)
{
    const auto tone = [](const std::string& name, int ms) {
        const auto wav = media::mediaDir() / name;
        if (!std::filesystem::exists(wav))
            media::writeWav(wav, kRate, 2, media::makeSamples(kRate * ms / 1000, 2, [](int i, int) {
                                return 0.1 * std::sin(2 * std::numbers::pi * 1000 * i / kRate);
                            }));
        return wav;
    };
    const double boosted = 0.1 * std::pow(10.0, 12.0 / 20) * 2 / std::numbers::pi; // mean of |sine|
    const struct {
        const char* name;
        int firstMs;
        bool whileOpen;
    } cases[] = {
        {"set before the start opens it", 305, false},
        {"set while it is open", 305, true},
        {"set before a tick opens it", 2505, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Playlist->Clear();
        system->ResetEqualizer();
        add(tone("gapless-tone" + std::to_string(c.firstMs) + ".wav", c.firstMs));
        add(tone("gapless-tone1000.wav", 1000));
        if (!c.whileOpen)
            system->SetEqualizerBandBass(4, 24);
        play(0);
        if (c.whileOpen)
            system->SetEqualizerBandBass(4, 24);
        const auto out = advance(c.firstMs + 400);
        // The join falls inside a 10 ms step: the mixer plays on into the
        // opened entry before the track change runs after the step.
        const size_t join = kRate * static_cast<size_t>(c.firstMs) / 1000;
        EXPECT_NEAR(level(out, 0, join - 441 * 20, join - 441), boosted, boosted * 0.05) << "before the join";
        EXPECT_NEAR(level(out, 0, join + 44, join + 220), boosted, boosted * 0.05) << "at the join";
        EXPECT_NEAR(level(out, 0, join + 441 * 2, join + 441 * 30), boosted, boosted * 0.05) << "after the join";
        system->Stop(true);
    }
}

// A random play mode picks the next entry when it opens it, and the end of
// the track plays that pick: each 10 ms step ends on the sound of the entry
// the play system shows (no track ends on a step's last frame), and no frame
// is silent. Each entry plays over a second, as a run of shorter ones ends
// the play mode.
TEST_F(GaplessTest, ARandomPickStandsAtTheEnd)
{
    Config->PlayMode.Mode = 2;
    const double levels[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    for (int i = 0; i < 6; ++i)
        add(dcWav("gapless-level" + std::to_string(i) + ".wav", levels[i], 0, 1003 + 10 * i));
    play(0);
    for (int step = 0; step < 800; ++step) {
        const auto out = advance(10);
        ASSERT_TRUE(SysActive);
        for (size_t i = 0; i < out.size(); i += 2)
            ASSERT_GT(out[i], 0.05f) << "step " << step;
        EXPECT_NEAR(out[out.size() - 2], levels[PlaylistPlayingIndex()], 1e-4) << "step " << step;
    }
}

} // namespace
