// The play mode "loop" over media that start and end at once, in the real
// program: it gives up once a run of them is longer than the playlist,
// instead of starting them again some twenty times a second for ever.
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "audio_fixtures.h"
#include "core/settings/kconfig.h"
#include "dvd_fixture.h"
#include "kolvarinprocess.h"
#include "media_fixtures.h"
#include "temphome.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGivesUp = "TKSystem.MediumEnded - No entry of the playlist could be played";

size_t Starts(const fs::path& log)
{
    size_t starts = 0;
    for (const auto& line : ktest::ReadLogLines(log))
        starts += line.starts_with("TKSystem.Play - Enter with Index=");
    return starts;
}

// An MP4 clip with its index (the moov atom) in front, cut just behind the
// index: the clip says it lasts 2 s and has no media data.
fs::path WithoutMediaData(const fs::path& folder)
{
    const fs::path whole = folder / "whole.mp4", cut = folder / "cut.mp4";
    EXPECT_EQ(std::system(("ffmpeg -loglevel error -y -i '" + ktest::media::Mp4Fixture().string() +
                           "' -c copy -movflags +faststart '" + whole.string() + "'")
                              .c_str()),
              0);
    std::string bytes = ktest::readFile(whole);
    const size_t mdat = bytes.find("mdat");
    EXPECT_NE(mdat, std::string::npos);
    bytes.resize(std::min(bytes.size(), mdat + 4));
    std::ofstream(cut, std::ios::binary) << bytes;
    return cut;
}

// A disc whose title sets have no video objects.
fs::path DiscWithoutVideo()
{
    const fs::path disc = ktest::media::DvdCopy("novob");
    for (const auto& entry : fs::recursive_directory_iterator(disc))
        if (entry.path().extension() == ".VOB")
            fs::remove(entry.path());
    return disc / "VIDEO_TS" / "VIDEO_TS.IFO";
}

class RestartStormTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ktest::WriteLoggingConfig(home(), [](kolvarin::TKConfig& config) {
            config.PlayMode.Enabled = true;
            config.PlayMode.Mode = 4;
            config.Fader.Enabled = false;
        });
    }
};

TEST_F(RestartStormTest, LoopingMediaThatEndAsTheyStartStopsOnceTheRunIsLongerThanThePlaylist)
{
    const fs::path tick = dir().path() / "tick.wav";
    ktest::audio::writeWav(tick, 44100, 2, ktest::audio::makeSamples(2205, 2, [](int, int) { return 0.1; }));
    const fs::path tock = dir().path() / "tock.wav";
    fs::copy_file(tick, tock);
    const struct {
        const char* what;
        std::vector<fs::path> list;
    } cases[] = {
        {"two 50 ms sounds", {tick, tock}},
        {"an MP4 clip without media data", {WithoutMediaData(dir().path())}},
        {"a disc without video objects", {DiscWithoutVideo()}},
    };
    for (const auto& c : cases) {
        const fs::path log = home() / "kolvarin.log";
        fs::remove(log);
        const fs::path list = dir().path() / "list.m3u";
        {
            std::ofstream out(list);
            for (const fs::path& entry : c.list)
                out << entry.string() << "\n";
        }
        ktest::KolvarinProcess program(home(), {"/play", list.string()});
        EXPECT_TRUE(ktest::WaitForLogLine(log, kGivesUp, 20000)) << c.what;
        // One run longer than the list, then nothing more.
        const size_t starts = Starts(log);
        EXPECT_EQ(starts, c.list.size() + 1) << c.what;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_EQ(Starts(log), starts) << c.what;
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0) << c.what;
    }
}

// A medium that plays its second breaks the run: short sounds between longer
// ones loop on.
TEST_F(RestartStormTest, AMediumThatPlaysASecondBreaksTheRun)
{
    const fs::path tick = dir().path() / "tick.wav", longer = dir().path() / "longer.wav";
    ktest::audio::writeWav(tick, 44100, 2, ktest::audio::makeSamples(2205, 2, [](int, int) { return 0.1; }));
    ktest::audio::writeWav(longer, 44100, 2, ktest::audio::makeSamples(55125, 2, [](int, int) { return 0.1; }));
    const fs::path list = dir().path() / "list.m3u";
    std::ofstream(list) << tick.string() << "\n" << tick.string() << "\n" << longer.string() << "\n";
    const fs::path log = home() / "kolvarin.log";
    ktest::KolvarinProcess program(home(), {"/play", list.string()});
    EXPECT_TRUE(ktest::WaitUntil([&] { return Starts(log) >= 8; }, std::chrono::seconds(30)));
    EXPECT_FALSE(ktest::WaitForLogLine(log, kGivesUp, 0));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

} // namespace
