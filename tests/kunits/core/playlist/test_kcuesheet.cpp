// Cue sheets: what a sheet's text gives, what a sheet on the disk adds to
// the playlist, and what a bad one says and keeps.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/playlist/kcuesheet.h"
#include "core/playlist/kplaylistfiles.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "temphome.h"

namespace kolvarin {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMinute = 60 * kCueFramesPerSecond;

// A sheet as real rippers write them: the album's performer and date,
// a pre-gap, a second FILE whose first track's pre-gap lies in the first
// file, a data track, quoted and unquoted names, commands in any case, blanks
// left at the ends of lines.
constexpr char16_t kAlbum[] = uR"(REM GENRE "Progressive Rock"
)"
                              u"REM DATE 1973 \n"
                              uR"(REM REPLAYGAIN_ALBUM_GAIN -7.89 dB
REM REPLAYGAIN_ALBUM_PEAK 0.988
PERFORMER "The Band"
TITLE "The Album"
FILE "one.flac" WAVE
  TRACK 01 AUDIO
    TITLE "Opening"
    REM REPLAYGAIN_TRACK_GAIN -6.50 dB
    REM REPLAYGAIN_TRACK_PEAK 0.977
    REM COMMENT "ripped twice"
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    TITLE "Second"
    PERFORMER "Guest"
    INDEX 00 03:58:00
    INDEX 01 04:00:37
  track 03 audio
    title "Third"
    INDEX 00 09:59:00
)"
                              u"file two parts.wav WAVE \t\n"
                              uR"(    index 01 00:00:00
  TRACK 04 MODE1/2352
    INDEX 01 05:00:00
)";

