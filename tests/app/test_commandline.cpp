// Names on the command line, of a first start and of a hand-over: each word
// as the shell gave it, made absolute against the folder the start runs in,
// web addresses as streams, a disc folder as one entry.
#include <csignal>

#include "audio_fixtures.h"
#include "core/text/kstrings.h"
#include "dvd_fixture.h"
#include "kolvarinprocess.h"
#include "temphome.h"

namespace {

namespace fs = std::filesystem;

class CommandLineTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ktest::WriteLoggingConfig(home());
    }
    fs::path Log() const { return home() / "kolvarin.log"; }
    // What runs the program in a folder of its own.
    static std::vector<std::string> In(const fs::path& folder)
    {
        return {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder.string()};
    }
    // A fifth of a second of sound.
    fs::path Wav(const std::string& relative) const
    {
        const fs::path file = dir().path() / relative;
        fs::create_directories(file.parent_path());
        ktest::audio::writeWav(file, 44100, 2, ktest::audio::makeSamples(8820, 2, [](int, int) { return 0.1; }));
        return file;
    }

    // The list a first start with these words, run in `folder`, saves.
    std::vector<std::u16string> FirstStart(const std::vector<std::string>& args, const fs::path& folder) const
    {
        fs::remove(home() / "default.kpl");
        fs::remove(Log());
        ktest::KolvarinProcess program(home(), args, {}, In(folder));
        EXPECT_TRUE(ktest::WaitForLogLine(Log(), "Project - Run application..."));
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0);
        return ktest::SavedPlaylist(home());
    }
    // The list a start running in the user folder saves after a second
    // start, run in `folder`, handed it these words.
    std::vector<std::u16string> HandedOver(const std::vector<std::string>& args, const fs::path& folder) const
    {
        fs::remove(home() / "default.kpl");
        fs::remove(Log());
        ktest::KolvarinProcess first(home(), {}, {}, In(home()));
        EXPECT_TRUE(ktest::WaitForLogLine(Log(), "Project - Run application..."));
        ktest::KolvarinProcess second(home(), args, {}, In(folder));
        EXPECT_EQ(second.Wait(), 0);
        EXPECT_TRUE(ktest::WaitForLogLine(Log(), "KIPCServerReceiveProc - Leave"));
        first.Signal(SIGTERM);
        EXPECT_EQ(first.Wait(), 0);
        return ktest::SavedPlaylist(home());
    }
};

std::vector<std::u16string> Names(const std::vector<fs::path>& files)
{
    std::vector<std::u16string> names;
    for (const fs::path& file : files)
        names.push_back(kolvarin::Utf8ToUtf16(file.string()));
    return names;
}

TEST_F(CommandLineTest, EveryNameArrivesWhateverTheOthersAndWhereverTheStartRuns)
{
    const fs::path a = Wav("media/a.wav"), b = Wav("media/b.wav");
    const fs::path song = Wav("media/sp/Song 2.wav"), x = Wav("media/sp/x.wav");
    Wav("media/sp/Song/inside.wav"); // a folder named as the first word of "Song 2.wav"
    const std::string radio = "http://127.0.0.1:9/radio";
    const fs::path disc = ktest::media::DvdCopy("disc");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::u16string> list;
    } cases[] = {
        {"a missing name between two files",
         {a.string(), (dir().path() / "media" / "nonexistent.mp3").string(), b.string()},
         Names({a, b})},
        {"a name with a blank whose first word names a folder", {song.string(), x.string()}, Names({song, x})},
        {"names relative to the start's folder", {"media/a.wav", "./media/b.wav"}, Names({a, b})},
        {"a web address", {"/play", radio}, {kolvarin::Utf8ToUtf16(radio)}},
        {"a DVD folder", {"/add", disc.string()}, Names({disc / "VIDEO_TS" / "VIDEO_TS.IFO"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstStart(c.args, dir().path()), c.list) << c.what << ", on a first start";
        EXPECT_EQ(HandedOver(c.args, dir().path()), c.list) << c.what << ", handed over";
    }
}

} // namespace
