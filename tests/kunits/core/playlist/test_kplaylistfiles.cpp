/*
 * Tests for reading and writing playlist files (the binary KPL format in two versions, PLS and
 * M3U) and for loading them into the global Playlist. The fixture records each reported media
 * problem and each play request through hooks, and restores both hook sets afterwards. KPL2
 * headers are built by hand so that a single field can be made wrong. The tests check exact byte
 * round trips, refusal that leaves the list untouched, change notifications, prefixes and random
 * noise, names in Windows-1252, PLS numbering and M3U durations.
 */
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/playlist/kplaylistfiles.h"
#include "core/playlist/kplaylistprocs.h"
#include "core/settings/kconfig.h"
#include "core/system/kerrors.h"
#include "core/system/kglobals.h"
#include "core/text/kstrings.h"
#include "temphome.h"

namespace kolvarin {
namespace {

// Fixtures live in the test data folder under "playlists/".
std::string fixture(const char* name) { return ktest::TestData(std::string("playlists/") + name).string(); }

// Writes v little-endian, low byte first: 24 becomes 0x18, 0, 0, 0.
void putU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i) & 0xFF);
}

// A KPL2 header with the given size field, count and token.
std::string header(uint32_t size, uint32_t count, const char* token = "4A7C2E91")
{
    // Magic, size, a zero word, count and an eight-character token make 24 bytes, the size the
    // good headers carry and the offset where records start in good.substr(24).
    std::string out = "KPL2";
    putU32(out, size);
    putU32(out, 0);
    putU32(out, count);
    return out + token;
}

struct Problem {
    TKErrorCode code;
    std::u16string file;
};

class PlaylistFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Playlist = &list;
        PlaylistClear();
        savedHooks = PlaylistHooks();
        savedServices = TKPlaylist::Hooks();
        // Each reported problem is kept with its code and file, so a test can check that exactly
        // one was raised.
        PlaylistHooks().ShowMediaProblem = [this](TKErrorCode code, const std::u16string& f) {
            problems.push_back({code, f});
        };
        // Counts play requests, so tests can tell which loads asked to start playing.
        PlaylistHooks().StartPlay = [this] { ++starts; };
    }
    void TearDown() override
    {
        PlaylistHooks() = savedHooks;
        TKPlaylist::Hooks() = savedServices;
        Playlist = nullptr;
        // Tests set SysPlayed; both globals go back to false for the next test.
        SysPlayed = SysPaused = false;
    }
    void addOld(int n)
    {
        // Entries captioned "old" show whether a load kept or cleared the list.
        for (int i = 0; i < n; ++i)
            PlaylistAdd(u"old", u"/old.mp3", "00:00:01", false, "01");
    }
    std::vector<std::u16string> captions() const
    {
        std::vector<std::u16string> out;
        for (int i = 0; i < PlaylistCount(); ++i)
            out.push_back(PlaylistGetItem(i)->Caption);
        return out;
    }

    ktest::TempDir dir;
    TKPlaylist list;
    TKPlaylistHooks savedHooks;
    TKPlaylist::Services savedServices;
    std::vector<Problem> problems;
    int starts = 0;
};

TEST_F(PlaylistFilesTest, KplFixturesOfBothVersions)
{
    addOld(1);
    // The second flag is false, so the fixture's three entries follow the old one, and the file's
    // first entry lands at index 1.
    ASSERT_TRUE(LoadPlaylistFile(fixture("good.kpl"), false, false));
    ASSERT_EQ(PlaylistCount(), 4);
    const TKPlaylistEntry* e = PlaylistGetItem(1);
    EXPECT_EQ(e->Caption, u"Caf\u00e9 \u266b");
    EXPECT_EQ(e->FileName, u"/music/caf\u00e9.mp3");
    EXPECT_EQ(e->Time, "00:03:25");
    EXPECT_EQ(e->Track, "07");
    EXPECT_FALSE(e->Selected);
    EXPECT_EQ(PlaylistGetItem(2)->Caption, u"");
    // A one-digit track keeps its length and gets no padding.
    EXPECT_EQ(PlaylistGetItem(3)->Track, "1");
    EXPECT_EQ(starts, 0);

    // Both flags are set: the list is cleared and play is requested once.
    ASSERT_TRUE(LoadPlaylistFile(fixture("old.kpl"), true, true));
    EXPECT_EQ(captions(), (std::vector<std::u16string>{u"One", u"Two"}));
    EXPECT_EQ(PlaylistGetItem(0)->FileName, u"C:\\m\\1.mp3");
    EXPECT_EQ(starts, 1);
    // With something already playing, the load does not request play again.
    SysPlayed = true;
    ASSERT_TRUE(LoadPlaylistFile(fixture("empty-old.kpl"), true, true));
    EXPECT_EQ(PlaylistCount(), 0);
    EXPECT_EQ(starts, 1) << "something plays already";
    EXPECT_TRUE(problems.empty());
}

