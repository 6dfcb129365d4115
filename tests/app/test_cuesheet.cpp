// "kolvarin /play album.cue": the real program plays the sheet's tracks of
// one file one after the other without a gap and writes each track to the
// history; a sheet with nothing to play leaves the playlist as it was and
// says why.
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "capture.h"
#include "core/settings/kconfig.h"
#include "kolvarinprocess.h"
#include "temphome.h"

namespace {

namespace fs = std::filesystem;

class CueSheetCommandTest : public ktest::TempHomeTest {
protected:
    // The temporary stream is flushed and closed at the end of the statement, so the sheet is
    // complete on disk before its path is returned; the folder is made first because the stream
    // does not create it.
    fs::path writeSheet(const std::string& name, const std::string& text)
    {
        fs::create_directories(media());
        std::ofstream(media() / name) << text;
        return media() / name;
    }
    // Media lie beside the home folder, in the test's own directory.
    fs::path media() const { return dir().path() / "media"; }
};

TEST_F(CueSheetCommandTest, PlaysTheTracksOfOneFileWithoutAGap)
{
    fs::create_directories(media());
    // One second at 440 Hz, then one at 1000 Hz: one track each.
    const std::string make = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=1 -f lavfi -i "
                             "sine=frequency=1000:duration=1 -filter_complex concat=n=2:v=0:a=1 -ac 2 '" +
                             (media() / "album.flac").string() + "'";
    // The test fails rather than skips when ffmpeg cannot run.
    ASSERT_EQ(std::system(make.c_str()), 0);
    // INDEX times are minutes:seconds:frames at 75 frames a second, so 00:01:00 puts track two at
    // frame 75, one second in, where the tone changes.
    const fs::path sheet =
        writeSheet("album.cue", "PERFORMER \"Tones\"\nFILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"Low\"\n"
                                "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"High\"\n    INDEX 01 00:01:00\n");
    // With no fade the tracks must join edge to edge; history writes each played track to
    // history.log.
    ktest::WriteLoggingConfig(home(), [](kolvarin::TKConfig& config) {
        config.Fader.Enabled = false;
        config.Fader.VolumeEnabled = false;
        config.Logging.EnableHistory = true;
    });
    const fs::path raw = dir().path() / "out.raw";
    ktest::KolvarinProcess program(home(), {"/play", sheet.string()},
                                   {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw.string()});
    const fs::path log = home() / "kolvarin.log";
    // The play system stops fully only after the last track of the list, so this waits for both
    // tracks.
    ASSERT_TRUE(ktest::WaitForLogLine(log, "TKSystem.Stop - Enter with Fullstop=\"true\"", 30000));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);

    // "follows on the playing stream" shows track two is taken from the open stream, not opened
    // anew.
    EXPECT_TRUE(
        ktest::InOrder(ktest::ReadLogLines(log), {
                                                     "KLoadParameter.HandleFilename - Cue sheet detected.",
                                                     "TKSystem.Play - Enter with Index=\"0\"",
                                                     "TKSystem.Play - Play stream ok",
                                                     "TKSystem.PrepareNext - Entry 1 follows on the playing stream",
                                                     "TKSystem.Play - Enter with Index=\"1\"",
                                                     "TKSystem.Play - Play stream ok",
                                                     "TKSystem.Stop - Enter with Fullstop=\"true\"",
                                                 }));
    const auto history = ktest::ReadLogLines(home() / "history.log");
    ASSERT_GE(history.size(), 2u);
    // Track one is logged as frames 0-75, track two as open-ended from 75.
    EXPECT_NE(history[history.size() - 2].find("album.flac#cue01=0-75"), std::string::npos);
    EXPECT_NE(history.back().find("album.flac#cue02=75-"), std::string::npos);

    // 440 Hz for a second, then 1000 Hz for a second, no quiet window between.
    const std::vector<float> samples = ktest::ReadCapture(raw);
    const size_t channels = ktest::CaptureChannels(samples);
    const size_t frames = samples.size() / channels;
    // 2205 frames is 50 ms at 44100 frames a second, so one second of a tone fills 20 windows.
    const size_t window = 2205;
    int windows440 = 0, windows1000 = 0, quietBetween = 0;
    bool started = false;
    // A last window shorter than 2205 frames is not checked.
    for (size_t at = 0; at + window <= frames; at += window) {
        const bool low = ktest::ToneLevel(samples, at, window, channels, 440) > 0.02;
        const bool high = ktest::ToneLevel(samples, at, window, channels, 1000) > 0.02;
        windows440 += low;
        windows1000 += high;
        started = started || low;
        // Quiet counts only after the 440 Hz tone has begun and before the first 1000 Hz window,
        // so silence before the start or after the end is ignored.
        if (started && !low && !high && windows1000 == 0)
            ++quietBetween;
    }
    // Two windows of slack allow for each tone's edges falling inside a window.
    EXPECT_NEAR(windows440, 20, 2);
    EXPECT_NEAR(windows1000, 20, 2);
    EXPECT_EQ(quietBetween, 0);
}

TEST_F(CueSheetCommandTest, ASheetWithNothingToPlayKeepsThePlaylist)
{
    const fs::path sheet = writeSheet("bad.cue", "FILE \"gone.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    ktest::WriteLoggingConfig(home());
    const std::string why = "Cue sheet \"bad.cue\": FILE \"gone.flac\" names a file that is not there";
    {
        // The dummy driver suffices: nothing is meant to play.
        ktest::KolvarinProcess program(home(), {"/play", sheet.string()}, {"SDL_AUDIODRIVER=dummy"});
        ASSERT_TRUE(ktest::WaitForLogLine(home() / "kolvarin.log",
                                          "KLoadParameter - Nothing to play was added, the playlist stays: " + why));
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
    }
    // The parse error also appears earlier in the log with the sheet's full path.
    const auto lines = ktest::ReadLogLines(home() / "kolvarin.log");
    EXPECT_TRUE(ktest::InOrder(
        lines, {"TKGlobal - Cue sheet \"" + sheet.string() + "\": FILE \"gone.flac\" names a file that is not there"}));
}

} // namespace
