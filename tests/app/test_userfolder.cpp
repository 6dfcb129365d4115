// A user folder that cannot be written (read-only, full, or with a folder
// where history.log goes) loses what would be written there and says so
// once: the entries still play in turn.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <numbers>

#include "audio_fixtures.h"
#include "capture.h"
#include "core/settings/kconfig.h"
#include "kolvarinprocess.h"
#include "temphome.h"

namespace {

namespace fs = std::filesystem;

// The fixture keeps its settings in dir(), outside the user folder, so each case can wipe home()
// and start again from the same config.xml.
class UserFolderTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Without fades each tone plays at its full level from start to end.
        ktest::WriteLoggingConfig(
            home(),
            [](kolvarin::TKConfig& config) {
                config.Fader.Enabled = false;
                config.Fader.VolumeEnabled = false;
                // With the history on, the player writes history.log as each entry plays, which
                // the first case blocks by putting a folder there.
                config.Logging.EnableHistory = true;
            },
            dir().path() / "config.xml");
    }
    // Half a second of a tone.
    fs::path Tone(const std::string& name, double hz) const
    {
        const fs::path file = dir().path() / "media" / name;
        fs::create_directories(file.parent_path());
        // 22050 frames at 44100 Hz is the half second; each frame's sample is 0.25 ·
        // sin(2π·hz·frame/44100) on both channels, since the lambda ignores the channel index.
        ktest::audio::writeWav(file, 44100, 2, ktest::audio::makeSamples(22050, 2, [hz](int frame, int) {
                                   return 0.25 * std::sin(2 * std::numbers::pi * hz * frame / 44100);
                               }));
        return file;
    }
    // The user folder as the start finds it: the settings and nothing else.
    void FreshHome() const
    {
        // Wiping the folder drops what the previous case left, such as a history.log folder, so
        // each case sees only its own damage.
        fs::remove_all(home());
        fs::create_directories(home());
        fs::copy_file(dir().path() / "config.xml", home() / "config.xml");
    }
};

TEST_F(UserFolderTest, EntriesPlayInTurnWhereNothingCanBeWritten)
{
    const double tones[] = {440, 700, 1000};
    const std::vector<std::string> play = {"/play", Tone("a.wav", tones[0]).string(), Tone("b.wav", tones[1]).string(),
                                           Tone("c.wav", tones[2]).string()};
    // The probe runs unshare once. Where private mount namespaces are refused, the two cases that
    // need one are reported on stdout and skipped rather than failed.
    const bool namespaces = std::system("unshare --mount true 2>/dev/null") == 0;
    const std::string config = (dir().path() / "config.xml").string();
    const struct {
        const char* what;
        bool historyFolder;
        // A wrapper command run in front of the program. In both wrappers $0 is the user folder.
        // The read-only case bind-mounts it onto itself and remounts that read-only. The full case
        // mounts a 1 MiB tmpfs over it and copies in the settings ($1), since the tmpfs hides
        // them. It then fills it with 2,000,000 zero bytes, whose failing write stays silent, and
        // shifts $1 away so "$@" is the program and its arguments.
        std::vector<std::string> under;
    } cases[] = {
        {"history.log is a folder", true, {}},
        {"a read-only user folder",
         false,
         {"/usr/bin/unshare", "--mount", "/bin/sh", "-c",
          "mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" && exec \"$@\"", home().string()}},
        {"a full user folder",
         false,
         {"/usr/bin/unshare", "--mount", "/bin/sh", "-c",
          "mount -t tmpfs -o size=1m tmpfs \"$0\" && cp \"$1\" \"$0/config.xml\" && "
          "{ head -c 2000000 /dev/zero > \"$0/filler\" 2>/dev/null; shift; exec \"$@\"; }",
          home().string(), config}},
    };
    for (const auto& c : cases) {
        if (!c.under.empty() && !namespaces) {
            std::cout << "No private mount namespace here: " << c.what << " is not tried\n";
            continue;
        }
        FreshHome();
        if (c.historyFolder)
            fs::create_directory(home() / "history.log");
        // The capture file is removed so tones written by the previous case cannot satisfy this
        // case's checks.
        const fs::path raw = dir().path() / "out.raw";
        fs::remove(raw);
        ktest::KolvarinProcess program(home(), play, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw.string()},
                                       c.under);
        // The last tone sounds only once the first two have played to their end.
        EXPECT_TRUE(
            ktest::WaitUntil([&] { return ktest::FirstFrameOfTone(ktest::ReadCapture(raw), tones[2]).has_value(); },
                             std::chrono::seconds(30)))
            << c.what;
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0) << c.what;
        const std::vector<float> output = ktest::ReadCapture(raw);
        // The frame where each tone first sounds. Strictly rising frames show the three entries
        // played in list order.
        const auto first = ktest::FirstFrameOfTone(output, tones[0]),
                   second = ktest::FirstFrameOfTone(output, tones[1]),
                   third = ktest::FirstFrameOfTone(output, tones[2]);
        ASSERT_TRUE(first && second && third) << c.what;
        EXPECT_LT(*first, *second) << c.what;
        EXPECT_LT(*second, *third) << c.what;
        // Only this case reads the log, because here the rest of the user folder stays writable.
        if (c.historyFolder) {
            const auto lines = ktest::ReadLogLines(home() / "kolvarin.log");
            EXPECT_EQ(
                std::count(lines.begin(), lines.end(),
                           "TKHistory - Cannot write \"" + (home() / "history.log").string() + "\": Is a directory"),
                1)
                << "said once, for the history's three lines";
        }
    }
}

} // namespace