TEST(CueSheet, ReadsTracksRangesAndTheAlbumsFields)
{
    const TKCueSheet sheet = ParseCueSheet(kAlbum);
    EXPECT_TRUE(sheet.Problems.empty()) << Utf16ToUtf8(sheet.Problems.front());
    EXPECT_EQ(sheet.Genre, u"Progressive Rock");
    EXPECT_EQ(sheet.Date, u"1973");
    EXPECT_EQ(sheet.AlbumGain, u"-7.89 dB");
    EXPECT_EQ(sheet.AlbumPeak, u"0.988");
    ASSERT_EQ(sheet.Tracks.size(), 3u);
    const struct {
        int number;
        const char16_t *file, *title, *performer;
        int64_t start, end;
    } want[] = {
        // The pre-gap of track 2 plays as the end of track 1.
        {1, u"one.flac", u"Opening", u"The Band", 0, 4 * kMinute + 37},
        // Track 3 starts in the next file: track 2 plays its file to the end.
        {2, u"one.flac", u"Second", u"Guest", 4 * kMinute + 37, -1},
        {3, u"two parts.wav", u"Third", u"The Band", 0, -1},
    };
    for (size_t i = 0; i < 3; ++i) {
        const TKCueTrack& t = sheet.Tracks[i];
        EXPECT_EQ(t.Number, want[i].number);
        EXPECT_EQ(t.File, want[i].file) << i;
        EXPECT_EQ(t.Title, want[i].title) << i;
        EXPECT_EQ(t.Performer, want[i].performer) << i;
        EXPECT_EQ(t.Start, want[i].start) << i;
        EXPECT_EQ(t.End, want[i].end) << i;
    }
    EXPECT_EQ(sheet.Tracks[0].TrackGain, u"-6.50 dB");
    EXPECT_EQ(sheet.Tracks[0].TrackPeak, u"0.977");
    // The last two tracks in one file: the first ends where the last starts.
    const TKCueSheet two = ParseCueSheet(u"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                         u"TRACK 02 AUDIO\nINDEX 01 01:00:00\n");
    ASSERT_EQ(two.Tracks.size(), 2u);
    EXPECT_EQ(two.Tracks[0].End, kMinute);
}

// Each fault passes over what it spoils, says where, and keeps the rest.
TEST(CueSheet, BadSheetsKeepTheTracksThatMakeSense)
{
    const std::u16string longLine = u"TITLE \"" + std::u16string(3 * 1024 * 1024, u'x') + u"\"\n";
    // Nothing of a line too long is read, not even a command before its blanks.
    const std::u16string longIndex = u"INDEX 01 00:00:00" + std::u16string(kMostCueLine, u' ') + u"\n";
    std::u16string hundred = u"FILE \"a.wav\" WAVE\n";
    // Numbers repeat; the hundredth track is one too many all the same.
    for (int i = 1; i <= 100; ++i)
        hundred += Utf8ToUtf16("TRACK " + std::to_string((i - 1) % 99 + 1) + " AUDIO\nINDEX 01 " + std::to_string(i) +
                               ":00:00\n");
    const struct {
        const char* name;
        std::u16string text;
        std::vector<int> kept;
        const char16_t* problem; // in the first problem
    } cases[] = {
        {"no FILE",
         u"TRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE a.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n",
         {2},
         u"line 1: track 1 has no FILE before it"},
        {"backwards",
         u"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 02:00:00\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n"
         u"TRACK 03 AUDIO\nINDEX 01 03:00:00\n",
         {1, 3},
         u"line 4: track 2 starts before the track before it"},
        {"equal start",
         u"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 02:00:00\nTRACK 02 AUDIO\nINDEX 01 02:00:00\n",
         {1},
         u"track 2 starts before"},
        {"no tracks", u"REM just a comment\nFILE a.wav WAVE\n", {}, u"it holds no track to play"},
        {"track 0 and 100",
         u"FILE a.wav WAVE\nTRACK 00 AUDIO\nINDEX 01 00:00:00\nTRACK 100 AUDIO\n"
         u"INDEX 01 01:00:00\nTRACK 5 AUDIO\nINDEX 01 02:00:00\n",
         {5},
         u"line 2: has no track number from 1 to 99"},
        {"bad times",
         u"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:60:00\nTRACK 02 AUDIO\nINDEX 01 00:01:75\n"
         u"TRACK 03 AUDIO\nINDEX 01 1:02:03\n",
         {3},
         u"line 3: has no time"},
        {"no INDEX 01", u"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n", {}, u"track 1 has no INDEX 01"},
        {"megabyte line",
         u"FILE a.wav WAVE\n" + longLine + u"TRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         {1},
         u"line 2: is too long"},
        {"over 99 tracks", hundred, {}, u"line 200: track 1 is one more than 99"},
        {"INDEX line too long", u"FILE a.wav WAVE\nTRACK 01 AUDIO\n" + longIndex, {}, u"line 3: is too long"},
    };
    for (const auto& c : cases) {
        const TKCueSheet sheet = ParseCueSheet(c.text);
        std::vector<int> kept;
        for (const TKCueTrack& t : sheet.Tracks)
            kept.push_back(t.Number);
        if (std::string(c.name) == "over 99 tracks")
            EXPECT_EQ(kept.size(), 99u) << c.name;
        else
            EXPECT_EQ(kept, c.kept) << c.name;
        ASSERT_FALSE(sheet.Problems.empty()) << c.name;
        EXPECT_NE(sheet.Problems.front().find(c.problem), std::u16string::npos)
            << c.name << ": " << Utf16ToUtf8(sheet.Problems.front());
    }
}

// A hostile sheet of bad lines costs a hundred problems, the rest counted.
TEST(CueSheet, ProblemsAreBounded)
{
    std::u16string text;
    for (int i = 0; i < 1000; ++i)
        text += u"TRACK 0 AUDIO\r\n";
    const TKCueSheet sheet = ParseCueSheet(text);
    ASSERT_EQ(sheet.Problems.size(), kMostCueProblems + 2);
    EXPECT_EQ(sheet.Problems[kMostCueProblems - 1], u"line 100: has no track number from 1 to 99");
    EXPECT_EQ(sheet.Problems[kMostCueProblems], u"900 more problems");
    EXPECT_EQ(sheet.Problems.back(), u"it holds no track to play");
}

TEST(CueSheet, TheEntryNameCarriesTheRange)
{
    const TKCueRange ranges[] = {{u"/m/a.flac", 3, 11250, 22500}, {u"/m/b#cue01=2-3.wav", 12, 0, -1}};
    for (const TKCueRange& r : ranges) {
        const std::u16string name = CueTrackFileName(r);
        const auto back = ParseCueTrackFileName(name);
        ASSERT_TRUE(back) << Utf16ToUtf8(name);
        EXPECT_EQ(back->File, r.File);
        EXPECT_EQ(back->Track, r.Track);
        EXPECT_EQ(back->Start, r.Start);
        EXPECT_EQ(back->End, r.End);
        EXPECT_EQ(MediaFileOfEntryName(name), r.File);
    }
    EXPECT_EQ(CueTrackFileName(ranges[0]), u"/m/a.flac#cue03=11250-22500");
    for (const char16_t* other : {u"/m/a.flac", u"#cue01=0-5", u"/m/a.flac#cue1=0-5", u"/m/a.flac#cue01=5-5",
                                  u"/m/a.flac#cue00=0-5", u"/m/a.flac#cue01=0-5x", u"/m/a.flac#cue01=x-"})
        EXPECT_FALSE(ParseCueTrackFileName(other)) << Utf16ToUtf8(other);
}

class CueFileTest : public ktest::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        Playlist = &list;
        saved = PlaylistHooks();
        statusListening = PlaylistHooks().ShowStatus.Connect([this](const std::u16string& text) { status = text; });
        // Every audio file lasts ten minutes.
        PlaylistHooks().MediaLengthMs = [](const std::u16string&) { return int64_t{600000}; };
        dir = home() / "music";
        fs::create_directories(dir);
        for (const char* f : {"one.flac", "two parts.wav"})
            std::ofstream(dir / f) << "audio";
    }
    void TearDown() override
    {
        PlaylistHooks() = saved;
        Playlist = nullptr;
        TempHomeTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    std::u16string file(const char* name) { return FileNameToUtf16((dir / name).string()); }

    TKPlaylist list;
    TKPlaylistHooks saved;
    std::u16string status;
    TKConnection statusListening;
    fs::path dir;
};

