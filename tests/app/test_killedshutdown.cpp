// SIGTERM, then SIGKILL a moment later, at every moment of the shutdown: the
// next start finds the settings and the playlist of one and the same run,
// never new settings beside an old playlist.
#include <csignal>
#include <optional>
#include <thread>

#include "core/playlist/kplaylist.h"
#include "core/playlist/kplaylistfiles.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "kolvarinprocess.h"
#include "sanitizers.h"
#include "temphome.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 100000;

class KilledShutdownTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ktest::WriteLoggingConfig(home(), [](kolvarin::TKConfig& config) { config.Volume = 0; });
        // A long playlist: saving it takes a while after the settings are saved.
        kolvarin::TKPlaylist playlist;
        kolvarin::Playlist = &playlist;
        for (int i = 0; i < kEntries; ++i)
            kolvarin::PlaylistAdd(u"Some artist - some title", u"/music/some folder/some file.mp3", "00:03:00", false,
                                  "00");
        kolvarin::SavePlaylistFile((home() / "default.kpl").string());
        kolvarin::Playlist = nullptr;
    }
    fs::path Log() const { return home() / "kolvarin.log"; }

    // A run that takes one more entry and one step of volume, then ends on
    // SIGTERM, killed `killAfter` later (never when none); how long it took
    // from SIGTERM to its end.
    std::chrono::microseconds Run(int run, std::optional<std::chrono::microseconds> killAfter)
    {
        fs::remove(Log());
        ktest::KolvarinProcess program(home());
        EXPECT_TRUE(ktest::WaitForLogLine(Log(), "Project - Run application...", 60000));
        const auto media = dir().write("music/track " + std::to_string(run) + ".mp3", "x");
        ktest::KolvarinProcess second(home(), {"/add", media.string(), "/vup"});
        EXPECT_EQ(second.Wait(), 0);
        EXPECT_TRUE(ktest::WaitForLogLine(Log(), "KIPCServerReceiveProc - Leave"));
        const auto term = std::chrono::steady_clock::now();
        program.Signal(SIGTERM);
        if (killAfter) {
            std::this_thread::sleep_for(*killAfter);
            program.Signal(SIGKILL);
        }
        program.Wait();
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - term);
    }

    // The runs the settings and the playlist hold, as the next start finds them.
    std::pair<int, int> Stored() const
    {
        ktest::KolvarinProcess start(home(), {"/exit"});
        EXPECT_EQ(start.Wait(), 0);
        kolvarin::TKConfig config;
        config.SetDefaults();
        config.LoadFromFile((home() / "config.xml").string());
        return {config.Volume / 100, static_cast<int>(ktest::SavedPlaylist(home()).size()) - kEntries};
    }
};

TEST_F(KilledShutdownTest, TheNextStartFindsSettingsAndPlaylistOfOneRun)
{
    const auto shutdown = Run(1, std::nullopt);
    ASSERT_EQ(Stored(), std::make_pair(1, 1));
    // Kills spread over twice the first shutdown: a busy machine makes later
    // shutdowns slower, and some must still end before their kill.
#if defined(KOLVARIN_ASAN)
    // Each run is several times slower there; the moments are the other
    // builds' to cover, the memory the sanitizer's.
    constexpr int kRuns = 8;
#else
    constexpr int kRuns = 24;
#endif
    int stored = 1, killed = 0;
    for (int run = 2; run < 2 + kRuns; ++run) {
        const auto delay = shutdown * 2 * (run - 2) / kRuns;
        Run(run, delay);
        const auto [settings, playlist] = Stored();
        ASSERT_EQ(settings, playlist) << "run " << run << " killed " << delay.count() << " us after SIGTERM";
        ASSERT_TRUE(settings == stored || settings == stored + 1) << "run " << run;
        killed += settings == stored;
        stored = settings;
    }
    EXPECT_GT(killed, 0) << "no kill came before the saves";
    EXPECT_GT(stored, 1) << "no run saved";
}

} // namespace
