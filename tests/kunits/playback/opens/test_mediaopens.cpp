// What a start opens of its file, counted in-process by the thread that
// opens it: the window thread opens nothing of the medium (the side of a
// file only FFmpeg plays is probed on the opener's thread too), and a start
// opens its sound once, the route probe's open being the one that plays.
#include <fstream>
#include <optional>

#include "audio_fixtures.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "opencount.h"
#include "peakmemory.h"
#include "playsystem_fixture.h"

namespace {

using namespace kolvarin;
namespace ka = ktest::audio;

// Files with a comment of 1 MiB.
const struct {
    const char* Name;
    const char* Args;
} kFormats[] = {
    {"comment.ogg", "-c:a libvorbis"}, // the audio library's own
    {"comment.opus", "-c:a libopus"}, // the video side's types, which
    {"comment.mka", "-c:a libvorbis"}, // the route probe gives to it
};

class MediaOpensTest : public ktest::PlaySystemTest {
protected:
    // The reference in the format of name's extension by ffmpeg's args
    // (which may name inputs after it and the metadata), with a title, an
    // artist and a comment of commentBytes.
    static std::filesystem::path withComment(const std::string& name, const std::string& args, size_t commentBytes)
    {
        const auto file = ka::mediaDir() / name;
        if (std::filesystem::exists(file))
            return file;
        const auto meta = ka::mediaDir() / (name + ".txt");
        std::ofstream(meta) << ";FFMETADATA1\ntitle=Song\nartist=Someone\ncomment=" << std::string(commentBytes, 'x')
                            << "\n";
        const bool made =
            ka::encode(ka::referenceWav(), "-i '" + meta.string() + "' " + args + " -map_metadata 1", file);
        std::filesystem::remove(meta);
        return made ? file : std::filesystem::path();
    }

    // Plays the entry to its start's end with its tags read; the opens of
    // its file meanwhile.
    ktest::OpenCounts startCounted(int index, const std::filesystem::path& file)
    {
        ktest::WatchOpens(file.string());
        play(index);
        readTags();
        const ktest::OpenCounts counts = ktest::WatchedOpens();
        ktest::WatchOpens({});
        return counts;
    }

    void SetUp() override
    {
        ktest::PlaySystemTest::SetUp();
        Config->OFPReadID3Tag = true;
    }
};

TEST_F(MediaOpensTest, AStartOpensItsSoundOnceAndNothingOnTheWindowThread)
{
    // The opens of a start besides the sound's: the level's tags, the tags,
    // and the cover's look into the file and its album.
    constexpr int kTagOpens = 4;
    for (const auto& c : kFormats) {
        SCOPED_TRACE(c.Name);
        const auto file = withComment(c.Name, c.Args, size_t{1} << 20);
        ASSERT_FALSE(file.empty());
        const int index = add(file);
        // The first start probes the file's side, the second knows it.
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            const ktest::OpenCounts opens = startCounted(index, file);
            ASSERT_TRUE(SysPlayed);
            EXPECT_EQ(system->SystemType(), TSystemType::BassFile);
            EXPECT_EQ(opens.Main, 0);
            EXPECT_LE(opens.Others, 1 + kTagOpens);
            system->Stop(true);
        }
    }
}

// An add opens nothing of the file on the window thread: the entry is there
// at once, captioned by its name. With title and time reading on, the entry
// reader reads them and the entry takes them when the read is back; with it
// off nothing opens the file at all.
TEST_F(MediaOpensTest, AnAddOpensNothingOnTheWindowThread)
{
    int index = 0;
    for (const bool reading : {false, true}) {
        Config->OFAReadID3Tag = reading;
        Config->OFAReadTime = reading;
        for (const auto& c : kFormats) {
            SCOPED_TRACE(std::string(c.Name) + (reading ? " reading" : ""));
            const auto file = withComment(c.Name, c.Args, size_t{1} << 20);
            ASSERT_FALSE(file.empty());
            ktest::WatchOpens(file.string());
            ASSERT_TRUE(system->AddFileToPlaylist(Utf8ToUtf16(file.string())));
            EXPECT_EQ(PlaylistGetItem(index)->Caption, u"comment");
            EXPECT_EQ(PlaylistGetItem(index)->Time, "00:00:00");
            readEntries();
            const ktest::OpenCounts opens = ktest::WatchedOpens();
            ktest::WatchOpens({});
            EXPECT_EQ(opens.Main, 0);
            EXPECT_EQ(opens.Others > 0, reading);
            EXPECT_EQ(PlaylistGetItem(index)->Caption, reading ? u"Someone - Song" : u"comment");
            EXPECT_EQ(PlaylistGetItem(index)->Time, reading ? "00:00:01" : "00:00:00");
            ++index;
        }
    }
    EXPECT_EQ(PlaylistCount(), 6);
}