// A sheet in UTF-8 with a byte-order mark, and the same in Windows-1252:
// one entry per track with its caption, track and time, named by its range.
TEST_F(CueFileTest, ASheetBecomesOneEntryPerTrack)
{
    for (const bool ansi : {false, true}) {
        PlaylistClear();
        std::string text = Utf16ToUtf8(kAlbum);
        const std::string accent = ansi ? "\xE9" : "\xC3\xA9";
        text.replace(text.find("Opening"), 7, "Op" + accent + "ning");
        ASSERT_TRUE(LoadCueFile(write("album.cue", (ansi ? "" : "\xEF\xBB\xBF") + text), false, false));
        ASSERT_EQ(PlaylistCount(), 3);
        const struct {
            const char16_t *caption, *file;
            const char *time, *track;
        } want[] = {
            {u"The Band - Op\u00e9ning", u"one.flac#cue01=0-18037", "00:04:00", "01"},
            {u"Guest - Second", u"one.flac#cue02=18037-", "00:05:59", "02"},
            {u"The Band - Third", u"two parts.wav#cue03=0-", "00:10:00", "03"},
        };
        for (int i = 0; i < 3; ++i) {
            const TKPlaylistEntry& e = *PlaylistGetItem(i);
            EXPECT_EQ(e.Caption, want[i].caption) << i;
            EXPECT_EQ(e.FileName, file("") + want[i].file) << i;
            EXPECT_EQ(e.Time, want[i].time) << i;
            EXPECT_EQ(e.Track, want[i].track) << i;
        }
        EXPECT_TRUE(status.empty());
    }
    // The entries go through the player's own list file and an .m3u as any name.
    TKPlaylistEntries again;
    ASSERT_TRUE(ParseKplFile(BuildKplFile(list, 0), again));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[1]->FileName, PlaylistGetItem(1)->FileName);
    const std::u16string track = PlaylistGetItem(1)->FileName;
    PlaylistClear();
    ASSERT_TRUE(LoadM3uFile(write("list.m3u", "#EXTM3U\n" + Utf16ToUtf8(track) + "\nalbum.cue\n"), false, false));
    ASSERT_EQ(PlaylistCount(), 4);
    EXPECT_EQ(PlaylistGetItem(0)->FileName, track);
    EXPECT_EQ(PlaylistGetItem(3)->Caption, u"The Band - Third");
}

// Faults of the files a sheet names: the status says the first, the tracks
// of the files that are there stay, a sheet with nothing left changes nothing.
TEST_F(CueFileTest, FilesThatCannotPlayAreReported)
{
    fs::create_directories(dir / "folder.flac");
    const struct {
        const char* name;
        std::string text;
        int kept;
        const char16_t* status;
    } cases[] = {
        {"missing",
         "FILE gone.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE one.flac WAVE\nTRACK 02 AUDIO\n"
         "INDEX 01 00:00:00\n",
         1, u"Cue sheet \"bad.cue\": FILE \"gone.flac\" names a file that is not there"},
        {"itself", "FILE bad.cue WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", 0,
         u"Cue sheet \"bad.cue\": FILE \"bad.cue\" names a cue sheet as its audio file"},
        {"folder", "FILE folder.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", 0,
         u"Cue sheet \"bad.cue\": FILE \"folder.flac\" names a folder as its audio file"},
        {"beyond the end",
         "FILE one.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
         "INDEX 01 10:00:00\n",
         1, u"Cue sheet \"bad.cue\": track 2 starts beyond the end of its file"},
    };
    for (const auto& c : cases) {
        PlaylistClear();
        PlaylistAdd(u"kept", u"/kept.mp3", "00:00:01", false, "00");
        status.clear();
        const bool loaded = LoadCueFile(write("bad.cue", c.text), false, true);
        EXPECT_EQ(loaded, c.kept > 0) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(PlaylistCount(), c.kept > 0 ? c.kept : 1) << c.name;
        if (c.kept == 0) {
            EXPECT_EQ(PlaylistGetItem(0)->Caption, u"kept") << c.name;
        }
    }
    // The first track ends where the one beyond the file's end would start:
    // at the file's end, as its time says.
    EXPECT_EQ(PlaylistGetItem(0)->Time, "00:10:00");
    EXPECT_EQ(PlaylistGetItem(0)->FileName, file("one.flac#cue01=0-"));
}

} // namespace
} // namespace kolvarin
