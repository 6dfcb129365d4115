// Cue tracks on the offline clock: each plays its range of the file, shows
// its own time, seeks inside itself, and the next track of the same file
// goes on on the very stream that plays, even with cross-fade on.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "audio/offline.h"
#include "audio_fixtures.h"
#include "core/playlist/kcuesheet.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "playsystem_fixture.h"

namespace {

using namespace kolvarin;
using ktest::level;
namespace media = ktest::audio;

constexpr int kRate = 44100;
constexpr int kFrame = kRate / kCueFramesPerSecond; // samples of a cue frame

double sine(int frame) { return 0.5 * std::sin(2 * std::numbers::pi * 440 * frame / kRate); }

class CueTrackTest : public ktest::PlaySystemTest {
protected:
    void SetUp() override
    {
        PlaySystemTest::SetUp();
        Config->PlayMode.Enabled = true;
        Config->PlayMode.Mode = 3;
        // Three seconds of one sine, as FLAC: tracks at 0, 1 s + 7 frames
        // and 2 s + 11 frames, the last to the file's end.
        const auto wav = media::mediaDir() / "cue-sine.wav";
        if (!std::filesystem::exists(wav))
            media::writeWav(wav, kRate, 2, media::makeSamples(3 * kRate, 2, [](int i, int) { return sine(i); }));
        flac = media::mediaDir() / "cue-sine.flac";
        if (!std::filesystem::exists(flac)) {
            ASSERT_TRUE(media::encode(wav, "-c:a flac", flac));
        }
        const std::u16string file = Utf8ToUtf16(flac.string());
        for (int i = 0; i < 3; ++i)
            PlaylistAdd(u"Track " + Utf8ToUtf16(std::to_string(i + 1)),
                        CueTrackFileName({file, i + 1, kStarts[i], i < 2 ? kStarts[i + 1] : -1}), "00:00:00", false,
                        "0" + std::to_string(i + 1));
    }
    HSTREAM lead() const { return system->ChannelSlots()[system->ChannelSlotIndex()][0]; }

