// "/play a.wav b.wav" with a 1000 ms cross-fade through SDL's disk driver in
// real time: in the captured output the first track fades out while the
// second fades in, the two overlap by the fade time, and the first track is
// not cut before its fade has ended. The sync reaches the main thread as the
// output mixes the period that holds its position, so the next track and the
// fade-out are mixed from the following period on: up to one period late,
// when the main thread starts the next track within that period (about 20 ms
// on an idle machine). On a loaded one (three busy threads a core) opening
// the next track took up to a quarter of a second; a machine busy enough to
// starve the main thread for longer fails one run, not three in a row. The
// first fault shifted the fade by about a second; bench_trackchange measures
// the precision.
#include <algorithm>
#include <cmath>
#include <csignal>

#include "audio_fixtures.h"
#include "capture.h"
#include "core/settings/kconfig.h"
#include "kolvarinprocess.h"
#include "sanitizers.h"
#include "temphome.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kFadeMs = 1000;
// The output period at playback priority 2 (a 50 ms update period), and what
// the main thread may take on a loaded machine to start the next track.
constexpr int kPeriodFrames = 2048;
constexpr int kMainThreadFrames = kRate / 4;
constexpr int kToleranceFrames = kPeriodFrames + kMainThreadFrames;

// A constant level on one channel of a stereo WAV, so each track can be told
// apart sample by sample in the capture.
fs::path levelWav(const fs::path& file, int channel, int ms)
{
    ktest::audio::writeWav(file, kRate, 2, ktest::audio::makeSamples(kRate * ms / 1000, 2, [&](int, int c) {
                               return c == channel ? 0.25 : 0.0;
                           }));
    return file;
}

class CrossFadeTest : public ktest::TempHomeTest {
protected:
    struct Heard {
        int64_t overlap = -1; // frames in which both tracks sound
        double cutLevel = 1; // the first track's level at its last frame, of its full level
    };
    // One "/play a.wav b.wav" through the disk driver, until the play system
    // has stopped at the end of the list.
    Heard Play(const fs::path& a, const fs::path& b, int run) const
    {
        const fs::path raw = dir().path() / ("out" + std::to_string(run) + ".raw");
        fs::remove(home() / "kolvarin.log");
        ktest::KolvarinProcess program(home(), {"/play", a.string(), b.string()},
                                       {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw.string()});
        EXPECT_TRUE(
            ktest::WaitForLogLine(home() / "kolvarin.log", "TKSystem.Stop - Enter with Fullstop=\"true\"", 30000));
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0);

        const std::vector<float> samples = ktest::ReadCapture(raw);
        const size_t channels = ktest::CaptureChannels(samples);
        const size_t frames = samples.size() / channels;
        const auto level = [&](size_t frame, size_t channel) { return std::fabs(samples[frame * channels + channel]); };
        int64_t lastA = -1, firstB = -1;
        float fullA = 0;
        for (size_t f = 0; f < frames; ++f) {
            if (level(f, 0) > 1e-4f)
                lastA = static_cast<int64_t>(f);
            if (firstB < 0 && level(f, 1) > 1e-4f)
                firstB = static_cast<int64_t>(f);
            fullA = std::max(fullA, level(f, 0));
        }
        Heard heard;
        if (lastA >= 0 && firstB >= 0) {
            heard.overlap = lastA - firstB + 1;
            // The later the fade-out started, the more of the track's level
            // is left at its end.
            heard.cutLevel = level(static_cast<size_t>(lastA), 0) / fullA;
        }
        return heard;
    }
};

TEST_F(CrossFadeTest, TracksOverlapByTheFadeTimeOnARealTimeOutput)
{
    KOLVARIN_SKIP_TIMING_UNDER_ASAN();
    const fs::path a = levelWav(dir().path() / "a.wav", 0, 3000);
    const fs::path b = levelWav(dir().path() / "b.wav", 1, 2000);
    ktest::WriteLoggingConfig(home());
    {
        kolvarin::TKConfig config;
        config.SetDefaults();
        config.LoadFromFile((home() / "config.xml").string());
        config.Fader.Enabled = true;
        config.Fader.Count = kFadeMs;
        config.Fader.VolumeEnabled = false;
        config.AudioPlaybackPriority.Priority = 2;
        config.SaveToFile((home() / "config.xml").string());
    }
    const int64_t fadeFrames = kRate * kFadeMs / 1000;
    const double maxCut = static_cast<double>(kToleranceFrames) / fadeFrames;
    std::string runs;
    for (int run = 0; run < 3; ++run) {
        const Heard heard = Play(a, b, run);
        runs += " overlap " + std::to_string(heard.overlap * 1000 / kRate) + " ms, cut at " +
                std::to_string(heard.cutLevel) + ";";
        if (std::abs(heard.overlap - fadeFrames) <= kToleranceFrames && heard.cutLevel <= maxCut)
            return;
    }
    ADD_FAILURE() << "no run within " << kToleranceFrames * 1000 / kRate << " ms of the fade time:" << runs;
}

} // namespace
