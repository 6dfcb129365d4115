// The program on a private PulseAudio server: it holds no stream while
// nothing plays, one while a track plays, and a video's sound goes through
// one stream too, each in the sink's own sample format.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio_fixtures.h"
#include "journey.h"
#include "media_fixtures.h"
#include "virtualdisplay.h"

extern char** environ;

namespace ktest {
namespace {

class SoundServerJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (HasFatalFailure())
            return;
        if (!std::filesystem::exists("/usr/bin/pulseaudio") || !std::filesystem::exists("/usr/bin/pactl"))
            GTEST_SKIP() << "pulseaudio and pactl are needed (scripts/packages/journeys.txt)";
        const auto dir = Home().parent_path() / "pulse";
        std::filesystem::create_directories(dir);
        socket_ = (dir / "native").string();
        const auto log = dir / "server.log";
        server_ = Spawn({"/usr/bin/pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                         "--log-target=stderr", "-L", "module-null-sink sink_name=journey rate=44100", "-L",
                         "module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
                        environ, "/dev/null", log.string());
        ASSERT_GT(server_, 0);
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket_); })) << "see " << log;
    }
    void TearDown() override
    {
        Journey::TearDown();
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
    }

    // Records what the sink plays, in the background, for a minute at most.
    pid_t Record(const std::filesystem::path& file) const
    {
        return Spawn({"/usr/bin/timeout", "60", "/usr/bin/parec", "--server=unix:" + socket_, "-d", "journey.monitor",
                      "--raw", "--format=s16le", "--channels=2", "--rate=44100", "--latency-msec=20"},
                     environ, file.string(), "/dev/null");
    }

    // Ends a recording; its loudest sample, of 32768, or -1 when nothing
    // was recorded.
    static int LoudestSample(pid_t recorder, const std::filesystem::path& file)
    {
        if (recorder > 0) {
            ::kill(recorder, SIGTERM);
            ::waitpid(recorder, nullptr, 0);
        }
        std::ifstream in(file, std::ios::binary);
        int loudest = -1;
        std::int16_t sample = 0;
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
            loudest = std::max(loudest, std::abs(int{sample}));
        return loudest;
    }

    std::vector<std::string> SoundEnv() const { return {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:" + socket_}; }

    // The lines pactl prints for the arguments; nothing when the server cannot be asked.
    std::optional<std::vector<std::string>> Pactl(const std::string& arguments) const
    {
        const std::string command = "PULSE_SERVER=unix:" + socket_ + " pactl " + arguments + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return std::nullopt;
        std::vector<std::string> lines;
        std::array<char, 512> line{};
        while (std::fgets(line.data(), line.size(), pipe))
            lines.emplace_back(line.data());
        if (::pclose(pipe) != 0)
            return std::nullopt;
        return lines;
    }

    // The streams the server plays now; -1 when it cannot be asked.
    int Streams() const
    {
        const auto lines = Pactl("list short sink-inputs");
        return lines ? static_cast<int>(lines->size()) : -1;
    }

    // The sample format and rate of the sinks or of the streams ("sinks",
    // "sink-inputs"), as "s16le 44100Hz", from the short list's words
    // "<format> <n>ch <rate>Hz". The channel count is left out: a mono
    // video's stream stays mono.
    std::vector<std::string> SampleFormats(const std::string& what) const
    {
        std::vector<std::string> formats;
        for (const std::string& line : Pactl("list short " + what).value_or(std::vector<std::string>{})) {
            std::istringstream in(line);
            const std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
            for (size_t i = 2; i < words.size(); ++i)
                if (words[i].ends_with("Hz") && words[i - 1].ends_with("ch")) {
                    formats.push_back(words[i - 2] + " " + words[i]);
                    break;
                }
        }
        return formats;
    }

    // The most streams seen over the time, asked every 100 ms.
    int MostStreams(std::chrono::milliseconds time) const
    {
        int most = 0;
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            most = std::max(most, Streams());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return most;
    }

private:
    std::string socket_;
    pid_t server_ = 0;
};

// The stream is in the sample format and at the rate the sink mixes at (the
// null sink's 16-bit samples, not the mixer's float): the server converts
// nothing, and the sound keeps its level.
TEST_F(SoundServerJourney, AStreamOnlyWhileSomethingPlaysInTheSinksFormatAndOneForAVideo)
{
    // At full volume and without a fade-in the tone is heard as it was stored.
    kolvarin::TKConfig config = StoredConfig();
    config.Volume = 10000;
    config.Fader.Enabled = false;
    StoreConfig(config);
    ASSERT_TRUE(Start({}, SoundEnv()));
    EXPECT_TRUE(WaitUntil([&] { return Streams() == 0; })) << "idle since the start";
    const std::vector<std::string> sink = SampleFormats("sinks");
    ASSERT_EQ(sink.size(), 1u);

    const auto tone = Home().parent_path() / "tone.wav";
    ktest::audio::writeWav(tone, 44100, 2, ktest::audio::makeSamples(3 * 44100, 2, [](int i, int) {
                               return 0.5 * std::sin(2 * std::numbers::pi * 440 * i / 44100);
                           }));
    // Recording from before the play keeps the null sink's latency low, so
    // the tone reaches its monitor at once.
    const auto heard = Home().parent_path() / "heard.raw";
    const pid_t recorder = Record(heard);
    ASSERT_EQ(StartAgain(Arguments({tone})), 0);
    EXPECT_TRUE(WaitUntil([&] { return Streams() == 1; })) << "a track plays";
    EXPECT_EQ(SampleFormats("sink-inputs"), sink) << "the track's stream";
    EXPECT_TRUE(WaitUntil([&] { return Streams() == 0; })) << "the track has ended";
    // The mixer's float samples, converted for the sink, keep their level.
    EXPECT_NEAR(LoudestSample(recorder, heard), 16384, 164) << "a half-scale tone";

    const auto video = Home().parent_path() / "video.mp4";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i "
                           "testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i "
                           "sine=frequency=440:sample_rate=44100:duration=4 -c:v libx264 -pix_fmt yuv420p "
                           "-c:a aac -shortest '" +
                           video.string() + "'")
                              .c_str()),
              0);
    ASSERT_EQ(StartAgain(Arguments({video})), 0);
    EXPECT_TRUE(WaitUntil([&] { return Streams() == 1; })) << "the video's sound plays";
    EXPECT_EQ(SampleFormats("sink-inputs"), sink) << "the video's stream";
    EXPECT_EQ(MostStreams(std::chrono::seconds(2)), 1) << "one stream for the video";
    EXPECT_EQ(Terminate(), 0);
}

