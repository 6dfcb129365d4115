// Adding media: captions and tracks from tags, music CD track files, the
// length probe, playlist files; and the tags read again when a file plays.
#include <fstream>

#include "audio_fixtures.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/text/kstrings.h"
#include "playsystem_fixture.h"

namespace {

using namespace kolvarin;
namespace ka = ktest::audio;

// Tests of adding entries through TKSystem on the fixture's offline play system.
class AddMediaTest : public ktest::PlaySystemTest {
protected:
    // An MP3 with an ID3v2.3 tag of artist, title and track 7; the tests expect the caption
    // "Nobody - Song" and track "7" from it.
    static std::filesystem::path taggedMp3()
    {
        return ka::encodedReference("tagged.mp3", "-id3v2_version 3 -metadata artist=Nobody -metadata title=Song "
                                                  "-metadata track=7");
    }
    std::u16string name(const std::filesystem::path& p) { return Utf8ToUtf16(p.string()); }
};

// With tag and time reading off, the caption is the file stem and track and time keep their
// defaults; with both on, they come from the tag and the probed length.
TEST_F(AddMediaTest, CaptionTrackAndTimeFollowTheSettings)
{
    const auto mp3 = taggedMp3();
    ASSERT_FALSE(mp3.empty());
    Config->OFAReadID3Tag = false;
    Config->OFAReadTime = false;
    EXPECT_TRUE(system->AddFileToPlaylist(name(mp3)));
    readEntries();
    EXPECT_EQ(PlaylistGetItem(0)->Caption, u"tagged");
    EXPECT_EQ(PlaylistGetItem(0)->Track, "00");
    EXPECT_EQ(PlaylistGetItem(0)->Time, "00:00:00");

    Config->OFAReadID3Tag = true;
    Config->OFAReadTime = true;
    EXPECT_TRUE(system->AddFileToPlaylist(name(mp3)));
    readEntries();
    EXPECT_EQ(PlaylistGetItem(1)->Caption, u"Nobody - Song");
    EXPECT_EQ(PlaylistGetItem(1)->Track, "7");
    EXPECT_EQ(PlaylistGetItem(1)->Time, "00:00:01");
}

// Entries are appended in loop order, so index matches the current format's entry. Each of the
// five formats must yield the same caption, track and one-second length.
TEST_F(AddMediaTest, EveryCommonFormatAddsAndPlaysWithItsTagCaption)
{
    Config->OFAReadID3Tag = true;
    Config->OFAReadTime = true;
    Config->OFPReadID3Tag = true;
    const std::u16string caption = Utf8ToUtf16(std::string(ka::kTaggedArtist) + " - " + ka::kTaggedTitle);
    int index = 0;
    for (const char* extension : {".flac", ".ogg", ".m4a", ".mp3", ".wma"}) {
        SCOPED_TRACE(extension);
        const auto file = ka::taggedReference(extension);
        ASSERT_FALSE(file.empty());
        ASSERT_TRUE(system->AddFileToPlaylist(name(file)));
        readEntries();
        const TKPlaylistEntry* entry = PlaylistGetItem(index);
        EXPECT_EQ(entry->Caption, caption);
        EXPECT_EQ(entry->Track, std::to_string(ka::kTaggedTrack));
        EXPECT_EQ(entry->Time, "00:00:01");
        ++index;
    }
    // Playing reads the tag again: an entry added without it takes its caption.
    Config->OFAReadID3Tag = false;
    ASSERT_TRUE(system->AddFileToPlaylist(name(ka::taggedReference(".flac"))));
    readEntries();
    EXPECT_EQ(PlaylistGetItem(index)->Caption, u"kino");
    // play and readTags run the start and the tag reader, which rewrite the caption here since
    // OFPReadID3Tag is on.
    play(index);
    readTags();
    EXPECT_EQ(PlaylistGetItem(index)->Caption, caption);
    EXPECT_EQ(view.Status, u"[ " + caption + u" is playing ]");
}

TEST_F(AddMediaTest, MusicCDTrackFilesAndRefusedNames)
{
    // Caption and track come from the name Track07.
    EXPECT_TRUE(system->AddFileToPlaylist(u"/dev/sr0/Track07.cda"));
    EXPECT_EQ(PlaylistGetItem(0)->Track, "07");
    EXPECT_EQ(PlaylistGetItem(0)->Caption, u"Track07");
    Config->AcceptAllFiles = false;
    // With AcceptAllFiles off an unknown extension is refused, and the count stays 1.
    EXPECT_FALSE(system->AddFileToPlaylist(u"/m/a.xyz"));
    EXPECT_EQ(PlaylistCount(), 1);
    // A playlist file is read as one when the settings say so, else added itself.
    const auto m3u = home() / "list.m3u";
    // The list names the tagged MP3 twice, so reading it adds two entries: 1 + 2 = 3.
    std::ofstream(m3u) << taggedMp3().string() << "\n" << taggedMp3().string() << "\n";
    Config->AcceptAllFiles = true;
    Config->OFAReadPlaylistFiles = true;
    EXPECT_TRUE(system->AddFileToPlaylist(name(m3u)));
    EXPECT_EQ(PlaylistCount(), 3);
    Config->OFAReadPlaylistFiles = false;
    // With playlist reading off, the .m3u file itself becomes entry 3.
    EXPECT_TRUE(system->AddFileToPlaylist(name(m3u)));
    EXPECT_EQ(PlaylistGetItem(3)->FileName, name(m3u));
}

TEST_F(AddMediaTest, LengthProbeByTheAudioLibraryOrFFmpeg)
{
    // The one-second references read back as 00:00:01, while a file holding no audio and a missing
    // file both give 00:00:00.
    EXPECT_EQ(GetMediaLengthText(name(ka::encodedReference("ref.flac", ""))), "00:00:01");
    // Not an audio-library extension: FFmpeg's demuxer measures it.
    const auto mkv = ka::encodedReference("ref.mka", "-c:a pcm_s16le");
    EXPECT_EQ(GetMediaLengthText(name(mkv)), "00:00:01");
    const auto junk = home() / "junk.ogg";
    std::ofstream(junk) << "no audio here";
    EXPECT_EQ(GetMediaLengthText(name(junk)), "00:00:00");
    EXPECT_EQ(GetMediaLengthText(name(home() / "missing.avi")), "00:00:00");
    // 3723000 ms is 1 h, 2 min and 3 s.
    EXPECT_EQ(TimeTextOfMilliseconds(3723000), "01:02:03");
}

TEST_F(AddMediaTest, PlayingRereadsTagAndLength)
{
    Config->OFPReadID3Tag = true;
    Config->OFPReadTime = true;
    // Added with track "00" and no time; the start's reads supply both.
    add(taggedMp3(), "00");
    play(0);
    readTags();
    ASSERT_TRUE(system->CurrentItem());
    EXPECT_EQ(PlaylistGetItem(0)->Caption, u"Nobody - Song");
    EXPECT_EQ(PlaylistGetItem(0)->Track, "7");
    EXPECT_EQ(PlaylistGetItem(0)->Time, "00:00:01");
    EXPECT_EQ(view.Status, u"[ Nobody - Song is playing ]");
}

TEST_F(AddMediaTest, FoldersPlaylistFilesAndTagRereads)
{
    const auto folder = home() / "music";
    std::filesystem::create_directories(folder / "inner");
    std::filesystem::copy_file(taggedMp3(), folder / "inner" / "b.mp3");
    std::ofstream(folder / "a.xyz") << "x";
    Config->AcceptAllFiles = false;
    // The folder is searched into its subfolder. a.xyz is refused with AcceptAllFiles off and the
    // missing path adds nothing, leaving one entry captioned by its stem until ReadPlaylistItemTag
    // reads its tag.
    system->AddFilesToPlaylist({name(folder), name(home() / "nothing")}, false);
    ASSERT_EQ(PlaylistCount(), 1);
    EXPECT_EQ(PlaylistGetItem(0)->Caption, u"b");
    system->ReadPlaylistItemTag(0);
    EXPECT_EQ(PlaylistGetItem(0)->Caption, u"Nobody - Song");
    EXPECT_EQ(PlaylistGetItem(0)->Track, "7");
}

TEST(AudioSettings, BufferAndUpdatePeriodByPriority)
{
    const int buffers[] = {5, 5, 100, 250, 1000, 5000, 5};
    const int periods[] = {5, 5, 25, 50, 75, 100, 5};
    // Priorities -1 to 5 index both tables at p + 1; the two ends, -1 and 5, both give the
    // smallest values, 5.
    for (int p = -1; p <= 5; ++p) {
        EXPECT_EQ(GetBassBufferLength(p), buffers[p + 1]);
        EXPECT_EQ(GetBassUpdatePeriod(p), periods[p + 1]);
    }
}

} // namespace