// The time and track fields are padded to their size: only the length
// counts, whatever the padding holds.
TEST_F(PlaylistFilesTest, KplFieldPaddingIsNotText)
{
    std::string bytes = ktest::readFile(fixture("good.kpl"));
    // Finds the bytes that follow "live" in UTF-16LE, where the radio entry's time and track
    // fields begin.
    const size_t radioTime = bytes.find(std::string("l\0i\0v\0e\0", 8)) + 8;
    ASSERT_EQ(bytes.substr(radioTime, 12), std::string(12, '\0')) << "an empty time and track";
    // Fills the time and track padding with text while their length bytes stay zero; the parse
    // below still reads both as empty.
    bytes.replace(radioTime + 1, 8, "12:34:56");
    bytes.replace(radioTime + 10, 2, "99");
    // Puts a digit in the padding after the last entry's track "1", which still reads as one
    // character.
    bytes.back() = '7'; // after the last entry's one-digit track
    TKPlaylistEntries entries;
    ASSERT_TRUE(ParseKplFile(bytes, entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1]->Time, "");
    EXPECT_EQ(entries[1]->Track, "");
    EXPECT_EQ(entries[2]->Time, "01:02:03");
    EXPECT_EQ(entries[2]->Track, "1");

    ASSERT_TRUE(LoadPlaylistFile(dir.write("padded.kpl", bytes).string(), false, true));
    EXPECT_EQ(PlaylistGetItem(1)->Track, "");
    EXPECT_EQ(PlaylistGetItem(2)->Track, "1");
}

// The play system re-checks the entry it prepared whenever the list changes:
// a load tells it once the list holds every entry of the file, and a refused
// file does not tell it at all.
TEST_F(PlaylistFilesTest, ALoadTellsTheListChangedWithEveryEntryIn)
{
    std::vector<int> told;
    // Records the count at each Changed notification, which shows when it fired and how full the
    // list was.
    const TKConnection listening = TKPlaylist::Hooks().Changed.Connect([&] { told.push_back(PlaylistCount()); });
    addOld(2);
    told.clear();

    ASSERT_TRUE(LoadPlaylistFile(fixture("good.kpl"), false, false));
    // One notification with all 5 entries in (2 old and 3 loaded), not one per entry.
    EXPECT_EQ(told, std::vector<int>{5});
    told.clear();
    ASSERT_TRUE(LoadPlaylistFile(fixture("old.kpl"), false, true));
    EXPECT_EQ(told, (std::vector<int>{0, 2})) << "cleared, then filled";
    told.clear();
    ASSERT_TRUE(LoadPlaylistFile(fixture("empty-old.kpl"), false, false));
    // A file with no entries, loaded without clearing, changes nothing and sends no notification.
    EXPECT_TRUE(told.empty()) << "nothing was added";
    const std::string bad = dir.write("bad.kpl", "KPL3").string();
    // A refused file neither notifies nor clears, even with the clear flag.
    EXPECT_FALSE(LoadPlaylistFile(bad, false, true));
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(PlaylistCount(), 2);
}

