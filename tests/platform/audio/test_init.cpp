// Version, devices, initialisation with and without speakers, checked
// handles, and a tone played through SDL's disk driver.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/engine.h"
#include "audio/offline.h"
#include "audio/output.h"
#include "audio/output_table.h"
#include "audio_fixtures.h"
#include "temphome.h"
#include "virtualdisplay.h"

extern char** environ;

namespace {

using namespace kolvarin;
using namespace kolvarin::audio;
using namespace ktest::audio;

TEST(InitTest, VersionIsTwoFour) { EXPECT_EQ(BASS_GetVersion() >> 16, 0x0204u); }

TEST(InitTest, CallsBeforeInitFail)
{
    BassInfo info;
    EXPECT_FALSE(BASS_GetInfo(&info));
    EXPECT_EQ(BASS_ErrorGetCode(), bass::kErrorInit);
    EXPECT_EQ(BASS_StreamCreateFile(false, referenceWav().c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), bass::kErrorInit);
    EXPECT_FALSE(BASS_ChannelPlay(0x40010000, false));
    EXPECT_EQ(BASS_ErrorGetCode(), bass::kErrorInit);
    EXPECT_FALSE(BASS_Free());
}

TEST(InitTest, DevicesComeFromTheOutputBackend)
{
    BassDeviceInfo info;
    ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
    EXPECT_STREQ(info.driver, "offline");
    ASSERT_TRUE(BASS_GetDeviceInfo(1, &info)); // SDL's dummy driver has a default output
    EXPECT_STREQ(info.name, "Default");
    EXPECT_TRUE(info.flags & bass::kDeviceDefault);
    EXPECT_FALSE(BASS_GetDeviceInfo(1000, &info));
    EXPECT_EQ(BASS_ErrorGetCode(), bass::kErrorDevice);
    EXPECT_FALSE(BASS_Init(1000, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), bass::kErrorDevice);
}

TEST(InitTest, DeviceOutputWithAndWithoutSpeakers)
{
    for (const DWORD flags : {0u, bass::kDeviceSpeakers}) {
        ASSERT_TRUE(BASS_SetConfig(bass::kConfigBuffer, 1)); // the output's period follows it
        EXPECT_EQ(BASS_GetConfig(bass::kConfigBuffer), 5u); // the 5 ms floor
        ASSERT_TRUE(BASS_Init(-1, 44100, flags, nullptr, nullptr)) << BASS_ErrorGetCode();
        EXPECT_FALSE(BASS_Init(-1, 44100, flags, nullptr, nullptr));
        EXPECT_EQ(BASS_ErrorGetCode(), bass::kErrorAlready);
        BassInfo info;
        ASSERT_TRUE(BASS_GetInfo(&info));
        EXPECT_EQ(info.freq, 44100u);
        EXPECT_GE(info.speakers, 2u);
        EXPECT_EQ(info.speakers % 2, 0u);
        EXPECT_LE(info.minbuf, 6u);
        EXPECT_TRUE(BASS_Free());
    }
    ASSERT_TRUE(BASS_SetConfig(bass::kConfigBuffer, 500));
    EXPECT_FALSE(BASS_SetConfig(12345, 1));
    EXPECT_EQ(BASS_GetConfig(12345), static_cast<DWORD>(-1));
}

using HandleTest = OfflineAudioTest;

TEST_F(HandleTest, ZeroStaleForgedAndWrongKindHandlesAreErrors)
{
    const HSTREAM first = open(referenceWav());
    ASSERT_NE(first, 0u);
    const HFX fx = BASS_ChannelSetFX(first, BASS_FX_DX8_PARAMEQ, 0);
    ASSERT_TRUE(BASS_StreamFree(first));
    const HSTREAM second = open(referenceWav()); // takes the freed slot
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    BASS_DX8_PARAMEQ params;
    for (const DWORD bad : {0u, first, 0x12345678u, 0xFFFFFFFFu, fx, second + 1}) {
        EXPECT_FALSE(BASS_ChannelPlay(bad, false)) << bad;
        EXPECT_EQ(BASS_ErrorGetCode(), bass::kErrorHandle) << bad;
        EXPECT_EQ(BASS_ChannelGetPosition(bad, bass::kPosByte), static_cast<QWORD>(-1));
        EXPECT_EQ(BASS_ChannelGetTags(bad, bass::kTagMeta), nullptr);
        EXPECT_FALSE(BASS_StreamFree(bad));
        EXPECT_FALSE(BASS_FXGetParameters(bad, &params));
    }
    EXPECT_TRUE(BASS_ChannelPlay(second, false));
}

TEST(SdlOutputTest, ToneReachesTheDiskDriver)
{
    const std::filesystem::path capture = mediaDir() / "captured.raw";
    const std::filesystem::path tone = mediaDir() / "tone880.wav";
    writeWav(tone, 44100, 2,
             makeSamples(22050, 2, [](int i, int) { return 0.5 * std::sin(2 * std::numbers::pi * 880 * i / 44100); }));
    const ktest::ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ktest::ScopedEnvironment file("SDL_DISKAUDIOFILE", capture.string());
    // A millisecond a buffer: far faster than real time, yet the silence the
    // device writes until it closes stays megabytes (with 0 it ran to
    // gigabytes on a slow build).
    const ktest::ScopedEnvironment delay("SDL_DISKAUDIODELAY", "1");
    ASSERT_TRUE(BASS_SetConfig(bass::kConfigBuffer, 20));
    const bool started = BASS_Init(-1, 44100, 0, nullptr, nullptr);
    if (started) {
        const HSTREAM stream = BASS_StreamCreateFile(false, tone.c_str(), 0, 0, 0);
        EXPECT_TRUE(BASS_ChannelPlay(stream, false));
        for (int i = 0; i < 200 && BASS_ChannelIsActive(stream) == bass::kActivePlaying; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        BASS_Free();
        const kolvarin::audio::SdlAudioUse closed; // the device closes its file on a thread of its own
    }
    BASS_SetConfig(bass::kConfigBuffer, 500);
    ASSERT_TRUE(started) << BASS_ErrorGetCode();
    std::vector<float> samples(std::filesystem::file_size(capture) / sizeof(float));
    std::ifstream(capture, std::ios::binary)
        .read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    ASSERT_GE(samples.size(), 2u * 8192);
    // Somewhere in the capture the tone plays at its level.
    double best = 0;
    for (std::size_t at = 0; at + 2 * 4096 <= samples.size(); at += 2 * 2048)
        best = std::max(best, toneLevel(samples.data() + at, 4096, 2, 880, 44100));
    EXPECT_NEAR(best, 0.5, 0.05);
}

// While no channel plays, the device is let go, so that the sound server
// neither mixes nor wakes for silence; a play takes it back at once and the
// sound reaches the reopened device (the disk driver starts its file anew on
// every open, so the capture is what the last one played).
TEST(SdlOutputTest, DeviceIsLetGoWhileNothingPlaysAndTakenBackByPlay)
{
    const std::filesystem::path capture = mediaDir() / "captured-idle.raw";
    const std::filesystem::path tone = mediaDir() / "tone660.wav";
    writeWav(tone, 44100, 2,
             makeSamples(22050, 2, [](int i, int) { return 0.5 * std::sin(2 * std::numbers::pi * 660 * i / 44100); }));
    const ktest::ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    const ktest::ScopedEnvironment file("SDL_DISKAUDIOFILE", capture.string());
    // 1024-frame buffers in about real time: the seconds of waiting write
    // only a few hundred kilobytes.
    const ktest::ScopedEnvironment delay("SDL_DISKAUDIODELAY", "20");
    ASSERT_TRUE(BASS_SetConfig(bass::kConfigBuffer, 20));
    const auto suspended = [] {
        Engine& engine = Engine::get();
        std::lock_guard lock(engine.deviceMutex);
        return engine.output && engine.output->suspended();
    };
    const auto waitSuspended = [&] {
        for (int i = 0; i < 300 && !suspended(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return suspended();
    };
    const bool started = BASS_Init(-1, 44100, 0, nullptr, nullptr);
    if (started) {
        EXPECT_TRUE(waitSuspended()) << "never played";
        const HSTREAM stream = BASS_StreamCreateFile(false, tone.c_str(), 0, 0, 0);
        EXPECT_TRUE(BASS_ChannelPlay(stream, false));
        EXPECT_FALSE(suspended());
        EXPECT_TRUE(BASS_ChannelPause(stream));
        EXPECT_TRUE(waitSuspended()) << "paused";
        EXPECT_TRUE(BASS_ChannelPlay(stream, false));
        EXPECT_FALSE(suspended());
        for (int i = 0; i < 300 && BASS_ChannelIsActive(stream) == bass::kActivePlaying; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(BASS_ChannelIsActive(stream), bass::kActiveStopped);
        EXPECT_TRUE(waitSuspended()) << "ended";
        BASS_Free();
        const kolvarin::audio::SdlAudioUse closed;
    }
    BASS_SetConfig(bass::kConfigBuffer, 500);
    ASSERT_TRUE(started) << BASS_ErrorGetCode();
    std::vector<float> samples(std::filesystem::file_size(capture) / sizeof(float));
    std::ifstream(capture, std::ios::binary)
        .read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    double best = 0;
    for (std::size_t at = 0; at + 2 * 4096 <= samples.size(); at += 2 * 2048)
        best = std::max(best, toneLevel(samples.data() + at, 4096, 2, 660, 44100));
    EXPECT_NEAR(best, 0.5, 0.05);
}

// A renderer reopens its device on its streaming thread whenever the channel
// count changes (a menu in mono, then a title in stereo) while another output
// opens and closes on a thread of its own: SDL must never be entered from
// two of them at once (that once left a close waiting for ever). The dummy
// driver opens one device at a time, so an open may fail; none may hang.
TEST(SdlOutputTest, ReopeningWithOtherChannelCountsBesideAnotherOutputNeverHangs)
{
    const auto silence = [](float* out, int frames, int channels) { std::fill(out, out + frames * channels, 0.0f); };
    const auto reopen = [&](int rate, int rounds) {
        std::unique_ptr<Output> output;
        int opened = 0;
        for (int round = 0; round < rounds; ++round)
            for (const int channels : {2, 1, 6, 2}) {
                if (output)
                    output->close();
                output = makeSdlOutput("");
                int error = 0;
                if (output->open(rate, channels, 20, silence, error)) {
                    EXPECT_EQ(output->channels(), channels);
                    ++opened;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(3)); // plays a little
            }
        output->close();
        return opened;
    };
    int other = 0;
    std::thread mixer([&] { other = reopen(44100, 12); });
    const int renderer = reopen(48000, 12);
    mixer.join();
    EXPECT_GT(renderer + other, 0);
    const SdlAudioUse closed; // waits for the last closes
    EXPECT_TRUE(closed.ok());
}

// A PulseAudio server of the test's own, on a socket of its own that
// PULSE_SERVER names, with a null sink; SDL_AUDIODRIVER is left unset.
class PrivateSoundServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists("/usr/bin/pulseaudio") || !std::filesystem::exists("/usr/bin/pactl"))
            GTEST_SKIP() << "pulseaudio and pactl are needed (scripts/packages/journeys.txt)";
        server_ = ktest::Spawn({"/usr/bin/pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
                                "--use-pid-file=no", "-L", "module-null-sink sink_name=unit", "-L",
                                "module-native-protocol-unix auth-anonymous=1 socket=" + socket()},
                               environ, "/dev/null", "/dev/null");
        ASSERT_GT(server_, 0);
        for (int i = 0; i < 500 && !pactl("info"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(pactl("info")) << "the server never answered";
    }
    void TearDown() override
    {
        if (server_ <= 0)
            return;
        ::kill(server_, SIGTERM);
        ::waitpid(server_, nullptr, 0);
    }

    std::string socket() const { return (dir_.path() / "native").string(); }
    std::string address() const { return "unix:" + socket(); }
    // Runs pactl on the server, its output into a file; whether it succeeded.
    bool pactl(const std::string& arguments, const std::filesystem::path& output = "/dev/null") const
    {
        return std::system(("pactl --server=" + address() + " " + arguments + " >'" + output.string() + "' 2>/dev/null")
                               .c_str()) == 0;
    }
    // What pactl prints for the arguments.
    std::string asked(const std::string& arguments) const
    {
        const auto file = dir_.path() / "pactl.txt";
        return pactl(arguments, file) ? ktest::readFile(file) : std::string();
    }

    const ktest::TempDir dir_;
    const ktest::ScopedEnvironment driver_{"SDL_AUDIODRIVER", std::nullopt};
    const ktest::ScopedEnvironment serverAddress_{"PULSE_SERVER", address()};
    pid_t server_ = 0;
};

// The sound server's own stream serves only where the environment leaves
// the choice to us (no driver named, or the server's protocol named) and a
// server answers; a driver SDL is asked for (the tests' dummy and disk
// drivers) is SDL's. A socket that takes the connection and never answers
// is no server either, after a bounded wait.
using OutputTableTest = PrivateSoundServer;

TEST_F(OutputTableTest, TheServerServesWhereItAnswersAndNoOtherDriverIsNamed)
{
    const std::filesystem::path silentPath = dir_.path() / "silent";
    const int silentSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un silentAddress{};
    silentAddress.sun_family = AF_UNIX;
    std::strncpy(silentAddress.sun_path, silentPath.c_str(), sizeof silentAddress.sun_path - 1);
    ASSERT_EQ(::bind(silentSocket, reinterpret_cast<const sockaddr*>(&silentAddress), sizeof silentAddress), 0);
    ASSERT_EQ(::listen(silentSocket, 4), 0);
    const std::string answers = address(), nobody = "unix:" + (dir_.path() / "nobody").string(),
                      silent = "unix:" + silentPath.string();
    const struct {
        const char* driver; // null: not set
        const std::string& server;
        const char* chosen; // null: not the server's; SDL's where SDL has audio
    } cases[] = {
        {nullptr, answers, "pulseaudio"}, {"", answers, "pulseaudio"},    {"pulseaudio", answers, "pulseaudio"},
        {"dummy", answers, "sdl"},        {"disk", answers, "sdl"},       {"dummy", nobody, "sdl"},
        {nullptr, nobody, nullptr},       {"pulseaudio", nobody, nullptr}};
    for (const auto& c : cases) {
        const ktest::ScopedEnvironment driver("SDL_AUDIODRIVER",
                                              c.driver ? std::optional<std::string>(c.driver) : std::nullopt);
        const ktest::ScopedEnvironment server("PULSE_SERVER", c.server);
        const OutputDriver* chosen = usableOutput();
        const std::string name = chosen ? std::string(chosen->name) : "none";
        if (c.chosen)
            EXPECT_EQ(name, c.chosen) << (c.driver ? c.driver : "(not set)") << " " << c.server;
        else
            EXPECT_NE(name, "pulseaudio") << (c.driver ? c.driver : "(not set)") << " " << c.server;
    }
    // Asked alone: SDL's own client waits 30 s for it.
    const ktest::ScopedEnvironment silentServer("PULSE_SERVER", silent);
    EXPECT_FALSE(pulseServerAnswers());
    EXPECT_TRUE(pulseDevices().empty());
    ::close(silentSocket);
}

// The server's sinks are the devices, by their descriptions, the server's
// default marked; a device chosen by its number plays into its sink.
TEST_F(OutputTableTest, TheServersSinksAreTheDevicesAndTheChosenOnePlays)
{
    ASSERT_TRUE(pactl(R"(load-module module-null-sink sink_name=second )"
                      R"(sink_properties="'device.description=\"Second Speakers\"'")"));
    ASSERT_TRUE(pactl("set-default-sink second"));
    BassDeviceInfo info;
    ASSERT_TRUE(BASS_GetDeviceInfo(1, &info));
    EXPECT_STREQ(info.name, "Default");
    EXPECT_STREQ(info.driver, "pulseaudio");
    EXPECT_TRUE(info.flags & bass::kDeviceDefault);
    std::vector<std::pair<std::string, bool>> listed; // description, default
    int second = 0;
    for (DWORD device = 2; BASS_GetDeviceInfo(device, &info); ++device) {
        listed.emplace_back(info.name, (info.flags & bass::kDeviceDefault) != 0);
        if (listed.back().first == "Second Speakers")
            second = static_cast<int>(device);
    }
    EXPECT_EQ(BASS_ErrorGetCode(), bass::kErrorDevice);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_NE(second, 0) << "the new sink is listed by its description";
    for (const auto& [name, isDefault] : listed)
        EXPECT_EQ(isDefault, name == "Second Speakers") << name;

    // The other sink, not the default, is the one chosen.
    ASSERT_TRUE(pactl("set-default-sink unit"));
    const pid_t recorder =
        ktest::Spawn({"/usr/bin/timeout", "30", "/usr/bin/parec", "--server=" + address(), "-d", "second.monitor",
                      "--raw", "--format=s16le", "--channels=2", "--rate=44100", "--latency-msec=20"},
                     environ, (dir_.path() / "heard.raw").string(), "/dev/null");
    const std::filesystem::path tone = mediaDir() / "tone550.wav";
    writeWav(tone, 44100, 2,
             makeSamples(44100, 2, [](int i, int) { return 0.5 * std::sin(2 * std::numbers::pi * 550 * i / 44100); }));
    ASSERT_TRUE(BASS_Init(second, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    const HSTREAM stream = BASS_StreamCreateFile(false, tone.c_str(), 0, 0, 0);
    EXPECT_TRUE(BASS_ChannelPlay(stream, false));
    // The stream's sink, by the short lists' numbers.
    const auto sinkIndex = [&](const std::string& name) {
        std::istringstream sinks(asked("list short sinks"));
        for (std::string index, sinkName, rest; sinks >> index >> sinkName && std::getline(sinks, rest);)
            if (sinkName == name)
                return index;
        return std::string("?");
    };
    std::string playsOn;
    for (int i = 0; i < 300 && playsOn.empty(); ++i) {
        std::istringstream inputs(asked("list short sink-inputs"));
        std::string index;
        inputs >> index >> playsOn;
        if (playsOn.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(playsOn, sinkIndex("second"));
    for (int i = 0; i < 300 && BASS_ChannelIsActive(stream) == bass::kActivePlaying; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(BASS_Free());
    ::kill(recorder, SIGTERM);
    ::waitpid(recorder, nullptr, 0);
    std::ifstream in(dir_.path() / "heard.raw", std::ios::binary);
    int loudest = 0;
    for (std::int16_t sample = 0; in.read(reinterpret_cast<char*>(&sample), sizeof sample);)
        loudest = std::max(loudest, std::abs(int{sample}));
    EXPECT_NEAR(loudest, 16384, 400) << "the half-scale tone on the sink's monitor";
}

// A start whose file is still opening takes the device let go while nothing
// played back at once: the server's stream is there when BASS_Start
// returns. Nothing playing, it is let go again after the grace, as before.
using ServerDeviceTest = PrivateSoundServer;

TEST_F(ServerDeviceTest, StartTakesTheDeviceBackAndItIsLetGoAgainWhileNothingPlays)
{
    EXPECT_FALSE(BASS_Start());
    EXPECT_EQ(BASS_ErrorGetCode(), bass::kErrorInit);
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    const auto streams = [&] {
        std::istringstream lines(asked("list short sink-inputs"));
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            count += !line.empty();
        return count;
    };
    const auto letGo = [&] {
        for (int i = 0; i < 500 && streams() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return streams() == 0;
    };
    EXPECT_TRUE(letGo()) << "nothing plays after BASS_Init";
    EXPECT_TRUE(BASS_Start());
    EXPECT_EQ(streams(), 1) << "taken back by BASS_Start";
    EXPECT_TRUE(letGo()) << "nothing played after BASS_Start";
    EXPECT_TRUE(BASS_Free());
}

// Where the system lets a thread ask for it, the one that renders for the
// server runs real-time (below the server's own), and no other thread of
// the program does: not the caller's, which the first fill may run on.
TEST_F(ServerDeviceTest, OnlyTheRenderingThreadRunsRealTime)
{
    bool allowed = false;
    std::thread([&allowed] {
        sched_param param{};
        param.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
    }).join();
    if (!allowed)
        GTEST_SKIP() << "this system lets no thread run real-time";
    const auto realTime = [] {
        std::vector<pid_t> threads;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            const pid_t tid = std::stoi(task.path().filename().string());
            if ((sched_getscheduler(tid) & ~SCHED_RESET_ON_FORK) == SCHED_RR)
                threads.push_back(tid);
        }
        return threads;
    };
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    const std::filesystem::path tone = mediaDir() / "tone330.wav";
    writeWav(tone, 44100, 2, makeSamples(22050, 2, [](int i, int) { return 0.25 * std::sin(i / 20.0); }));
    const HSTREAM stream = BASS_StreamCreateFile(false, tone.c_str(), 0, 0, 0);
    EXPECT_TRUE(BASS_ChannelPlay(stream, false));
    std::vector<pid_t> found;
    for (int i = 0; i < 300 && found.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        found = realTime();
    }
    EXPECT_TRUE(BASS_Free());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0], gettid()) << "the caller's thread";
    sched_param param{};
    sched_getparam(found[0], &param);
    EXPECT_LT(param.sched_priority, 5) << "below the sound server's";
}

} // namespace
