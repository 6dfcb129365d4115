// The video side's four kinds of medium go through TKVideoSide: what the
// play system asks of it for each, and how it converts the controls.
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>

#include <gtest/gtest.h>

#include "audio_fixtures.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "playsystem_fixture.h"
#include "tracefile.h"

using namespace kolvarin;

namespace {

class RecordingVideo : public TKVideoSide {
public:
    bool InitEngine(bool) override { return engineStarts; }
    bool BuildGraph(TKSystem&, const std::u16string& fileName, bool dvd) override
    {
        calls.push_back("play " + Utf16ToUtf8(fileName) + (dvd ? " dvd" : ""));
        frames.push_back(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
        return graphBuilds && !failing.count(Utf16ToUtf8(fileName));
    }
    bool Duration(int64_t& length) override
    {
        calls.push_back("duration");
        length = 30 * 10000000LL;
        return true;
    }
    bool Run(std::string& message) override
    {
        message = "no clock";
        return graphRuns;
    }
    // The medium takes the video menu, whatever it shows.
    bool Prepare(TKSystem& system, bool, int) override
    {
        system.ShowVideoMenus({.Video = true});
        return showsVideo;
    }
    void Stop() override { calls.push_back("stop"); }
    void Reset(bool fullStop) override { calls.push_back(fullStop ? "reset full" : "reset"); }
    bool Pause() override { return calls.push_back("pause"), true; }
    bool Resume() override { return calls.push_back("resume"), true; }
    void SetVolume(int volume) override { calls.push_back("volume " + std::to_string(volume)); }
    void SetBalance(int balance) override { calls.push_back("balance " + std::to_string(balance)); }
    void SetRate(double rate) override { calls.push_back("rate " + std::to_string(rate)); }
    void SetEqualizerBand(int band, int gain) override
    {
        if (band == 0)
            calls.push_back("band0 " + std::to_string(gain));
    }
    std::vector<std::string> calls;
    bool engineStarts = true, graphBuilds = true, graphRuns = true, showsVideo = true;
    std::set<std::string> failing; // files whose graph cannot be built
    std::vector<uintptr_t> frames; // the stack frame of each build
};

class VideoPlayerTest : public ktest::PlaySystemTest {
protected:
    void SetUp() override
    {
        PlaySystemTest::SetUp();
        system->SetVideoSide(&video);
    }
    void TearDown() override
    {
        system->SetVideoSide(nullptr);
        PlaySystemTest::TearDown();
    }
    RecordingVideo video;
};

TEST_F(VideoPlayerTest, EachKindPlaysStopsAndPausesThroughTheVideoSide)
{
    struct Case {
        const char16_t* name;
        TSystemType type;
        const char* play;
        const char* duration;
        const char* fullReset; // what Stop(true) resets
        bool picture;
        bool videoMenuStays; // the stop of sound and discs takes it away (the video side's start gave it)
    } cases[] = {
        {u"/v/clip.avi", TSystemType::DirectXVideo, "play /v/clip.avi", "duration", "reset full", true, true},
        {u"/v/song.wma", TSystemType::DirectXAudio, "play /v/song.wma", "duration", "reset", false, false},
        // A stream has no length to ask for, a DVD none yet.
        {u"http://host/live.wmv", TSystemType::DirectXStream, "play http://host/live.wmv", nullptr, "reset full", true,
         true},
        {u"/v/VIDEO_TS.IFO", TSystemType::DVD, "play /v/VIDEO_TS.IFO dvd", nullptr, "reset full", true, false},
    };
    for (const Case& c : cases) {
        video.calls.clear();
        video.showsVideo = c.picture;
        const int index = PlaylistAdd(u"x", c.name, "00:00:00", false, "00");
        system->Play(index);
        EXPECT_EQ(system->SystemType(), c.type) << c.play;
        system->Pause();
        system->Pause();
        system->Stop(true);
        std::vector<std::string> expected{c.play};
        if (c.duration)
            expected.push_back(c.duration);
        expected.insert(expected.end(), {"pause", "resume", "stop", c.fullReset});
        // The start applies the controls too; only the sequence matters here.
        std::erase_if(video.calls, [](const std::string& call) {
            return call.starts_with("volume") || call.starts_with("balance") || call.starts_with("rate") ||
                   call.starts_with("band0");
        });
        EXPECT_EQ(video.calls, expected) << c.play;
        EXPECT_EQ(view.Menus.Video, c.videoMenuStays) << c.play;
        EXPECT_FALSE(SysActive);
    }
}

TEST_F(VideoPlayerTest, TheLengthReadAtTheStartIsTheTimeTheMediaInformationShows)
{
    Config->OFPReadTime = true;
    const int index = PlaylistAdd(u"x", u"/v/clip.avi", "00:00:00", false, "00");
    system->Play(index);
    ASSERT_TRUE(SysActive);
    EXPECT_EQ(PlaylistGetItem(index)->Time, "00:00:30");
    EXPECT_EQ(system->CurrentEntry().Time, "00:00:30") << "the on-screen text and the balloon read the playing entry";
    system->Stop(true);
}

// A ProTracker module: one 2000-byte sine sample played once on the first row.
std::filesystem::path TrackerModule()
{
    std::string bytes = std::string("kolvarin tune") + std::string(7, '\0');
    const auto be16 = [&](int v) { bytes += {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; };
    for (int sample = 0; sample < 31; ++sample) {
        bytes += std::string(22, '\0');
        be16(sample == 0 ? 1000 : 0); // length in words
        bytes += {0, sample == 0 ? '\x40' : '\0'}; // fine tune, volume
        be16(0);
        be16(1); // no loop
    }
    bytes += {1, 0x7F};
    bytes += std::string(128, '\0') + "M.K.";
    std::string pattern(64 * 4 * 4, '\0');
    pattern.replace(0, 4, {0, static_cast<char>(214), 0x10, 0}); // C-3, sample 1
    bytes += pattern;
    for (int i = 0; i < 2000; ++i)
        bytes += static_cast<char>(std::lround(127 * std::sin(2 * std::numbers::pi * i / 20)));
    const auto file = ktest::audio::mediaDir() / "route.mod";
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// A sound of the video side's types plays through the audio library, the
// file information naming its codec and bit rate; a file with a video still
// goes to the video side, whatever its extension.
TEST_F(VideoPlayerTest, SoundWithoutAPictureGoesToTheAudioLibrary)
{
    namespace ka = ktest::audio;
    const std::string clipArgs = "-f lavfi -i testsrc=size=64x48:rate=10:d=1.5 -map 0:a -map 1:v -c:v mpeg4 -c:a ";
    const struct {
        std::filesystem::path file;
        TSystemType type;
        const char* codec; // of the audio library's stream
    } cases[] = {
        {ka::encodedReference("route.opus", "-c:a libopus"), TSystemType::BassFile, "Opus"},
        {ka::encodedReference("route.wma", "-c:a wmav2"), TSystemType::BassFile, "Windows Media Audio 2"},
        {ka::encodedReference("route.weba", "-c:a libvorbis -f webm"), TSystemType::BassFile, "Vorbis"},
        {TrackerModule(), TSystemType::BassFile, "PCM 32-bit floating point little-endian"},
        // Rows of the video table: a sound alone, and a sound with a video.
        {ka::encodedReference("route-sound.webm", "-c:a libopus"), TSystemType::BassFile, "Opus"},
        {ka::encodedReference("route-sound.mp4", "-c:a alac"), TSystemType::BassFile, "Mpeg-4"},
        {ka::encodedReference("route-clip.mkv", clipArgs + "flac"), TSystemType::DirectXVideo, nullptr},
        {ka::encodedReference("route-clip.mp4", clipArgs + "aac"), TSystemType::DirectXVideo, nullptr},
        {ka::encodedReference("route-clip.wma", "-f lavfi -i testsrc=size=64x48:rate=10:d=1.5 -map 0:a -map 1:v "
                                                "-c:v wmv2 -c:a wmav2 -f asf"),
         TSystemType::DirectXAudio, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        ASSERT_FALSE(c.file.empty());
        video.calls.clear();
        play(PlaylistAdd(u"x", Utf8ToUtf16(c.file.string()), "00:00:00", false, "00"));
        EXPECT_EQ(system->SystemType(), c.type);
        EXPECT_EQ(video.calls.empty(), c.codec != nullptr);
        if (c.codec) {
            ASSERT_TRUE(SysActive);
            ASSERT_EQ(system->StreamInfos().size(), 1u);
            EXPECT_EQ(system->StreamInfos()[0].Codec, c.codec);
            EXPECT_GT(system->StreamInfos()[0].BitrateKbps, 0);
        }
        system->Stop(true);
    }
}

// Which side plays a file is asked again and again (the playlist's paint,
// the next track's look-ahead at each tick): FFmpeg opens it once while the
// file is unchanged.
TEST_F(VideoPlayerTest, TheSideOfAFileIsFoundOnceWhileTheFileIsUnchanged)
{
    namespace fs = std::filesystem;
    const fs::path opus = ktest::audio::encodedReference("route.opus", "-c:a libopus");
    ASSERT_FALSE(opus.empty());
    const fs::path file = ktest::audio::mediaDir() / "route-kept.opus";
    fs::copy_file(opus, file, fs::copy_options::overwrite_existing);
    const std::u16string name = Utf8ToUtf16(file.string());
    ASSERT_EQ(SystemTypeOfMedium(name), TSystemType::BassFile);
    const auto modified = fs::last_write_time(file);
    const auto size = static_cast<std::streamsize>(fs::file_size(file));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(static_cast<size_t>(size), '\0');
    const struct {
        fs::file_time_type modified;
        bool sound;
    } cases[] = {
        {modified, true}, // the same size and time: not opened again
        {modified + std::chrono::seconds(1), false}, // changed: FFmpeg finds no sound now
    };
    for (const auto& c : cases) {
        fs::last_write_time(file, c.modified);
        EXPECT_EQ(SystemTypeOfMedium(name) == TSystemType::BassFile, c.sound);
    }
}

TEST_F(VideoPlayerTest, AnAudioFileOfItsTypesShowsItsTagCaption)
{
    namespace ka = ktest::audio;
    Config->OFPReadID3Tag = true;
    const auto wma = ka::taggedReference(".wma");
    ASSERT_FALSE(wma.empty());
    const int index = PlaylistAdd(u"x", Utf8ToUtf16(wma.string()), "00:00:00", false, "00");
    play(index);
    readTags();
    // It plays through the audio library now, and reads its tags as before.
    ASSERT_EQ(system->SystemType(), TSystemType::BassFile);
    const std::u16string caption = Utf8ToUtf16(std::string(ka::kTaggedArtist) + " - " + ka::kTaggedTitle);
    EXPECT_EQ(PlaylistGetItem(index)->Caption, caption);
    EXPECT_EQ(PlaylistGetItem(index)->Track, std::to_string(ka::kTaggedTrack));
    EXPECT_EQ(system->CurrentEntry().Caption, caption) << "the balloon and the on-screen text read the playing entry";
    EXPECT_EQ(view.Status, u"[ " + caption + u" is playing ]");
    system->Stop(true);
}

TEST_F(VideoPlayerTest, AFailedStartReportsItsProblemAndTearsTheGraphDown)
{
    Config->Notifications.ShowBalloonOnProblems = true;
    struct Case {
        const char16_t* name;
        bool engine, builds, runs;
        const char* balloon; // 1003 has none
    } cases[] = {
        // The engine failing to start used to return without a word; a file
        // reports a file's problem, not the DVD's.
        {u"/v/a.avi", false, true, true, "File \"a.avi\" could not be played!"},
        {u"/v/e.IFO", false, true, true, "DVD \"e.IFO\" could not be played!"},
        {u"/v/b.avi", true, false, true, "File \"b.avi\" could not be played!"},
        {u"/v/c.IFO", true, false, true, "DVD \"c.IFO\" could not be played!"},
        {u"/v/d.avi", true, true, false, ""},
    };
    const ktest::TraceFile trace(home() / "trace.log");
    for (const Case& c : cases) {
        video.calls.clear();
        view.Balloons.clear();
        video.engineStarts = c.engine;
        video.graphBuilds = c.builds;
        video.graphRuns = c.runs;
        const std::u16string before = view.Status;
        system->Play(PlaylistAdd(u"x", c.name, "00:00:00", false, "00"));
        EXPECT_FALSE(SysActive) << Utf16ToUtf8(c.name);
        EXPECT_EQ(view.Status, before) << "the status text from before the start";
        EXPECT_NE(std::find(video.calls.begin(), video.calls.end(), "stop"), video.calls.end()) << Utf16ToUtf8(c.name);
        if (*c.balloon) {
            ASSERT_EQ(view.Balloons.size(), 1u) << Utf16ToUtf8(c.name);
            EXPECT_NE(Utf16ToUtf8(view.Balloons[0]).find(c.balloon), std::string::npos)
                << Utf16ToUtf8(view.Balloons[0]);
        }
    }
    // A graph that could not be built is reported, then stopped; one that
    // was built but does not run is stopped, then reported.
    const std::string text = trace.Text();
    const auto after = [&](const std::string& line, size_t from) { return text.find(line, from); };
    const size_t built = after("Play video \"/v/b.avi\"...", 0), runs = after("Play video \"/v/d.avi\"...", 0);
    ASSERT_NE(built, std::string::npos);
    ASSERT_NE(runs, std::string::npos);
    EXPECT_LT(after("Show media problems 1001", built), after("Stop full...", built));
    EXPECT_LT(after("Stop full...", runs), after("Show media problems 1003", runs));
}

TEST_F(VideoPlayerTest, ThePlayModeGoesOnPastMediaThatCannotPlay)
{
    Config->PlayMode.Enabled = true;
    Config->PlayMode.Mode = 3; // next until the end
    for (const char16_t* name : {u"/v/a.avi", u"/v/b.avi", u"/v/c.avi"})
        PlaylistAdd(u"x", name, "00:00:00", false, "00");
    auto builds = [&] {
        std::vector<std::string> list;
        for (const auto& call : video.calls)
            if (call.starts_with("play "))
                list.push_back(call.substr(5));
        return list;
    };
    video.failing = {"/v/a.avi", "/v/b.avi"};
    system->Play(0);
    EXPECT_EQ(moveOn(), 2);
    EXPECT_TRUE(SysActive);
    EXPECT_EQ(PlaylistPlayingIndex(), 2);
    EXPECT_EQ(builds(), (std::vector<std::string>{"/v/a.avi", "/v/b.avi", "/v/c.avi"}));

    // Looping over a list where nothing plays: one round, then it stops.
    system->Stop(true);
    Config->PlayMode.Mode = 4;
    video.failing.insert("/v/c.avi");
    video.calls.clear();
    system->Play(1);
    EXPECT_EQ(moveOn(), 2);
    EXPECT_FALSE(SysActive);
    EXPECT_EQ(builds(), (std::vector<std::string>{"/v/b.avi", "/v/c.avi", "/v/a.avi"}));

    // Repeating the entry would only fail again.
    Config->PlayMode.Mode = 1;
    video.calls.clear();
    system->Play(0);
    EXPECT_EQ(moveOn(), 0);
    EXPECT_EQ(builds(), (std::vector<std::string>{"/v/a.avi"}));
}

// Each failed start used to call the next from inside itself, so a long list
// of media that cannot play ran deeper into the stack with every entry (and
// was cut off after 64 to survive). Now Play returns after one start and the
// event loop starts the next: every start runs at the same depth.
TEST_F(VideoPlayerTest, ALongRunOfMediaThatCannotPlayGoesOnWithoutNesting)
{
    Config->PlayMode.Enabled = true;
    Config->PlayMode.Mode = 3;
    constexpr int kEntries = 200;
    for (int i = 0; i < kEntries; ++i) {
        const std::string name = "/v/bad" + std::to_string(i) + ".avi";
        video.failing.insert(name);
        PlaylistAdd(u"x", Utf8ToUtf16(name), "00:00:00", false, "00");
    }
    system->Play(0);
    EXPECT_EQ(video.frames.size(), 1u) << "Play tries its own entry only";
    EXPECT_EQ(moveOn(), kEntries - 1);
    ASSERT_EQ(video.frames.size(), size_t{kEntries}) << "every entry tried once, then the end of the list";
    EXPECT_FALSE(SysActive);
    const auto [low, high] = std::minmax_element(video.frames.begin(), video.frames.end());
    // Nested, each start lay a few hundred bytes below the one before.
    EXPECT_LT(*high - *low, 4096u) << "bytes of stack between the shallowest and the deepest start";

    // A stop between two turns of the loop ends the run.
    video.frames.clear();
    system->Play(0);
    system->Stop(true);
    EXPECT_EQ(moveOn(), 0);
    EXPECT_EQ(video.frames.size(), 1u);
}

TEST_F(VideoPlayerTest, ControlsAreConvertedToTheVideoSidesScales)
{
    PlaylistAdd(u"x", u"/v/clip.avi", "00:00:00", false, "00");
    system->Play(0);
    video.calls.clear();
    TKBar bar{10000, 2550};
    system->SetVolume(false, bar);
    Config->Mute = true;
    system->SetVolume(false, bar);
    system->SetBalance(100);
    system->SetBalance(0);
    system->SetSpeed(8);
    system->SetEqualizerBandBass(0, 0);
    system->ApplyEqualizer();
    EXPECT_EQ(video.calls, (std::vector<std::string>{"volume 2500", "volume 0", "balance 0", "balance 10000",
                                                     "rate 2.000000", "band0 -100"}));
    EXPECT_EQ(bar.Position, 2500) << "the bar moves in steps of 100";
}

} // namespace