// The file a save writes is the fixture byte for byte (with its token).
TEST_F(PlaylistFilesTest, KplIsWrittenByteForByte)
{
    ASSERT_TRUE(LoadPlaylistFile(fixture("good.kpl"), false, true));
    // The second argument picks the header token; 3 reproduces the fixture's bytes exactly.
    EXPECT_EQ(BuildKplFile(list, 3), ktest::readFile(fixture("good.kpl")));

    // Seeds rand so the 200 draws repeat, and each must lie from 0 to 8.
    std::srand(1);
    for (int i = 0; i < 200; ++i) {
        const int token = ChooseKplToken();
        EXPECT_TRUE(token >= 0 && token <= 8);
    }
    const std::string path = (dir.path() / "default.kpl").string();
    PlaylistGetItem(0)->Selected = true;
    SavePlaylistFile(path);
    const std::string saved = ktest::readFile(path);
    // A save chooses its own token, so only the bytes from offset 24 on are compared.
    EXPECT_EQ(saved.substr(24), ktest::readFile(fixture("good.kpl")).substr(24));
    TKPlaylist other;
    Playlist = &other;
    ASSERT_TRUE(LoadPlaylistFile(path, false, false));
    EXPECT_EQ(BuildKplFile(other, 3), BuildKplFile(list, 3));
    // Selection is not stored, so it does not survive a save and a load.
    EXPECT_FALSE(other.GetItem(0)->Selected) << "flags are not stored";
}

TEST_F(PlaylistFilesTest, BadKplFilesAreRefusedAndTheListKept)
{
    const std::string good = ktest::readFile(fixture("good.kpl"));
    std::string longTime = good;
    // Sets the length byte before the time to 9, one more than the 8-byte field holds.
    longTime[good.find("00:03:25") - 1] = 9;
    std::string hugeString = good;
    // Overwrites the four bytes at offset 24, where the first record starts, so that record reads
    // past the end of the data.
    hugeString[24] = '\xff', hugeString[25] = '\xff', hugeString[26] = '\xff', hugeString[27] = '\x7f';
    struct Case {
        const char* name;
        std::string bytes;
        TKplStatus status;
    } cases[] = {
        {"empty", "", TKplStatus::BadMagic},
        {"other magic", "KPL3" + good.substr(4), TKplStatus::BadMagic},
        {"header size", header(25, 3) + good.substr(24), TKplStatus::BadHeader},
        {"token", header(24, 3, "4a7c2e91") + good.substr(24), TKplStatus::BadHeader},
        {"100 million", header(24, 100'000'000), TKplStatus::BadCount},
        {"negative", header(24, 0x80000000u), TKplStatus::BadCount},
        {"more than the bytes hold", header(24, 9) + good.substr(24), TKplStatus::BadCount},
        {"one record missing", header(24, 4) + good.substr(24), TKplStatus::Truncated},
        {"old negative", std::string("KPLW\xff\xff\xff\xff", 8), TKplStatus::BadCount},
        {"old short", "KPLW\x01", TKplStatus::Truncated},
        {"time length 9", longTime, TKplStatus::BadLength},
        {"string past the end", hugeString, TKplStatus::Truncated},
        {"cut in the last record", good.substr(0, good.size() - 1), TKplStatus::Truncated},
    };
    const std::string path = (dir.path() / "bad.kpl").string();
    for (const auto& c : cases) {
        TKPlaylistEntries entries;
        // The parser must leave entries empty on every failure, not return a partial list.
        EXPECT_EQ(ParseKplFile(c.bytes, entries).Status, c.status) << c.name;
        EXPECT_TRUE(entries.empty());
        PlaylistClear();
        addOld(2);
        problems.clear();
        dir.write("bad.kpl", c.bytes);
        // The play and clear flags are set, yet the refusal comes before either takes effect.
        EXPECT_FALSE(LoadPlaylistFile(path, true, true)) << c.name;
        EXPECT_EQ(PlaylistCount(), 2) << "even with the clear flag: " << c.name;
        // Exactly one PlaylistNotSupported problem naming the path, whatever the fault.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].code, TKErrorCode::PlaylistNotSupported);
        EXPECT_EQ(problems[0].file, Utf8ToUtf16(path));
    }
    EXPECT_EQ(starts, 0);
    TKPlaylistEntries entries;
    // A failure reports the offset of the record at fault, here the first record at 24.
    EXPECT_EQ(ParseKplFile(hugeString, entries).Offset, 24) << "the offset names the record";
}

