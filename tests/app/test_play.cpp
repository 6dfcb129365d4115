// "kolvarin /play a.flac b.mp3": the real program plays both files in order
// through SDL's disk driver, writes the history and traces the play steps;
// a video clip and a DVD folder given on the command line play through the
// video side.
#include <csignal>
#include <cstdlib>

#include "capture.h"
#include "core/settings/kconfig.h"
#include "dvd_fixture.h"
#include "kolvarinprocess.h"
#include "media_fixtures.h"
#include "temphome.h"

namespace {

namespace fs = std::filesystem;

// Renders a one-second stereo sine at hz through ffmpeg's lavfi source. The path is single-quoted
// for the shell. It returns true only when the command exits with 0, so a missing ffmpeg fails the
// ASSERTs below.
bool makeTone(const fs::path& file, int hz)
{
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=" + std::to_string(hz) +
                                ":duration=1 -ac 2 '" + file.string() + "'";
    return std::system(command.c_str()) == 0;
}

class PlayCommandTest : public ktest::TempHomeTest {};

TEST_F(PlayCommandTest, PlaysBothFilesInOrder)
{
    const fs::path media = dir().path() / "media";
    fs::create_directories(media);
    // The two distinct frequencies let the captured output show which file sounded when.
    ASSERT_TRUE(makeTone(media / "a.flac", 440));
    ASSERT_TRUE(makeTone(media / "b.mp3", 1000));
    // Without fades each tone plays at its full level from start to end.
    ktest::WriteLoggingConfig(home(), [](kolvarin::TKConfig& config) {
        config.Fader.Enabled = false;
        config.Fader.VolumeEnabled = false;
        config.Logging.EnableHistory = true;
    });
    // SDL's disk driver writes the mixed output to this file instead of a sound card.
    const fs::path raw = dir().path() / "out.raw";
    ktest::KolvarinProcess program(home(), {"/play", (media / "a.flac").string(), (media / "b.mp3").string()},
                                   {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw.string()});
    const fs::path log = home() / "kolvarin.log";
    // Play mode 3 stops fully after the last entry.
    ASSERT_TRUE(ktest::WaitForLogLine(log, "TKSystem.Stop - Enter with Fullstop=\"true\"", 30000));
    // SIGTERM asks the program to shut down, and Wait must report exit code 0, a clean end after
    // the whole play sequence.
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);

    const auto lines = ktest::ReadLogLines(log);
    // Entry 0 is stopped without a full stop before entry 1 starts. Only after the last entry does
    // Stop get Fullstop true, and the bass streams are released before the bass system.
    EXPECT_TRUE(ktest::InOrder(lines, {
                                          "KInitialize - Checking bass library version...",
                                          "KInitialize - Checking bass library version ok",
                                          "KInitialize - Detecting audio devices...",
                                          "KInitialize - Detecting audio devices ok",
                                          "KInitialize - Initialize bass audio system (Surround)...",
                                          "KInitialize - Initialize bass audio system (Surround) ok.",
                                          "KLoadParameter - Start commandline play timer",
                                          "TKSystem.StartPlay - Use first playlist entry",
                                          "TKSystem.Play - Enter with Index=\"0\"",
                                          "TKSystem.GetSystemTypFromFileName - Detected bass audio file",
                                          "TKSystem.Play - Play stream ok",
                                          "TKSystem.Stop - Enter with Fullstop=\"false\"",
                                          "TKSystem.Play - Enter with Index=\"1\"",
                                          "TKSystem.Play - Play stream ok",
                                          "TKSystem.Stop - Enter with Fullstop=\"true\"",
                                          "KKill - Release bass streams...",
                                          "KKill - Release bass streams ok",
                                          "KKill - Release bass audio system...",
                                          "KKill - Release bass audio system ok",
                                      }));
    const auto history = ktest::ReadLogLines(home() / "history.log");
    // At least three lines are required before the code reads the last two from the end.
    ASSERT_GE(history.size(), 3u);
    // The second-to-last history line names the first file and the last line names the second, so
    // the history keeps play order.
    EXPECT_NE(history[history.size() - 2].find("a.flac"), std::string::npos);
    EXPECT_NE(history.back().find("b.mp3"), std::string::npos);

    // The output: 440 Hz first, then 1000 Hz, each for about a second (the
    // tones are at 1/8 of full scale, the volume at half).
    const std::vector<float> samples = ktest::ReadCapture(raw);
    const size_t channels = ktest::CaptureChannels(samples);
    const size_t frames = samples.size() / channels;
    // Twenty windows of 2205 frames make 44100 frames. A one-second tone at that frame rate
    // therefore fills about 20 windows, and ±3 allows for windows cut at its edges.
    const size_t window = 2205;
    size_t first440 = 0, first1000 = 0, windows440 = 0, windows1000 = 0;
    for (size_t at = 0; at + window <= frames; at += window) {
        if (ktest::ToneLevel(samples, at, window, channels, 440) > 0.02) {
            windows440 += 1;
            // The window start is stored plus one, so 0 still means "not seen yet" when a tone
            // begins in the window at frame 0.
            first440 = first440 ? first440 : at + 1;
        }
        if (ktest::ToneLevel(samples, at, window, channels, 1000) > 0.02) {
            windows1000 += 1;
            first1000 = first1000 ? first1000 : at + 1;
        }
    }
    ASSERT_GT(first440, 0u);
    // The 1000 Hz tone must first appear strictly after the 440 Hz one.
    ASSERT_GT(first1000, first440);
    EXPECT_NEAR(static_cast<double>(windows440), 20, 3);
    EXPECT_NEAR(static_cast<double>(windows1000), 20, 3);
}

TEST_F(PlayCommandTest, AVideoClipAndADvdFolderPlayThroughTheVideoWindow)
{
    ktest::WriteLoggingConfig(home());
    const fs::path clip = ktest::media::MkvFixture(), disc = ktest::media::DvdFixture();
    // "/dvd" marks the next argument as a disc folder. The dummy driver discards the sound, since
    // only the video path is checked.
    ktest::KolvarinProcess program(home(), {"/play", clip.string(), "/dvd", disc.string()}, {"SDL_AUDIODRIVER=dummy"});
    const fs::path log = home() / "kolvarin.log";
    // The disc is played through its VIDEO_TS.IFO, the path the expected log lines quote.
    const std::string ifo = (disc / "VIDEO_TS" / "VIDEO_TS.IFO").string();
    // The clip ends by itself, then the disc's menu waits for a choice.
    ASSERT_TRUE(ktest::WaitForLogLine(log, "TKSystem.Play.Play_DVD - Play video \"" + ifo + "\" ok", 60000));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    // A filter graph is logged for each medium. The clip's EC_COMPLETE must come before the disc
    // starts, which proves the clip ended by itself.
    EXPECT_TRUE(ktest::InOrder(ktest::ReadLogLines(log),
                               {
                                   "TfrmVideo.WriteFilterGraphToLog - Enter",
                                   "TKSystem.Play.Play_DirectX - Play video \"" + clip.string() + "\" ok",
                                   "TKSystem.PrepareVideo - -- Video enabled",
                                   "TfrmVideo.FilterGraphDSEvent - Graph Event: EC_COMPLETE "
                                   "- All data from a particular stream has been rendered.",
                                   "TKSystem.Play.Play_DVD - Play dvd \"" + ifo + "\"...",
                                   "TfrmVideo.WriteFilterGraphToLog - Enter",
                                   "TKSystem.PrepareVideo - -- Video enabled",
                               }));
}

} // namespace
