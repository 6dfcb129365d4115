// The program on a private PulseAudio server: it holds no stream while
// nothing plays, one while a track plays, and a video's sound goes through
// one stream too, each in the sink's own sample format; a pause, a volume
// step, mute, a time jump, an equalizer band and a resume after a long
// pause are heard at once, though the server holds a quarter second of what
// the program rendered; a server killed and started again under a track or
// a video is said and taken up again, the track where it was.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "sanitizers.h"
#include "virtualdisplay.h"

extern char** environ;

namespace ktest {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
// Levels are taken over blocks of ten periods of the 1 kHz tone, so a steady
// tone has a steady level.
constexpr int kBlock = 441;

// What a recording of the sink's monitor holds so far: 16-bit stereo frames.
std::vector<std::int16_t> ReadRecording(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> samples(bytes.size() / 4 * 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
    return samples;
}

std::int64_t RecordedFrames(const std::filesystem::path& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<std::int64_t>(size / 4);
}

// The left side's level of each block.
std::vector<double> BlockLevels(const std::vector<std::int16_t>& stereo)
{
    std::vector<double> levels;
    for (size_t first = 0; (first + kBlock) * 2 <= stereo.size(); first += kBlock) {
        double sum = 0;
        for (size_t i = first; i < first + kBlock; ++i)
            sum += static_cast<double>(stereo[i * 2]) * stereo[i * 2];
        levels.push_back(std::sqrt(sum / kBlock));
    }
    return levels;
}

// How long after the frame `sent` (what had been recorded when a command was
// given) the level left the level of the 100 ms before it, in ms to the end
// of the first block that shows it; nothing when it never did.
std::optional<double> HeardAfterMs(const std::vector<double>& levels, std::int64_t sent)
{
    const auto block = static_cast<size_t>(sent / kBlock);
    if (block < 11 || block >= levels.size())
        return std::nullopt;
    const auto [low, high] = std::minmax_element(levels.begin() + static_cast<std::ptrdiff_t>(block) - 10,
                                                 levels.begin() + static_cast<std::ptrdiff_t>(block));
    const double before = (*low + *high) / 2, margin = std::max(4 * (*high - *low), before / 250);
    for (size_t b = block; b < levels.size(); ++b)
        if (std::abs(levels[b] - before) > margin)
            return static_cast<double>((static_cast<std::int64_t>(b) + 1) * kBlock - sent) * 1000 / kRate;
    return std::nullopt;
}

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
        ASSERT_TRUE(StartServer());
    }
    void TearDown() override
    {
        Journey::TearDown();
        StopServer(SIGTERM);
    }