// A cue sheet added, or named in an added list, comes in as an entry of
// its name; the entry reader reads the sheet and measures its audio (the
// last track's length), and the sheet's tracks take the entry's place. The
// window thread opens nothing of the audio. A sheet that gives no track
// leaves nothing.
TEST_F(MediaOpensTest, ACueSheetAddedOrListedIsReadOffTheWindowThread)
{
    Config->OFAReadPlaylistFiles = true;
    // The program's measure, as it sets it.
    PlaylistHooks().MediaLengthMs = &GetMediaLengthMs;
    const struct Unhook {
        ~Unhook() { PlaylistHooks().MediaLengthMs = nullptr; }
    } unhook;
    const auto audio = ka::silentWav("album.wav", 4);
    const auto sheet = ka::mediaDir() / "album.cue";
    std::ofstream(sheet) << "PERFORMER \"Band\"\nFILE \"album.wav\" WAVE\n"
                            "TRACK 01 AUDIO\nTITLE \"One\"\nINDEX 01 00:00:00\n"
                            "TRACK 02 AUDIO\nTITLE \"Two\"\nINDEX 01 00:01:00\n";
    const auto empty = ka::mediaDir() / "nothing.cue";
    std::ofstream(empty) << "FILE \"gone.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    const auto m3u = ka::mediaDir() / "album.m3u";
    std::ofstream(m3u) << sheet.string() << "\n" << empty.string() << "\n";
    const auto pls = ka::mediaDir() / "album.pls";
    std::ofstream(pls) << "[playlist]\nFile1=" << sheet.string() << "\nFile2=" << empty.string()
                       << "\nNumberOfEntries=2\n";
    for (const auto& list : {m3u, pls, sheet}) {
        SCOPED_TRACE(list.filename().string());
        PlaylistClear();
        ktest::WatchOpens(audio.string());
        ASSERT_TRUE(system->AddFileToPlaylist(Utf8ToUtf16(list.string())));
        readEntries();
        const ktest::OpenCounts opens = ktest::WatchedOpens();
        ktest::WatchOpens({});
        EXPECT_EQ(opens.Main, 0);
        EXPECT_GT(opens.Others, 0) << "the audio was measured";
        ASSERT_EQ(PlaylistCount(), 2);
        EXPECT_EQ(PlaylistGetItem(0)->Caption, u"Band - One");
        EXPECT_EQ(PlaylistGetItem(0)->Time, "00:00:01");
        EXPECT_EQ(PlaylistGetItem(1)->Caption, u"Band - Two");
        EXPECT_EQ(PlaylistGetItem(1)->Time, "00:00:03") << "the rest of the measured file";
    }
}

// An Ogg video whose comment is huge is found to play and is measured as
// the same file with a small comment is, without the comment held.
TEST_F(MediaOpensTest, AVideosHugeOggCommentIsNotHeldByItsProbe)
{
    constexpr size_t kHugeComment = size_t{32} << 20;
    const std::string args =
        "-f lavfi -i testsrc=d=1:s=64x48 -map 0:a -map 2:v -c:v libtheora -c:a libvorbis -shortest";
    const auto plain = withComment("small.ogv", args, 16);
    const auto huge = withComment("huge.ogv", args, kHugeComment);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(huge.empty());
    const auto probe = [&](const std::filesystem::path& file, long& peakKiB) {
        ktest::ResetPeak();
        const long before = ktest::PeakKiB();
        std::optional<bool> plays;
        system->AskEntryPlays(Utf8ToUtf16(file.string()), [&plays](bool answer) { plays = answer; });
        readEntries();
        EXPECT_EQ(plays, true);
        const int64_t ms = GetMediaLengthMs(Utf8ToUtf16(file.string()));
        peakKiB = ktest::PeakKiB() - before;
        return ms;
    };
    long plainPeak = 0, hugePeak = 0;
    const int64_t plainMs = probe(plain, plainPeak);
    EXPECT_NEAR(plainMs, 1000, 100);
    EXPECT_EQ(probe(huge, hugePeak), plainMs);
    EXPECT_LT(hugePeak, long(kHugeComment / 1024 / 2)) << "the comment was held";
}

TEST_F(MediaOpensTest, AFileWithAPictureIsProbedOffTheWindowThreadAndGoesToTheVideoSide)
{
    const auto video = ka::mediaDir() / "picture.mkv";
    ASSERT_TRUE(
        std::filesystem::exists(video) ||
        ka::encode(ka::referenceWav(), "-f lavfi -i testsrc=d=1:s=64x48 -c:v mpeg4 -c:a libvorbis -shortest", video));
    const int index = add(video);
    ktest::WatchOpens(video.string());
    system->Play(index);
    EXPECT_EQ(system->SystemType(), TSystemType::BassFile) << "the side waits for the probe";
    finishStart();
    const ktest::OpenCounts opens = ktest::WatchedOpens();
    ktest::WatchOpens({});
    // The tests' play system has no video side: its start fails there.
    EXPECT_EQ(system->SystemType(), TSystemType::DirectXVideo);
    EXPECT_FALSE(SysPlayed);
    EXPECT_EQ(opens.Main, 0);
    EXPECT_GE(opens.Others, 1);
    // The probe's answer is kept: the next start goes there at once.
    system->Play(index);
    EXPECT_EQ(system->SystemType(), TSystemType::DirectXVideo);
}

} // namespace
