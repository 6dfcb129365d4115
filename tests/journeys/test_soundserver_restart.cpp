// The sound server killed under the program and started again, as a
// desktop's server restarts: the player says so in its status and log,
// takes the server up again by itself and plays on where the sound was,
// for a track and for a video's sound.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>

#include "audio_fixtures.h"
#include "soundserverjourney.h"

namespace ktest {
namespace {

using namespace std::chrono_literals;

// Whether the sink's monitor carries sound over half a second.
template <typename Fixture>
bool SoundReaches(Fixture& journey, const std::filesystem::path& file)
{
    const pid_t recorder = journey.Record(file);
    std::this_thread::sleep_for(700ms);
    return Fixture::LoudestSample(recorder, file) > 1000;
}

class ServerRestartJourney : public SoundServerJourney {
public:
    using SoundServerJourney::LoudestSample;
    using SoundServerJourney::Record;

protected:
    // Kills the server while something plays and starts it again.
    void RestartUnderThePlayer(const std::string& what)
    {
        const auto before = Home().parent_path() / (what + "-before.raw");
        ASSERT_TRUE(WaitUntil([&] { return Streams() == 1; })) << what << " plays";
        EXPECT_TRUE(SoundReaches(*this, before)) << what << " before the restart";
        StopServer(SIGKILL);
        EXPECT_TRUE(WaitForLog("Sound server lost, waiting for it to come back...", 10s)) << what;
        EXPECT_TRUE(WaitUntil([&] { return X().Title(Main().Id).find("Sound server lost") != std::string::npos; }, 5s))
            << what << ": the status says so";
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(StartServer());
        EXPECT_TRUE(WaitForLog("Sound server back, playing on", 10s)) << what;
        EXPECT_TRUE(WaitUntil([&] { return Streams() == 1; }, 5s)) << what << " has a stream again";
        EXPECT_TRUE(SoundReaches(*this, Home().parent_path() / (what + "-after.raw"))) << what << " sounds again";
    }
};

TEST_F(ServerRestartJourney, ATrackAndAVideosSoundGoOnOnceTheServerIsBack)
{
    kolvarin::TKConfig config = StoredConfig();
    config.Volume = 10000;
    StoreConfig(config);
    const auto tone = Home().parent_path() / "long.wav";
    ktest::audio::writeWav(tone, 44100, 2, ktest::audio::makeSamples(30 * 44100, 2, [](int i, int) {
                               return 0.5 * std::sin(2 * std::numbers::pi * 440 * i / 44100);
                           }));
    ASSERT_TRUE(Start(Arguments({tone}), SoundEnv()));
    RestartUnderThePlayer("track");

    const auto video = Home().parent_path() / "video.mp4";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -y -hide_banner -loglevel error -f lavfi -i "
                           "testsrc2=size=320x240:rate=25:duration=30 -f lavfi -i "
                           "sine=frequency=440:sample_rate=44100:duration=30 -c:v libx264 -pix_fmt yuv420p "
                           "-c:a aac -shortest '" +
                           video.string() + "'")
                              .c_str()),
              0);
    ASSERT_EQ(StartAgain(Arguments({video})), 0);
    RestartUnderThePlayer("video");
    EXPECT_EQ(Terminate(), 0);
}

} // namespace
} // namespace ktest