// Two halves of one tone as two files: with cross-fade off the second starts
// at the frame after the first one's last, so the frames around the cut
// reach the sink as they are in the files, without a frame of silence
// between them (the sound server passes the sink's own 16-bit samples on).
TEST_F(SoundServerJourney, TwoHalvesOfAToneReachTheSinkWithoutAGap)
{
    kolvarin::TKConfig config = StoredConfig();
    config.Volume = 10000;
    config.Fader.Enabled = false;
    config.PlayMode.Enabled = true;
    config.PlayMode.Mode = 3;
    StoreConfig(config);
    ASSERT_TRUE(Start({}, SoundEnv()));
    constexpr int kCut = 3 * 44100 + 301, kTotal = kCut + 44100;
    // A slow swell keeps the tone from repeating itself exactly (440 Hz
    // alone repeats every 2205 frames), so the frames around the cut are
    // found only there.
    const auto sample = [](int frame, int) {
        return (0.4 + 0.1 * frame / kTotal) * std::sin(2 * std::numbers::pi * 440 * frame / 44100);
    };
    const auto first = Home().parent_path() / "first.wav", second = Home().parent_path() / "second.wav";
    const auto samples = ktest::audio::makeSamples(kTotal, 2, sample);
    ktest::audio::writeWav(first, 44100, 2, {samples.begin(), samples.begin() + 2 * kCut});
    ktest::audio::writeWav(second, 44100, 2, {samples.begin() + 2 * kCut, samples.end()});
    const auto heard = Home().parent_path() / "joined.raw";
    const pid_t recorder = Record(heard);
    ASSERT_EQ(StartAgain(Arguments({first, second})), 0);
    EXPECT_TRUE(WaitUntil([&] { return Streams() == 1; })) << "the first half plays";
    EXPECT_TRUE(WaitUntil([&] { return Streams() == 0; }, std::chrono::seconds(15))) << "both halves have ended";
    LoudestSample(recorder, heard);
    std::ifstream in(heard, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The last 20 ms of the first half and the first 20 ms of the second.
    const std::vector<std::int16_t> join(samples.begin() + 2 * (kCut - 882), samples.begin() + 2 * (kCut + 882));
    const std::string_view wanted(reinterpret_cast<const char*>(join.data()), join.size() * sizeof(std::int16_t));
    EXPECT_NE(bytes.find(wanted), std::string::npos) << "the frames around the cut, one after the other";
    EXPECT_EQ(Terminate(), 0);
}

} // namespace
} // namespace ktest

namespace ktest {
namespace {

TEST_F(SoundServerJourney, AVideoAtASpeedRunsOnAndEndsWhenItsPicturesAndSoundDo)
{
    // 175 %: a 30-second clip plays in about 17 seconds, pictures and sound
    // together. The clock once stood still for many seconds after the
    // sound started again at the new speed, and the medium ended late.
    kolvarin::TKConfig config = StoredConfig();
    config.Speed = 7;
    config.MainPos = {20, 20}; // away from the video window
    StoreConfig(config);
    const auto clip = media::TimedClip("speed.mp4", 30, 160, 120, 10);
    ASSERT_TRUE(Start({clip.string()}, SoundEnv()));
    ASSERT_TRUE(WaitForLog("TKSystem.Play.Play_DirectX - Leave"));
    const auto started = std::chrono::steady_clock::now();
    // The time display, read twice a second: how long it ever stood still.
    std::optional<int> last;
    auto since = started;
    std::chrono::steady_clock::duration longest{};
    while (LogCount("TKSystem.MediumEnded - Playlist play index: 0") == 0 &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(45)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::optional<int> shown = ShownSeconds();
        const auto now = std::chrono::steady_clock::now();
        if (!shown) {
            X().Activate(Main().Id); // a video window opened over it
            continue;
        }
        if (shown != last) {
            last = shown;
            since = now;
        }
        longest = std::max(longest, now - since);
    }
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_LT(longest, std::chrono::seconds(4)) << "the time stood still";
    EXPECT_LT(took.count(), 26) << "30 s at 175 %";
    EXPECT_GT(took.count(), 14) << "30 s at 175 %";
}

} // namespace
} // namespace ktest