    static constexpr int64_t kStarts[3] = {0, 75 + 7, 150 + 11};
    std::filesystem::path flac;
};

// With cross-fade on the three tracks still sound as the file does, sample
// for sample, on one stream; each shows its own length and time.
TEST_F(CueTrackTest, TracksOfOneFileRunOnSampleForSample)
{
    for (const bool fade : {true, false}) {
        Config->Fader.Enabled = fade;
        Config->Fader.Count = 500;
        play(0);
        const HSTREAM stream = lead();
        EXPECT_EQ(view.ProgressMax, kStarts[1] * kFrame * 4);
        std::vector<float> out = advance(1500);
        EXPECT_EQ(PlaylistPlayingIndex(), 1);
        EXPECT_EQ(lead(), stream) << "one decoder runs on";
        EXPECT_EQ(view.ProgressMax, (kStarts[2] - kStarts[1]) * kFrame * 4);
        EXPECT_NEAR(system->PositionMs(), 1500 - kStarts[1] * 1000 / 75, 15);
        EXPECT_EQ(view.Status, u"[ Track 2 is playing ]");
        const std::vector<float> rest = advance(1700);
        out.insert(out.end(), rest.begin(), rest.end());
        // With cross-fade on the first track fades in and the last fades
        // out at the file's end; the joins lie between.
        const int from = fade ? kRate * 55 / 100 : 0, to = fade ? kRate * 245 / 100 : 3 * kRate;
        for (int i = from; i < to; ++i)
            ASSERT_NEAR(out[2 * static_cast<size_t>(i)], sine(i), 1.0 / 32768) << "fade " << fade << " frame " << i;
        EXPECT_LT(level(out, 0, 3 * kRate, 3 * kRate + 4410), 1e-6);
        EXPECT_FALSE(SysActive);
    }
}

// One track alone plays its range and ends there; a seek is a time of the
// track and stays inside it; the play mode off stops at the track's end.
TEST_F(CueTrackTest, ATrackPlaysItsRangeAndSeeksInsideIt)
{
    Config->PlayMode.Enabled = false;
    Config->Fader.Enabled = false;
    play(1);
    const int first = static_cast<int>(kStarts[1] * kFrame);
    std::vector<float> out = advance(200);
    for (int i = 0; i < kRate / 10; ++i)
        ASSERT_NEAR(out[2 * static_cast<size_t>(i)], sine(first + i), 1.0 / 32768) << "frame " << i;
    system->SeekTo(500);
    out = advance(100);
    for (int i = 0; i < kRate / 20; ++i)
        ASSERT_NEAR(out[2 * static_cast<size_t>(i)], sine(first + kRate / 2 + i), 1.0 / 32768) << "frame " << i;
    // A seek past the end lands on it; 100 ms before it, the track's last
    // frames sound and then nothing of the next track.
    const int64_t lengthMs = (kStarts[2] - kStarts[1]) * 1000 / 75;
    system->SeekTo(60000);
    EXPECT_NEAR(system->PositionMs(), lengthMs, 1);
    system->SeekTo(lengthMs - 100);
    out = advance(300);
    EXPECT_GT(level(out, 0, 0, kRate * 9 / 100), 0.2);
    EXPECT_LT(level(out, 0, kRate * 15 / 100, out.size() / 2), 1e-6) << "the next track sounded";
    EXPECT_FALSE(SysActive);
    EXPECT_EQ(PlaylistPlayingIndex(), -1);
}

// A track of another file joins after a file without a gap: it starts at
// its own start inside that file, not at the file's, and ends at its end.
TEST_F(CueTrackTest, ATrackOfAnotherFileJoinsAtItsOwnStart)
{
    Config->Fader.Enabled = false;
    Playlist->Clear();
    add(ktest::dcWav("cue-before.wav", 0.25, 0.25, 300));
    PlaylistAdd(u"Track 2", CueTrackFileName({Utf8ToUtf16(flac.string()), 2, kStarts[1], kStarts[2]}), "00:00:00",
                false, "02");
    play(0); // shorter than the look-ahead: the track opens at once
    const std::vector<float> out = advance(1600);
    const int join = kRate * 300 / 1000, first = static_cast<int>(kStarts[1] * kFrame);
    const int length = static_cast<int>((kStarts[2] - kStarts[1]) * kFrame);
    EXPECT_NEAR(level(out, 0, 0, join), 0.25, 1e-3);
    for (int i = 0; i < length; ++i)
        ASSERT_NEAR(out[2 * static_cast<size_t>(join + i)], sine(first + i), 1.0 / 32768) << "frame " << i;
    EXPECT_LT(level(out, 0, join + length, join + length + 4410), 1e-6) << "the next track sounded";
    EXPECT_FALSE(SysActive);
}

// The FLAC file with a CUESHEET metadata block of two tracks (the second at
// `second` cue frames) and the lead-out put in after its STREAMINFO.
std::filesystem::path withCueBlock(const std::filesystem::path& flac, int64_t second, uint64_t samples)
{
    const auto out = media::mediaDir() / "cue-block.flac";
    std::ifstream in(flac, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto be = [](std::string& b, uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            b += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    std::string block(128 + 8, '\0');
    block += '\x80';
    block += std::string(258, '\0');
    block += '\x03';
    const struct {
        uint64_t offset;
        int number;
    } tracks[] = {{0, 1}, {static_cast<uint64_t>(second) * kFrame, 2}, {samples, 170}};
    for (const auto& t : tracks) {
        be(block, t.offset, 8);
        block += static_cast<char>(t.number);
        block += std::string(12 + 1 + 13, '\0');
        block += t.number == 170 ? '\0' : '\x01';
        if (t.number != 170) {
            be(block, 0, 8);
            block += '\x01';
            block += std::string(3, '\0');
        }
    }
    // After "fLaC" and the 34 bytes of STREAMINFO, which is last no more.
    const bool last = (bytes[4] & 0x80) != 0;
    bytes[4] = static_cast<char>(bytes[4] & 0x7F);
    std::string header(1, static_cast<char>((last ? 0x80 : 0) | 5));
    be(header, block.size(), 3);
    bytes.insert(4 + 4 + 34, header + block);
    std::ofstream(out, std::ios::binary) << bytes;
    return out;
}

// A file with its sheet inside adds the sheet's tracks: a FLAC file's
// CUESHEET comment or metadata block, a WavPack file's APE item; each
// track plays its range.
TEST_F(CueTrackTest, ASheetInsideTheFileGivesItsTracks)
{
    Config->PlayMode.Enabled = false;
    Config->Fader.Enabled = false;
    const std::string sheet = "FILE \"elsewhere.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"First\"\nINDEX 01 00:00:00\n"
                              "TRACK 02 AUDIO\nTITLE \"Second\"\nINDEX 01 00:01:07\n";
    const auto wav = media::mediaDir() / "cue-sine.wav";
    std::vector<std::pair<std::filesystem::path, const char16_t*>> files;
    for (const auto& [name, codec] : {std::pair{"cue-comment.flac", "flac"}, std::pair{"cue-item.wv", "wavpack"}}) {
        const auto file = media::mediaDir() / name;
        if (!std::filesystem::exists(file)) {
            ASSERT_TRUE(media::encode(wav, std::string("-c:a ") + codec + " -metadata CUESHEET='" + sheet + "'", file));
        }
        files.emplace_back(file, u"Second");
    }
    files.emplace_back(withCueBlock(flac, kStarts[1], 3 * kRate), u"Track 2");
    for (const auto& [file, caption] : files) {
        Playlist->Clear();
        const std::u16string name = Utf8ToUtf16(file.string());
        ASSERT_TRUE(system->AddFileToPlaylist(name));
        readEntries();
        ASSERT_EQ(PlaylistCount(), 2) << file;
        EXPECT_EQ(PlaylistGetItem(1)->FileName, CueTrackFileName({name, 2, kStarts[1], -1})) << file;
        EXPECT_EQ(PlaylistGetItem(1)->Caption, caption) << file;
        play(1);
        const std::vector<float> out = advance(100);
        for (int i = 0; i < kRate / 20; ++i)
            ASSERT_NEAR(out[2 * static_cast<size_t>(i)], sine(static_cast<int>(kStarts[1] * kFrame) + i), 1.0 / 32768)
                << file << " frame " << i;
        system->Stop(true);
    }
}

// An album in one file goes in as one entry at once, named by its file; its
// tracks take that entry's place when the file's read is back, between the
// entries added around it. An entry removed before then stays removed.
TEST_F(CueTrackTest, AnAlbumsTracksTakeItsEntrysPlaceOnceRead)
{
    const std::u16string album = Utf8ToUtf16(withCueBlock(flac, kStarts[1], 3 * kRate).string());
    const std::u16string plain = Utf8ToUtf16(flac.string());
    Playlist->Clear();
    for (const std::u16string& name : {plain, album, plain})
        ASSERT_TRUE(system->AddFileToPlaylist(name));
    ASSERT_EQ(PlaylistCount(), 3);
    EXPECT_EQ(PlaylistGetItem(1)->FileName, album);
    EXPECT_EQ(PlaylistGetItem(1)->Caption, u"cue-block");
    readEntries();
    ASSERT_EQ(PlaylistCount(), 4);
    EXPECT_EQ(PlaylistGetItem(0)->FileName, plain);
    const std::optional<TKCueRange> first = ParseCueTrackFileName(PlaylistGetItem(1)->FileName);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->File, album);
    EXPECT_EQ(first->Track, 1);
    EXPECT_EQ(PlaylistGetItem(2)->FileName, CueTrackFileName({album, 2, kStarts[1], -1}));
    EXPECT_EQ(PlaylistGetItem(3)->FileName, plain);

    ASSERT_TRUE(system->AddFileToPlaylist(album));
    Playlist->Delete(PlaylistCount() - 1);
    readEntries();
    EXPECT_EQ(PlaylistCount(), 4);
    EXPECT_EQ(PlaylistGetItem(3)->FileName, plain);
}

// An added folder's cue sheets stand for the audio files they name: the
// sheet's tracks are added, not the file again as a whole; a file no
// readable sheet names is added as ever.
TEST_F(CueTrackTest, AFoldersSheetStandsForTheFileItNames)
{
    const auto folder = media::mediaDir() / "cue-folder";
    std::filesystem::create_directories(folder / "disc");
    for (const char* name : {"album.flac", "other.flac", "disc/side.flac", "unnamed.flac"})
        std::filesystem::copy_file(flac, folder / name, std::filesystem::copy_options::overwrite_existing);
    const auto write = [&](const char* name, const std::string& text) { std::ofstream(folder / name) << text; };
    write("album.cue", "FILE \"album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                       "TRACK 02 AUDIO\nINDEX 01 00:01:07\nFILE \"disc\\side.flac\" WAVE\n"
                       "TRACK 03 AUDIO\nINDEX 01 00:00:00\n");
    write("broken.cue", "REM nothing but remarks\n");
    Playlist->Clear();
    system->AddFilesToPlaylist({Utf8ToUtf16(folder.string())}, false);
    readEntries();
    std::vector<std::u16string> names;
    for (int i = 0; i < PlaylistCount(); ++i)
        names.push_back(MediaFileOfEntryName(PlaylistGetItem(i)->FileName) +
                        (ParseCueTrackFileName(PlaylistGetItem(i)->FileName) ? u" (track)" : u""));
    std::sort(names.begin(), names.end());
    const auto name = [&](const char* file, const char16_t* kind) {
        return Utf8ToUtf16((folder / file).string()) + kind;
    };
    EXPECT_EQ(names, (std::vector<std::u16string>{name("album.flac", u" (track)"), name("album.flac", u" (track)"),
                                                  name("disc/side.flac", u" (track)"), name("other.flac", u""),
                                                  name("unnamed.flac", u"")}));
}

// A cue track takes its sheet's tags: its own title and performer, the
// sheet's title as album, date and genre, and plays at the sheet's gains as
// a file plays at its tags' (track gain -6.02 dB: half the level).
TEST_F(CueTrackTest, ATrackTakesItsSheetsTagsAndGains)
{
    Config->PlayMode.Enabled = false;
    Config->Fader.Enabled = false;
    Config->ReplayGain.Mode = 1;
    const auto folder = media::mediaDir() / "cue-tags";
    std::filesystem::create_directories(folder);
    const auto file = folder / "album.flac";
    std::filesystem::copy_file(flac, file, std::filesystem::copy_options::overwrite_existing);
    std::ofstream(folder / "album.cue") << "REM GENRE \"Art Rock\"\nREM DATE 1994\nPERFORMER \"Band\"\n"
                                           "TITLE \"Album\"\nREM REPLAYGAIN_ALBUM_GAIN -3.00 dB\n"
                                           "FILE \"album.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                           "TRACK 02 AUDIO\nTITLE \"Second\"\nPERFORMER \"Singer\"\n"
                                           "REM REPLAYGAIN_TRACK_GAIN -6.02 dB\nINDEX 01 00:01:07\n";
    Playlist->Clear();
    PlaylistAdd(u"Singer - Second", CueTrackFileName({Utf8ToUtf16(file.string()), 2, kStarts[1], kStarts[2]}),
                "00:00:01", false, "02");
    play(0);
    const std::vector<float> out = advance(200);
    for (int i = 0; i < kRate / 10; ++i)
        ASSERT_NEAR(out[2 * static_cast<size_t>(i)], 0.5 * sine(static_cast<int>(kStarts[1] * kFrame) + i), 2.0 / 32768)
            << "frame " << i;
    const TKMedium& medium = system->Medium();
    EXPECT_EQ(medium.Tags.Title, u"Second");
    EXPECT_EQ(medium.Tags.Artist, u"Singer");
    EXPECT_EQ(medium.Tags.Album, u"Album");
    EXPECT_EQ(medium.Tags.AlbumArtist, u"Band");
    EXPECT_EQ(medium.Tags.Track, 2);
    EXPECT_EQ(medium.Date, u"1994");
    EXPECT_EQ(medium.Genre, u"Art Rock");
    EXPECT_EQ(medium.Tags.Gain.AlbumGain, -3.0);
    EXPECT_NEAR(static_cast<double>(medium.LengthMs), (kStarts[2] - kStarts[1]) * 1000.0 / kCueFramesPerSecond, 1);
    system->Stop(true);
}

// Each track plays at its own gain from its first frame: on the stream that
// runs on into it within one file (with cross-fade on too), and on the one
// that joins it from the next file, with nothing but the gain's own step.
TEST_F(CueTrackTest, EachTrackPlaysAtItsOwnGainFromItsFirstFrame)
{
    Config->ReplayGain.Mode = 1;
    const auto folder = media::mediaDir() / "cue-gains";
    std::filesystem::create_directories(folder);
    const auto wav = media::mediaDir() / "cue-sine.wav";
    for (const char* name : {"one.wav", "two.wav"})
        std::filesystem::copy_file(wav, folder / name, std::filesystem::copy_options::overwrite_existing);
    std::ofstream(folder / "gains.cue") << "FILE \"one.wav\" WAVE\nTRACK 01 AUDIO\n"
                                           "REM REPLAYGAIN_TRACK_GAIN -6.02 dB\nINDEX 01 00:00:00\n"
                                           "TRACK 02 AUDIO\nREM REPLAYGAIN_TRACK_GAIN +0.00 dB\nINDEX 01 00:01:07\n"
                                           "TRACK 03 AUDIO\nREM REPLAYGAIN_TRACK_GAIN -3.01 dB\nINDEX 01 00:02:11\n"
                                           "FILE \"two.wav\" WAVE\nTRACK 04 AUDIO\n"
                                           "REM REPLAYGAIN_TRACK_GAIN -12.04 dB\nINDEX 01 00:00:00\n";
    Playlist->Clear();
    for (const auto& [file, track, start, end] :
         {std::tuple{"one.wav", 1, kStarts[0], kStarts[1]}, std::tuple{"one.wav", 2, kStarts[1], kStarts[2]},
          std::tuple{"one.wav", 3, kStarts[2], int64_t{-1}}, std::tuple{"two.wav", 4, int64_t{0}, int64_t{-1}}})
        PlaylistAdd(u"Track", CueTrackFileName({Utf8ToUtf16((folder / file).string()), track, start, end}), "", false,
                    "0" + std::to_string(track));
    const int second = static_cast<int>(kStarts[1] * kFrame), third = static_cast<int>(kStarts[2] * kFrame),
              fourth = 3 * kRate;
    // What frame i should sound like: the sine of its track at its gain.
    const auto wanted = [&](int i) {
        return i < second   ? 0.49997 * sine(i)
               : i < third  ? sine(i)
               : i < fourth ? 0.70719 * sine(i)
                            : 0.25003 * sine(i - fourth);
    };
    for (const bool fade : {false, true}) {
        Config->Fader.Enabled = fade;
        Config->Fader.Count = 500;
        play(0);
        const std::vector<float> out = advance(fade ? 2500 : 3500);
        // With cross-fade on the next file's track comes in by a fade.
        for (int i = second - kRate / 2; i < (fade ? fourth - kRate / 2 : fourth + kRate / 2); ++i)
            ASSERT_NEAR(out[2 * static_cast<size_t>(i)], wanted(i), 2.0 / 32768) << "fade " << fade << " frame " << i;
        system->Stop(true);
    }
}

// A sheet is read once while its file keeps its size and modification time:
// a start of one of its tracks takes what was read; a sheet that changed
// either is read again.
TEST_F(CueTrackTest, ASheetIsReadAgainOnlyOnceItChanged)
{
    Config->PlayMode.Enabled = false;
    const auto folder = media::mediaDir() / "cue-reread";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(flac, folder / "album.flac", std::filesystem::copy_options::overwrite_existing);
    const auto sheet = folder / "album.cue";
    const auto write = [&](const char* title) {
        std::ofstream(sheet) << "FILE \"album.flac\" WAVE\nTRACK 01 AUDIO\nTITLE \"" << title
                             << "\"\nINDEX 01 00:00:00\n";
    };
    write("Aaaa");
    Playlist->Clear();
    PlaylistAdd(u"Track", CueTrackFileName({Utf8ToUtf16((folder / "album.flac").string()), 1, 0, -1}), "", false, "01");
    const auto titleAtStart = [&] {
        play(0);
        const std::u16string title = system->Medium().Tags.Title;
        system->Stop(true);
        return title;
    };
    EXPECT_EQ(titleAtStart(), u"Aaaa");
    const auto modified = std::filesystem::last_write_time(sheet);
    const struct {
        const char* title;
        std::filesystem::file_time_type modified;
        const char16_t* read;
    } cases[] = {
        {"Bbbb", modified, u"Aaaa"}, // the same size and time: not read again
        {"Cccc", modified + std::chrono::seconds(1), u"Cccc"},
        {"Longer", modified + std::chrono::seconds(1), u"Longer"},
    };
    for (const auto& c : cases) {
        write(c.title);
        std::filesystem::last_write_time(sheet, c.modified);
        EXPECT_EQ(titleAtStart(), c.read) << c.title;
    }
}

} // namespace