    // Starts the server (again) on the same socket; whether it answers.
    bool StartServer()
    {
        const auto log = std::filesystem::path(socket_).parent_path() / "server.log";
        server_ = Spawn({"/usr/bin/pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                         "--log-target=stderr", "-L", "module-null-sink sink_name=journey rate=44100", "-L",
                         "module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
                        environ, "/dev/null", log.string());
        return server_ > 0 && WaitUntil([&] { return Pactl("info").has_value(); });
    }
    void StopServer(int signal)
    {
        if (server_ <= 0)
            return;
        ::kill(server_, signal);
        ::waitpid(server_, nullptr, 0);
        server_ = 0;
    }

    // Records what the sink plays, in the background, for a minute at most.
    // The sink renders no more than the recorder's latency ahead of playing.
    pid_t Record(const std::filesystem::path& file, int latencyMs = 20) const
    {
        return Spawn({"/usr/bin/timeout", "60", "/usr/bin/parec", "--server=unix:" + socket_, "-d", "journey.monitor",
                      "--raw", "--format=s16le", "--channels=2", "--rate=44100",
                      "--latency-msec=" + std::to_string(latencyMs)},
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

    // A test picture with a 440 Hz tone at an eighth of full scale (AAC).
    static bool MakeVideo(const std::filesystem::path& video, int seconds)
    {
        const std::string length = std::to_string(seconds);
        return std::system(("ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i "
                            "testsrc2=size=320x240:rate=25:duration=" +
                            length + " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + length +
                            " -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest '" + video.string() + "'")
                               .c_str()) == 0;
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

    // Gives a command and waits until the level at the sink has answered
    // it (up to 2 s); how long that took, by the recording's own clock.
    template <typename Command>
    std::optional<double> Heard(const std::filesystem::path& recording, Command command)
    {
        const std::int64_t sent = RecordedFrames(recording);
        command();
        std::optional<double> heard;
        WaitUntil([&] { return (heard = HeardAfterMs(BlockLevels(ReadRecording(recording)), sent)).has_value(); }, 2s);
        return heard;
    }

    // Waits until the recorded level has held for the last `time`: a change
    // is measured against the 100 ms before it, which must not hold one of
    // the tone's steps.
    bool Steady(const std::filesystem::path& recording, std::chrono::milliseconds time)
    {
        const auto blocks = static_cast<std::ptrdiff_t>(time.count() * kRate / 1000 / kBlock);
        return WaitUntil(
            [&] {
                const std::vector<double> levels = BlockLevels(ReadRecording(recording));
                if (std::ssize(levels) < blocks)
                    return false;
                const auto [low, high] = std::minmax_element(levels.end() - blocks, levels.end());
                return *low > 0 && *high - *low < *low / 50;
            },
            5s);
    }

    // The streams the server plays now; -1 when it cannot be asked.
    int Streams() const
    {
        const auto lines = Pactl("list short sink-inputs");
        return lines ? static_cast<int>(lines->size()) : -1;
    }

    // The server's numbers of the streams it plays now.
    std::vector<std::string> StreamIds() const
    {
        std::vector<std::string> ids;
        for (const std::string& line : Pactl("list short sink-inputs").value_or(std::vector<std::string>{}))
            ids.push_back(line.substr(0, line.find('\t')));
        return ids;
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

    // A property of each stream the server plays that has it (as
    // "application.process.id").
    std::vector<std::string> StreamProperty(const std::string& name) const
    {
        std::vector<std::string> values;
        const std::string key = name + " = \"";
        for (const std::string& line : Pactl("list sink-inputs").value_or(std::vector<std::string>{}))
            if (const auto at = line.find(key); at != std::string::npos) {
                const auto value = at + key.size();
                values.push_back(line.substr(value, line.find('"', value) - value));
            }
        return values;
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
    ASSERT_TRUE(MakeVideo(video, 4));
    const auto videoHeard = Home().parent_path() / "video.raw";
    const pid_t videoRecorder = Record(videoHeard);
    ASSERT_EQ(StartAgain(Arguments({video})), 0);
    EXPECT_TRUE(WaitUntil([&] { return Streams() == 1; })) << "the video's sound plays";
    EXPECT_EQ(SampleFormats("sink-inputs"), sink) << "the video's stream";
    // The program's own stream, as a track's, not that of a library it uses.
    EXPECT_EQ(StreamProperty("application.process.id"), std::vector<std::string>{std::to_string(Pid())});
    EXPECT_EQ(StreamProperty("application.name"), std::vector<std::string>{"Kolvarin"});
    EXPECT_EQ(MostStreams(std::chrono::seconds(2)), 1) << "one stream for the video";
    // The video's tone at an eighth of full scale (FFmpeg's sine), through AAC.
    EXPECT_NEAR(LoudestSample(videoRecorder, videoHeard), 4096, 820) << "the video's tone is heard";
    EXPECT_EQ(Terminate(), 0);
}

// The device chosen in the options is gone (a headset unplugged since): the
// default device plays, and the choice is kept for when it is back.
TEST_F(SoundServerJourney, AChosenDeviceThatIsGoneLeavesTheDefaultToPlay)
{
    kolvarin::TKConfig config = StoredConfig();
    config.BassDevice = 7;
    config.Volume = 10000;
    StoreConfig(config);
    const auto tone = Home().parent_path() / "tone.wav";
    ktest::audio::writeWav(tone, 44100, 2, ktest::audio::makeSamples(2 * 44100, 2, [](int i, int) {
                               return 0.5 * std::sin(2 * std::numbers::pi * 440 * i / 44100);
                           }));
    const auto heard = Home().parent_path() / "heard.raw";
    const pid_t recorder = Record(heard);
    ASSERT_TRUE(Start(Arguments({tone}), SoundEnv()));
    EXPECT_TRUE(WaitUntil([&] { return Streams() == 1; })) << "the track plays";
    EXPECT_TRUE(WaitUntil([&] { return Streams() == 0; })) << "the track has ended";
    EXPECT_GT(LoudestSample(recorder, heard), 8192) << "the tone is heard";
    EXPECT_EQ(Terminate(), 0);
    EXPECT_EQ(StoredConfig().BassDevice, 7);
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

// The server holds a quarter second of what the program rendered; a command
// that waited for it would be heard that late. A pause corks the stream, a
// volume step and mute set the server's volume of it, a time jump and an
// equalizer band flush it: each is heard within a few blocks. A resume after
// a pause long enough for the program to let the server's stream go is heard
// as soon: the new stream's first period is not silence rendered before the
// channel plays again. The pause loses nothing: the tone goes on
// at the frame after the last one heard.
TEST_F(SoundServerJourney, PauseVolumeMuteAJumpAndTheEqualizerAreHeardAtOnce)
{
    KOLVARIN_SKIP_TIMING_UNDER_ASAN();
    kolvarin::TKConfig config = StoredConfig();
    config.Volume = 10000;
    config.Fader.Enabled = false;
    config.Fader.VolumeEnabled = false;
    StoreConfig(config);
    // A 1 kHz tone at a quarter of full scale for 5 s, at half for the next
    // 5 s, and so on, so a time jump of 5 s changes its level; a slow swell
    // of 2 % over the whole makes every frame of it one of its kind.
    constexpr int kFrames = 40 * kRate;
    const auto samples = ktest::audio::makeSamples(kFrames, 2, [](int frame, int) {
        const double step = (frame / (5 * kRate)) % 2 ? 0.5 : 0.25;
        return step * (1 + 0.02 * frame / kFrames) * std::sin(2 * std::numbers::pi * 1000 * frame / kRate);
    });
    const auto tone = Home().parent_path() / "steps.wav";
    ktest::audio::writeWav(tone, kRate, 2, samples);
    const auto recording = Home().parent_path() / "commands.raw";
    const pid_t recorder = Record(recording, 5);
    ASSERT_TRUE(WaitUntil([&] { return RecordedFrames(recording) > 0; })) << "the recorder records";
    ASSERT_TRUE(Start(Arguments({tone}), SoundEnv()));
    ASSERT_TRUE(WaitUntil([&] { return Streams() == 1; })) << "the tone plays";
    const XWindow main = Main().Id;
    ASSERT_TRUE(X().Activate(main));
    std::this_thread::sleep_for(1500ms);

    constexpr double kAtOnceMs = 150; // the server holds 250 ms
    // Heard by these blocks about 20 ms after the key, as a pause is; a first
    // period of silence made it 250 ms. Half of that tells the two apart on
    // a busy machine too.
    constexpr double kResumeMs = 125;
    const std::int64_t pausedAt = RecordedFrames(recording);
    const auto pausedSince = std::chrono::steady_clock::now();
    const auto pause = Heard(recording, [&] { X().Press("space"); });
    ASSERT_TRUE(pause) << "the pause reached the sink";
    EXPECT_LT(*pause, kAtOnceMs) << "pause";
    EXPECT_TRUE(WaitUntil([&] { return Streams() == 0; }, 5s)) << "the stream is let go while paused";
    std::this_thread::sleep_until(pausedSince + 2s);
    const auto resume = Heard(recording, [&] { X().Press("space"); });
    ASSERT_TRUE(resume) << "the resume reached the sink";
    EXPECT_LT(*resume, kResumeMs) << "resume after a pause of 2 s";
    ASSERT_TRUE(WaitUntil([&] { return Streams() == 1; })) << "resumed";
    ASSERT_TRUE(Steady(recording, 300ms)) << "the tone holds before the volume step";

    const auto volume = Heard(recording, [&] { X().Press("Down"); });
    ASSERT_TRUE(volume) << "the volume step reached the sink";
    EXPECT_LT(*volume, kAtOnceMs) << "volume step";
    ASSERT_TRUE(Steady(recording, 300ms)) << "the tone holds before the mute";
    const kolvarin::TKSCheckbox& mute = BuiltinSkin().Main.MuteCheckbox;
    const auto muted = Heard(recording, [&] {
        X().Click(main, mute.FormPos.X + mute.Size.Width / 2, mute.FormPos.Y + mute.Size.Height / 2);
    });
    ASSERT_TRUE(muted) << "mute reached the sink";
    EXPECT_LT(*muted, kAtOnceMs) << "mute";
    X().Click(main, mute.FormPos.X + mute.Size.Width / 2, mute.FormPos.Y + mute.Size.Height / 2);
    ASSERT_TRUE(Steady(recording, 300ms)) << "the tone holds before the jump";
    const auto jump = Heard(recording, [&] { X().Press("Right"); });
    ASSERT_TRUE(jump) << "the time jump reached the sink";
    EXPECT_LT(*jump, kAtOnceMs) << "time jump";
    ASSERT_TRUE(Steady(recording, 300ms)) << "the tone holds before the equalizer";
    // The 1 kHz band's thumb from its middle (0 dB) to the top.
    const auto controls = X().WaitForWindow(kMediaControlsTitle);
    ASSERT_TRUE(controls);
    const kolvarin::TKSSeekBar& band = BuiltinSkin().MediaControls.Equalizer[4];
    const int bandX = band.BgFormPos.X + band.BgSize.Width / 2;
    const auto equalizer = Heard(recording, [&] {
        X().Drag(controls->Id, bandX, band.BgFormPos.Y + band.BgSize.Height / 2, bandX, band.BgFormPos.Y);
    });
    ASSERT_TRUE(equalizer) << "the equalizer reached the sink";
    EXPECT_LT(*equalizer, kAtOnceMs) << "equalizer";
    ASSERT_EQ(Terminate(), 0);
    LoudestSample(recorder, recording);

    // From 100 ms before the pause the recording is the tone frame by frame,
    // then silence, then the tone again from the frame after the last one
    // heard. The sink renders up to the recorder's 5 ms ahead of playing;
    // a cork takes that back from the sink but not always from the
    // recording, so up to as much may be recorded twice or missed by the
    // monitor, and as much again on a busy machine, where the server's
    // timing the program resumes from is a period old. Without the server's
    // corking, or with the program's own buffer dropped, a quarter second
    // is lost.
    const std::vector<std::int16_t> heard = ReadRecording(recording);
    const auto from = static_cast<size_t>(pausedAt - kRate / 10) * 2;
    constexpr std::ptrdiff_t kPiece = 2 * kRate / 50; // 20 ms
    ASSERT_LT(from + kPiece, heard.size());
    const auto before = std::search(samples.begin(), samples.end(), heard.begin() + static_cast<std::ptrdiff_t>(from),
                                    heard.begin() + static_cast<std::ptrdiff_t>(from) + kPiece);
    ASSERT_NE(before, samples.end()) << "the tone before the pause";
    size_t h = from, f = static_cast<size_t>(before - samples.begin());
    while (h < heard.size() && f < samples.size() && heard[h] == samples[f])
        ++h, ++f;
    const size_t gap = h;
    while (h < heard.size() && heard[h] == 0)
        ++h;
    EXPECT_GT(h - gap, static_cast<size_t>(2 * kRate)) << "the pause's silence";
    ASSERT_LT(h + kPiece, heard.size());
    const auto after = std::search(samples.begin(), samples.end(), heard.begin() + static_cast<std::ptrdiff_t>(h),
                                   heard.begin() + static_cast<std::ptrdiff_t>(h) + kPiece);
    ASSERT_NE(after, samples.end()) << "the tone after the pause";
    const std::ptrdiff_t skipped = (after - samples.begin() - static_cast<std::ptrdiff_t>(f)) / 2;
    EXPECT_LE(skipped, kRate / 100) << "frames lost in the pause";
    EXPECT_GE(skipped, -kRate / 100) << "frames heard twice";
}

} // namespace
} // namespace ktest

namespace ktest {
namespace {

// Where in the samples the recorded 20 ms from `at` are, in frames; -1 when
// they are not there as they are in the samples.
std::int64_t FrameOfPiece(const std::vector<std::int16_t>& samples, const std::vector<std::int16_t>& heard, size_t at)
{
    constexpr size_t kPiece = 2 * kRate / 50;
    if (at + kPiece > heard.size())
        return -1;
    const auto found = std::search(samples.begin(), samples.end(), heard.begin() + static_cast<std::ptrdiff_t>(at),
                                   heard.begin() + static_cast<std::ptrdiff_t>(at + kPiece));
    return found == samples.end() ? -1 : (found - samples.begin()) / 2;
}

// The server killed under a track and, after a while, started again (as a
// desktop's sound server restarts): the player says so in its status and
// log, the time stands still meanwhile, and once the server is back the
// track plays on by itself from about the frame after the last one heard
// (what the killed server held unheard is played again). Then the same under
// a video, whose sound goes through the media framework's own output.
TEST_F(SoundServerJourney, ATrackAndAVideoPlayOnOnceTheServerIsBack)
{
    KOLVARIN_SKIP_TIMING_UNDER_ASAN();
    kolvarin::TKConfig config = StoredConfig();
    config.Volume = 10000;
    config.Fader.Enabled = false;
    config.Fader.VolumeEnabled = false;
    config.MainPos = {20, 20}; // away from the video window
    StoreConfig(config);
    // A sweep from 200 Hz up: every 20 ms of it are found in one place only.
    constexpr int kFrames = 40 * kRate;
    const auto samples = ktest::audio::makeSamples(kFrames, 2, [](int frame, int) {
        const double t = static_cast<double>(frame) / kRate;
        return 0.5 * std::sin(2 * std::numbers::pi * (200 * t + 20 * t * t));
    });
    const auto sweep = Home().parent_path() / "sweep.wav";
    ktest::audio::writeWav(sweep, kRate, 2, samples);
    const auto before = Home().parent_path() / "before.raw", after = Home().parent_path() / "after.raw";
    const pid_t beforeRecorder = Record(before, 5);
    ASSERT_TRUE(WaitUntil([&] { return RecordedFrames(before) > 0; })) << "the recorder records";
    ASSERT_TRUE(Start(Arguments({sweep}), SoundEnv()));
    ASSERT_TRUE(WaitUntil([&] { return Streams() == 1; })) << "the sweep plays";
    std::this_thread::sleep_for(3s);

    const std::string lost = "TKSystem.Update - The sound server was lost; reconnecting";
    const std::string back = "TKSystem.Update - The sound server is back; playing on";
    StopServer(SIGKILL);
    LoudestSample(beforeRecorder, before);
    EXPECT_TRUE(WaitForLog(lost, 5s));
    const XWindow main = Main().Id;
    EXPECT_TRUE(WaitUntil([&] { return X().Title(main) == "Kolvarin - The sound server was lost; reconnecting"; }, 5s))
        << X().Title(main);
    ASSERT_TRUE(X().Activate(main));
    const std::optional<int> stood = ShownSeconds();
    ASSERT_TRUE(stood) << "the time display is read";
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(ShownSeconds(), stood) << "the time stands still while nothing is heard";
    ASSERT_TRUE(StartServer());
    const pid_t afterRecorder = Record(after, 5);
    ASSERT_TRUE(WaitUntil([&] { return RecordedFrames(after) > 0; })) << "the recorder records again";
    EXPECT_TRUE(WaitForLog(back, 10s));
    EXPECT_TRUE(WaitUntil([&] { return X().Title(main).find("is playing") != std::string::npos; }, 5s))
        << X().Title(main);
    EXPECT_EQ(LogCount(lost), 1u) << "said once";
    ASSERT_TRUE(WaitUntil([&] { return Streams() == 1; }, 5s)) << "a stream again";
    std::this_thread::sleep_for(1s);
    LoudestSample(afterRecorder, after);

    // The last 20 ms recorded before the kill and the first 20 ms after the
    // restart, in the sweep. The recorder, killed with the server, may miss
    // the last ms the sink played (up to a few tens on a busy machine);
    // without the take-back of what the server held, a quarter second would
    // be skipped.
    const std::vector<std::int16_t> heardBefore = ReadRecording(before), heardAfter = ReadRecording(after);
    size_t last = heardBefore.size() / 2 * 2;
    while (last > 0 && heardBefore[last - 1] == 0 && heardBefore[last - 2] == 0)
        last -= 2;
    size_t first = 0;
    while (first + 1 < heardAfter.size() && heardAfter[first] == 0 && heardAfter[first + 1] == 0)
        first += 2;
    ASSERT_GE(last, static_cast<size_t>(2 * kRate / 50)) << "heard before the kill";
    const std::int64_t lastHeard = FrameOfPiece(samples, heardBefore, last - 2 * kRate / 50);
    const std::int64_t firstAgain = FrameOfPiece(samples, heardAfter, first);
    ASSERT_GE(lastHeard, 0) << "the sweep before the kill";
    ASSERT_GE(firstAgain, 0) << "the sweep after the restart, from sample " << first << " of " << heardAfter.size();
    const std::int64_t skipped = firstAgain - (lastHeard + kRate / 50);
    EXPECT_LE(skipped, kRate * 3 / 20) << "frames lost with the server";
    EXPECT_GE(skipped, -kRate / 10) << "frames heard twice";

    // A video's sound comes back too.
    const auto video = Home().parent_path() / "video.mp4";
    ASSERT_TRUE(MakeVideo(video, 30));
    // The track's stream may still be there while the video opens: the
    // server must go under the video's own.
    const std::vector<std::string> trackStreams = StreamIds();
    ASSERT_EQ(StartAgain(Arguments({video})), 0);
    ASSERT_TRUE(WaitUntil([&] {
        return std::ranges::any_of(StreamIds(), [&](const std::string& id) {
            return std::ranges::find(trackStreams, id) == trackStreams.end();
        });
    })) << "the video's sound plays";
    std::this_thread::sleep_for(2s);
    StopServer(SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return LogCount(lost) == 2; }, 5s)) << "the video's sound lost";
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(StartServer());
    const auto videoAfter = Home().parent_path() / "video-after.raw";
    const pid_t videoRecorder = Record(videoAfter);
    ASSERT_TRUE(WaitUntil([&] { return RecordedFrames(videoAfter) > 0; })) << "the recorder records again";
    EXPECT_TRUE(WaitUntil([&] { return LogCount(back) == 2; }, 10s)) << "the video's sound back";
    EXPECT_TRUE(WaitUntil([&] { return Streams() == 1; }, 5s)) << "the video's stream again";
    std::this_thread::sleep_for(1s);
    EXPECT_GT(LoudestSample(videoRecorder, videoAfter), 1000) << "the video's sound is heard again";
    EXPECT_EQ(Terminate(), 0);
}

// A video started while the sound server is down: the status says the
// sound is lost, the picture goes on, and once the server is back the
// video's sound is heard.
TEST_F(SoundServerJourney, AVideoStartedWhileTheServerIsDownIsHeardOnceItIsBack)
{
    kolvarin::TKConfig config = StoredConfig();
    config.Volume = 10000;
    config.MainPos = {20, 20}; // away from the video window
    StoreConfig(config);
    const auto video = Home().parent_path() / "video.mp4";
    ASSERT_TRUE(MakeVideo(video, 30));
    ASSERT_TRUE(Start({}, SoundEnv()));
    StopServer(SIGKILL);
    ASSERT_EQ(StartAgain(Arguments({video})), 0);
    const XWindow main = Main().Id;
    EXPECT_TRUE(WaitForLog("TKSystem.Update - The sound server was lost; reconnecting", 10s));
    EXPECT_TRUE(WaitUntil([&] { return X().Title(main) == "Kolvarin - The sound server was lost; reconnecting"; }, 5s))
        << X().Title(main);

    ASSERT_TRUE(StartServer());
    const auto heard = Home().parent_path() / "heard.raw";
    const pid_t recorder = Record(heard);
    ASSERT_TRUE(WaitUntil([&] { return RecordedFrames(heard) > 0; })) << "the recorder records";
    EXPECT_TRUE(WaitForLog("TKSystem.Update - The sound server is back; playing on", 10s));
    EXPECT_TRUE(WaitUntil([&] { return Streams() == 1; }, 5s)) << "the video's stream";
    std::this_thread::sleep_for(1s);
    EXPECT_GT(LoudestSample(recorder, heard), 1000) << "the video's sound is heard";
    EXPECT_EQ(Terminate(), 0);
}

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

// The speed set while a clip plays: the next one starts as the pictures and
// the sound end, not seconds after the last picture as it once did at 175 %.
TEST_F(SoundServerJourney, AfterASpeedChangeTheNextClipStartsAsTheLastPictureGoes)
{
    KOLVARIN_SKIP_TIMING_UNDER_ASAN();
    kolvarin::TKConfig config = StoredConfig();
    config.MainPos = {20, 20};
    StoreConfig(config);
    const auto first = media::TimedClip("ends-first.mp4", 6, 320, 180, 25);
    const auto second = media::TimedClip("ends-second.mp4", 6, 320, 180, 25);
    ASSERT_TRUE(Start({first.string(), second.string()}, SoundEnv()));
    ASSERT_TRUE(WaitForLog("TKSystem.Play.Play_DirectX - Leave"));
    const auto video = X().WaitForWindow("Video");
    ASSERT_TRUE(video);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    DragSpeedSlider(4, 7);
    // The picture's middle, watched until the second clip starts.
    const TXRect g = X().Geometry(video->Id);
    const TXRect middle{g.X + g.Width / 4, g.Y + g.Height / 4, g.Width / 2, g.Height / 2};
    std::vector<uint32_t> shown = X().Pixels(middle);
    auto lastPicture = std::chrono::steady_clock::now();
    const auto started = lastPicture;
    while (LogCount("TKSystem.Play.Play_DirectX - Leave") < 2 &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
        std::vector<uint32_t> now = X().Pixels(middle);
        if (now != shown) {
            shown = std::move(now);
            lastPicture = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(LogCount("TKSystem.Play.Play_DirectX - Leave"), 2u);
    const auto after = std::chrono::steady_clock::now() - lastPicture;
    EXPECT_LT(after, std::chrono::milliseconds(800))
        << "the next clip started " << std::chrono::duration_cast<std::chrono::milliseconds>(after).count()
        << " ms after the last picture";
}

} // namespace
} // namespace ktest
