// The render on a real output: it never waits for a source, and a sound
// server that goes away and comes back is said and taken up again.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

#include "audio/engine.h"
#include "audio/output.h"
#include "audio_fixtures.h"
#include "temphome.h"
#include "virtualdisplay.h"

namespace {

using namespace kolvarin::audio;
using namespace ktest::audio;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::optional<std::string> saved(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

std::filesystem::path toneFile(const std::string& name, double hz, int seconds)
{
    const std::filesystem::path file = mediaDir() / name;
    if (!std::filesystem::exists(file))
        writeWav(file, 44100, 2, makeSamples(44100 * seconds, 2, [&](int i, int) {
                     return 0.5 * std::sin(2 * std::numbers::pi * hz * i / 44100);
                 }));
    return file;
}

std::int64_t framesOf(HSTREAM stream)
{
    return static_cast<std::int64_t>(BASS_ChannelGetPosition(stream, bass::kPosByte) / 4);
}

// A tone whose every read after the first waits half a second, as a disk
// that stalls or a server that is slow would.
class StallingSource final : public PcmSource {
public:
    PcmFormat format() const override { return {44100, 2, 0, 16}; }
    std::int64_t length() const override { return -1; }
    std::int64_t read(float* out, std::int64_t frames, ReadStatus& status) override
    {
        if (reads_++ > 0)
            std::this_thread::sleep_for(500ms);
        std::fill(out, out + frames * 2, 0.25f);
        status = ReadStatus::Ok;
        return frames;
    }
    bool seek(std::int64_t) override { return false; }
    std::int64_t filePosition(DWORD) const override { return -1; }

private:
    int reads_ = 0;
};

// While one channel's source waits half a second at every read, the render
// goes on in real time and the other channel (a cross-fade's old track)
// keeps sounding: its position moves at the output's pace.
TEST(RenderTest, ASourceThatWaitsHoldsUpNeitherTheRenderNorTheOtherChannel)
{
    const std::optional<std::string> driver = saved("SDL_AUDIODRIVER");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", (mediaDir() / "captured-stall.raw").c_str(), 1);
    // 882-frame buffers every 20 ms: about real time.
    ::setenv("SDL_DISKAUDIODELAY", "20", 1);
    ASSERT_TRUE(BASS_SetConfig(bass::kConfigBuffer, 20));
    const bool started = BASS_Init(-1, 44100, 0, nullptr, nullptr);
    std::int64_t moved = 0;
    DWORD stalling = bass::kActiveStopped;
    if (started) {
        const HSTREAM old = BASS_StreamCreateFile(false, toneFile("tone330-5s.wav", 330, 5).c_str(), 0, 0, 0);
        HSTREAM slow = 0;
        {
            Engine& engine = Engine::get();
            std::lock_guard lock(engine.mutex);
            slow =
                engine.add(std::make_shared<Stream>(std::make_unique<StallingSource>(), ProducerOptions{}, 0, "slow"));
        }
        EXPECT_TRUE(BASS_ChannelPlay(old, false));
        EXPECT_TRUE(BASS_ChannelPlay(slow, false));
        std::this_thread::sleep_for(300ms);
        const std::int64_t from = framesOf(old);
        const auto start = Clock::now();
        std::this_thread::sleep_for(1500ms);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        moved = static_cast<std::int64_t>((framesOf(old) - from) / seconds);
        stalling = BASS_ChannelIsActive(slow);
        EXPECT_EQ(BASS_ChannelIsActive(old), bass::kActivePlaying);
        BASS_Free();
        const SdlAudioUse closed; // the device closes its file on a thread of its own
    }
    restore("SDL_AUDIODRIVER", driver);
    BASS_SetConfig(bass::kConfigBuffer, 500);
    ASSERT_TRUE(started) << BASS_ErrorGetCode();
    EXPECT_EQ(stalling, bass::kActivePlaying);
    // Frames a second the old track moved on by, against the output's 44100.
    EXPECT_GT(moved, 44100 * 8 / 10);
}

// A private sound server: one null sink, its socket in a folder of its own.
class PrivateServer {
public:
    explicit PrivateServer(const std::filesystem::path& dir) : socket_((dir / "native").string()) { start(); }
    ~PrivateServer() { kill(); }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;
    bool start()
    {
        pid_ = ktest::Spawn({"/usr/bin/pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                             "-L", "module-null-sink sink_name=unit rate=44100", "-L",
                             "module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
                            environ, "/dev/null", "/dev/null");
        for (int i = 0; i < 500 && !std::filesystem::exists(socket_); ++i)
            std::this_thread::sleep_for(10ms);
        return pid_ > 0 && std::filesystem::exists(socket_);
    }
    // As a crash would: no goodbye to the clients.
    void kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
        std::filesystem::remove(socket_);
    }
    const std::string& socket() const { return socket_; }

private:
    std::string socket_;
    pid_t pid_ = 0;
};

template <typename F>
bool waitFor(F condition, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// The server killed while a tone plays: the library says so, the position
// stands still; the server started again: the output takes a stream by
// itself and the tone goes on from where the listener left it.
TEST(RenderTest, ALostSoundServerIsSaidAndTakenUpAgainWhereTheSoundWas)
{
    if (!std::filesystem::exists("/usr/bin/pulseaudio"))
        GTEST_SKIP() << "pulseaudio is needed (scripts/packages/journeys.txt)";
    const ktest::TempDir dir;
    PrivateServer server(dir.path());
    const std::optional<std::string> driver = saved("SDL_AUDIODRIVER"), address = saved("PULSE_SERVER");
    ::unsetenv("SDL_AUDIODRIVER");
    ::setenv("PULSE_SERVER", ("unix:" + server.socket()).c_str(), 1);
    ASSERT_TRUE(BASS_SetConfig(bass::kConfigBuffer, 100));
    const bool started = BASS_Init(-1, 44100, 0, nullptr, nullptr);
    if (started) {
        const HSTREAM tone = BASS_StreamCreateFile(false, toneFile("tone440-20s.wav", 440, 20).c_str(), 0, 0, 0);
        EXPECT_TRUE(BASS_ChannelPlay(tone, false));
        EXPECT_TRUE(waitFor([&] { return framesOf(tone) > 22050; }, 3s)) << "never played";
        EXPECT_FALSE(BASS_IsOutputLost());
        server.kill();
        EXPECT_TRUE(waitFor([] { return BASS_IsOutputLost(); }, 3s)) << "the loss was not noticed";
        std::this_thread::sleep_for(300ms);
        const std::int64_t frozen = framesOf(tone);
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(framesOf(tone), frozen) << "the position runs on without a server";
        EXPECT_EQ(BASS_ChannelIsActive(tone), bass::kActivePlaying);
        ASSERT_TRUE(server.start());
        EXPECT_TRUE(waitFor([] { return !BASS_IsOutputLost(); }, 5s)) << "never taken up again";
        EXPECT_TRUE(waitFor([&] { return framesOf(tone) > frozen + 22050; }, 3s)) << "the sound did not go on";
        // It went on from where the listener was: what the server held when
        // it went away is played again, nothing is skipped.
        EXPECT_LE(framesOf(tone), frozen + 22050 + 44100);
        BASS_Free();
    }
    restore("SDL_AUDIODRIVER", driver);
    restore("PULSE_SERVER", address);
    BASS_SetConfig(bass::kConfigBuffer, 500);
    ASSERT_TRUE(started) << BASS_ErrorGetCode();
}

} // namespace