// A list far larger than the reader's buffer, with a string larger than the
// buffer too, loads through the file as its bytes parse; cut anywhere, it is
// refused whole.
TEST_F(PlaylistFilesTest, LargeKplLoadsAsItsBytesParse)
{
    TKPlaylist source;
    std::mt19937 random(3);
    for (int i = 0; i < 3000; ++i) {
        // Captions up to 119 characters from a seeded generator, so the file is the same on every
        // run.
        const std::u16string caption(random() % 120, static_cast<char16_t>(u'a' + i % 26));
        source.Add(caption, u"/music/" + caption + u".mp3", false, std::to_string(i % 100), "00:01:02");
    }
    // A 300,000-character caption, far longer than one read of the file.
    source.Add(std::u16string(300'000, u'\u00e9'), u"/long.mp3", false, "1", "00:00:01");
    source.Add(u"last", u"/last.mp3", false, "2", "00:00:02");
    const std::string bytes = BuildKplFile(source, 0);
    ASSERT_GT(bytes.size(), 1'000'000u);
    const std::string path = dir.write("large.kpl", bytes).string();

    ASSERT_TRUE(LoadPlaylistFile(path, false, true));
    // The reload rebuilds to the same bytes, so no entry was dropped or split.
    EXPECT_EQ(BuildKplFile(list, 0), bytes);

    // Cuts fall inside the first record, on either side of 131,072 bytes, in the middle and one
    // byte short of the end.
    for (const size_t cut : {size_t{30}, size_t{131'072}, size_t{131'073}, bytes.size() / 2, bytes.size() - 1}) {
        PlaylistClear();
        addOld(2);
        dir.write("large.kpl", bytes.substr(0, cut));
        EXPECT_FALSE(LoadPlaylistFile(path, false, true)) << cut;
        EXPECT_EQ(PlaylistCount(), 2) << cut;
    }
}

// Every prefix and many random mutations of a good file: refused or read,
// never more entries than the bytes can describe.
TEST_F(PlaylistFilesTest, KplSurvivesTruncationAndNoise)
{
    const std::string good = ktest::readFile(fixture("good.kpl"));
    TKPlaylistEntries entries;
    // Every proper prefix of the good file is refused.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(ParseKplFile(std::string_view(good).substr(0, n), entries)) << n;
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = good;
        for (int k = 0; k < 3; ++k)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        if (ParseKplFile(bytes, entries)) {
            // An accepted parse may yield at most one entry per 20 bytes of input.
            EXPECT_LE(entries.size() * 20, bytes.size());
        }
    }
}

TEST_F(PlaylistFilesTest, PlsFixture)
{
    addOld(1);
    // Replaces the old entry with the fixture's three, without play.
    ASSERT_TRUE(LoadPlsFile(fixture("good.pls"), false, true));
    ASSERT_EQ(PlaylistCount(), 3);
    // An entry without a title takes its file's name as its caption.
    EXPECT_EQ(captions(), (std::vector<std::u16string>{u"First", u"two.ogg", u"Radio \u00e9t\u00e9"}));
    // Entries follow their numbers, so File1 comes before File10.
    EXPECT_EQ(PlaylistGetItem(0)->FileName, u"C:\\Music\\one.mp3") << "File1 comes before File10";
    EXPECT_EQ(PlaylistGetItem(2)->FileName, u"http://radio.example:8000/");
    // PLS gives no time or track, so the defaults fill them.
    EXPECT_EQ(PlaylistGetItem(1)->Time, "00:00:00");
    EXPECT_EQ(PlaylistGetItem(1)->Track, "00");
}

class RecordingDialog : public TErrorDialog {
public:
    // Keeps the text of each dialog shown, so a test can count refusals.
    void Show(const std::u16string&, const std::u16string& text, Icon) override { texts.push_back(text); }
    std::vector<std::u16string> texts;
};

TEST_F(PlaylistFilesTest, PlsRules)
{
    RecordingDialog dialog;
    SetErrorDialog(&dialog);
    struct Case {
        const char* text;
        bool refused;
        std::vector<std::u16string> captions; // after loading with the clear flag over one entry
    } cases[] = {
        {"NumberOfEntries=1\nFile1=/a.mp3", true, {u"old"}},
        {"[playlist]\nnumberofentries=1\nFile1=/a.mp3", true, {u"old"}},
        {"[playlist]\nNumberOfEntries=1x\nFile1=/a.mp3", true, {u"old"}},
        {"[playlist]\nNumberOfEntries=\nFile1=/a.mp3", true, {u"old"}},
        {"[playlist]\nFile1=/a.mp3\nFile2=/b.mp3\nNumberOfEntries=10", false, {u"a.mp3", u"b.mp3"}},
        {"[playlist]\nNumberOfEntries=99999999999999999999999\nFile3=/c.mp3\nFile1=/a.mp3",
         false,
         {u"a.mp3", u"c.mp3"}},
        {"[playlist]\nNumberOfEntries=99999999999999999999999\n", false, {}},
        {"[playlist]\nNumberOfEntries=1\nFile1=/a.mp3\nFile2=/b.mp3", false, {u"a.mp3"}},
        {"[playlist]\nNumberOfEntries=0\nFile1=/a.mp3", false, {u"old"}},
        {"x[PLAYLIST]x\nNumberOfEntries=2\nfile2=/b.mp3\nTITLE2=Bee", false, {u"Bee"}},
        {"[playlist]\r\nNumberOfEntries=3\r\nFile12=/x.mp3\r\n", false, {u"x.mp3"}},
        {"[playlist]\nNumberOfEntries=2\nFile1\nFile2=a=b", false, {u"File1", u"a=b"}},
        {"[playlist]\nNumberOfEntries=2\nFile1=/music/profile2/a.mp3\nFile2=/music/b.mp3\nTitle1=Subtitle2",
         false,
         {u"Subtitle2", u"b.mp3"}},
    };
    for (const auto& c : cases) {
        PlaylistClear();
        addOld(1);
        dialog.texts.clear();
        const std::string path = dir.write("x.pls", c.text).string();
        EXPECT_EQ(LoadPlsFile(path, false, true), !c.refused) << c.text;
        EXPECT_EQ(dialog.texts.size(), c.refused ? 1u : 0u) << c.text;
        EXPECT_EQ(captions(), c.captions) << c.text;
    }
    SetErrorDialog(nullptr);
}

// A list in Windows-1252 in a folder whose own name is not UTF-8: an entry
// that is not there as the code page reads it is found by the list's bytes,
// the folder keeping its name; one that is there, a missing one and an
// address stay as read.
TEST_F(PlaylistFilesTest, AListInWindows1252FindsTheFilesNamedByItsBytes)
{
    // A folder name mixing a Latin-1 byte with UTF-8, so as a whole it is not valid UTF-8.
    const std::string folder = (dir.path() / "Caf\xE9 \xC3\xA9t\xC3\xA9").string();
    dir.write("Caf\xE9 \xC3\xA9t\xC3\xA9/sub/D\xE9j\xE0 vu.mp3", "x"); // Latin-1
    dir.write("Caf\xE9 \xC3\xA9t\xC3\xA9/\xC3\xA9l\xC3\xA8ve.mp3", "x"); // UTF-8
    dir.write("Caf\xE9 \xC3\xA9t\xC3\xA9/\xE9l\xE8ve.mp3", "x"); // both: as read
    // The list uses a backslash separator, a relative and an absolute path to the same file, a
    // missing file and an address.
    const std::string m3u = dir.write("Caf\xE9 \xC3\xA9t\xC3\xA9/old.m3u",
                                      "sub\\D\xE9j\xE0 vu.mp3\n\xE9l\xE8ve.mp3\nmissing \xE9.mp3\n" + folder +
                                          "/sub/D\xE9j\xE0 vu.mp3\nhttp://radio.example/\xE9\n")
                                .string();
    ASSERT_TRUE(LoadM3uFile(m3u, false, true));
    const std::u16string at = FileNameToUtf16(folder);
    // A file found by its bytes keeps them as U+DC00 plus the byte value; the file that exists
    // under the decoded name, the missing one and the address keep the decoded text.
    const std::vector<std::u16string> names = {at + u"/sub/D\xDCE9j\xDCE0 vu.mp3", at + u"/\u00e9l\u00e8ve.mp3",
                                               at + u"/missing \u00e9.mp3", at + u"/sub/D\xDCE9j\xDCE0 vu.mp3",
                                               u"http://radio.example/\u00e9"};
    ASSERT_EQ(PlaylistCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PlaylistGetItem(i)->FileName, names[static_cast<size_t>(i)]) << i;
    // The caption is the decoded text even when the file name keeps raw bytes.
    EXPECT_EQ(PlaylistGetItem(0)->Caption, u"D\u00e9j\u00e0 vu") << "captions are the list's text";

    const std::string pls =
        dir.write("old.pls", "[playlist]\nNumberOfEntries=1\nFile1=" + folder + "/sub/D\xE9j\xE0 vu.mp3\n").string();
    // A PLS with an absolute path finds the same file by its bytes.
    ASSERT_TRUE(LoadPlsFile(pls, false, true));
    ASSERT_EQ(PlaylistCount(), 1);
    EXPECT_EQ(PlaylistGetItem(0)->FileName, names[0]);
}

TEST_F(PlaylistFilesTest, M3uFixture)
{
    const std::string path = fixture("good.m3u");
    // Relative entries resolve against the fixture's folder.
    const std::u16string folder = Utf8ToUtf16(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(LoadM3uFile(path, false, false));
    ASSERT_EQ(PlaylistCount(), 5);
    struct Want {
        std::u16string caption, file;
        std::string time;
    } want[] = {
        {u"Artist - Song", folder + u"/sub/song.mp3", "00:03:25"},
        {u"Radio", u"http://radio.example/stream", "00:00:00"},
        {u"file", u"/abs/file.ogg", "00:00:00"},
        {u"Long", u"C:\\Music\\x.mp3", "25:01:01"},
        {u"\u00e9t\u00e9", folder + u"/musique/\u00e9t\u00e9.flac", "00:00:00"},
    };
    for (size_t i = 0; i < 5; ++i) {
        const TKPlaylistEntry* e = PlaylistGetItem(static_cast<int>(i));
        EXPECT_EQ(e->Caption, want[i].caption) << i;
        EXPECT_EQ(e->FileName, want[i].file) << i;
        EXPECT_EQ(e->Time, want[i].time) << i;
        // M3U has no track field, so every entry gets "00".
        EXPECT_EQ(e->Track, "00");
    }
}

TEST_F(PlaylistFilesTest, M3uDurations)
{
    struct Case {
        const char16_t* extinf;
        const char* time;
        const char16_t* caption;
    } cases[] = {
        {u"#EXTINF:59,a", "00:00:59", u"a"},
        {u"#extinf:3600,b", "01:00:00", u"b"},
        {u"#EXTINF:86400,c", "24:00:00", u"c"},
        {u"#EXTINF:359999,d", "99:59:59", u"d"},
        {u"#EXTINF:99999999999999999999999999,e", "99:59:59", u"e"},
        {u"#EXTINF:1.5,f", "00:00:00", u"f"},
        {u"#EXTINF:30", "00:00:00", u"name"},
        {u"#EXTINF,t:5", "00:00:00", u"t:5"},
    };
    for (const auto& c : cases) {
        TKPlaylistEntries entries;
        // "/f" is the folder that relative names resolve against.
        ParseM3uText(std::u16string(c.extinf) + u"\nname.mp3", u"/f", entries);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]->Time, c.time) << Utf16ToUtf8(c.extinf);
        EXPECT_EQ(entries[0]->Caption, c.caption) << Utf16ToUtf8(c.extinf);
    }
}

} // namespace
} // namespace kolvarin
