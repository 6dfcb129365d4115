/*
 * Tests the lyrics code in four steps: ParseLrc turns .lrc text into timed lines, size bounds cut
 * down hostile input, plain text and raw bytes become lyrics, and LyricLineAt picks the line sung
 * at a given time. A file fixture checks how ReadLyrics chooses between an .lrc file beside a
 * track and lyrics in its tags. Results are compared as Line values, a time and a text, so one
 * EXPECT_EQ checks a whole result and prints it readably. The fixture copies a tagged reference
 * track into a temporary folder, and each test writes tags with TagLib or writes an .lrc file
 * beside it before reading.
 */
#include <gtest/gtest.h>

// Lyrics: the .lrc text a file beside the track or a tag holds, parsed as
// outside bytes; the line sung at a time; the lyrics a medium file carries.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>

#include "audio_fixtures.h"
#include "core/text/kstrings.h"
#include "playback/klyrics.h"
#include "playback/klyricsfile.h"
#include "temphome.h"

namespace {

using namespace kolvarin;
namespace ka = ktest::audio;

// One expected lyric line; Ms is -1 for a plain line, as the unsynchronised expectations below
// show.
struct Line {
    int64_t Ms;
    std::u16string Text;
};

// Copies only the time and text of each parsed line, so other fields of TKLyricLine never affect a
// comparison.
std::vector<Line> Lines(const TKLyrics& lyrics)
{
    std::vector<Line> out;
    for (const TKLyricLine& l : lyrics.Lines)
        out.push_back({l.TimeMs, l.Text});
    return out;
}

// Needed by EXPECT_EQ on vectors of Line; both the time and the text must match.
bool operator==(const Line& a, const Line& b) { return a.Ms == b.Ms && a.Text == b.Text; }

// gtest finds this overload, so a failure prints each line as "ms:text" with the text in UTF-8
// rather than as raw UTF-16 units.
void PrintTo(const Line& l, std::ostream* os) { *os << l.Ms << ":" << Utf16ToUtf8(l.Text); }

TEST(LrcParser, StampsOffsetsAndJunk)
{
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<Line> lines;
    };
    // Worked values: [01:05:50] is 60000 + 5000 + 500 = 65500 ms, so the third field counts
    // hundredths; an offset of +1500 takes 1000 to 0 (clamped) and 3000 to 1500; an offset of -250
    // takes 1000 to 1250; 12345 minutes is refused while 9999:59.999 gives 9999*60000 + 59999.
    const Case cases[] = {
        {"every stamp form, any line break",
         u"[00:01]one\r\n[00:02.5]two\r[00:03.25]three\n[00:04.125]four\n[01:05:50]five",
         {{1000, u"one"}, {2500, u"two"}, {3250, u"three"}, {4125, u"four"}, {65500, u"five"}}},
        {"several stamps: a line each, in time order",
         u"[00:10.00][00:01.00] chorus \n[00:05.00]verse",
         {{1000, u"chorus"}, {5000, u"verse"}, {10000, u"chorus"}}},
        {"tags and junk are passed over",
         u"[ar:Someone]\n[ti:Song]\nno stamp here\n[00:1.]x\n[0a:00]x\n[00:60]x\n[00:02]ok",
         {{2000, u"ok"}}},
        {"an offset moves every line earlier, even one before it, never below 0",
         u"[00:01.00]a\n[offset:+1500]\n[00:03.00]b",
         {{0, u"a"}, {1500, u"b"}}},
        {"a negative offset later", u"[OFFSET: -250]\n[00:01.00]a", {{1250, u"a"}}},
        {"a broken offset is no offset", u"[offset:+12x]\n[offset:]\n[offset:123456789]\n[00:01.00]a", {{1000, u"a"}}},
        {"word stamps are dropped, other brackets kept",
         u"[00:01.00]<00:01.00>sing <00:01.50>this [x] <b>",
         {{1000, u"sing this [x] <b>"}}},
        {"an empty stamped line is a pause", u"[00:01]a\n[00:02]\n[00:03]b", {{1000, u"a"}, {2000, u""}, {3000, u"b"}}},
        {"lines of one time keep their order", u"[00:01]first\n[00:01]second", {{1000, u"first"}, {1000, u"second"}}},
        {"a bracket never closed", u"[00:01", {}},
        {"no stamp at all", u"just words\nmore words", {}},
        {"too long a line is junk",
         u"[00:01]" + std::u16string(kMaxLyricLineChars, u'x') + u"\n[00:02]b",
         {{2000, u"b"}}},
        {"long minutes are refused", u"[12345:00]a\n[9999:59.999]b", {{9999 * 60000 + 59999, u"b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TKLyrics lyrics = ParseLrc(c.text);
        // Synced must be true exactly when some stamped line survives, so text with no usable
        // stamp reports itself as unsynchronised.
        EXPECT_EQ(lyrics.Synced, !c.lines.empty());
        EXPECT_EQ(Lines(lyrics), c.lines);
    }
}

TEST(LrcParser, HostileSizesAreBounded)
{
    // Stamps beyond the bound on one line, and lines beyond the bound of a text.
    std::u16string stamps;
    for (size_t i = 0; i < kMaxStampsPerLine + 10; ++i)
        stamps += u"[00:01]";
    // Each stamp on a line would make its own line, so capping stamps per line keeps one line from
    // multiplying without limit.
    EXPECT_EQ(ParseLrc(stamps + u"x").Lines.size(), kMaxStampsPerLine);
    std::u16string many;
    for (size_t i = 0; i < kMaxLyricLines + 10; ++i)
        many += u"[00:01]x\n";
    EXPECT_EQ(ParseLrc(many).Lines.size(), kMaxLyricLines);
    std::u16string plain;
    for (size_t i = 0; i < kMaxLyricLines + 10; ++i)
        plain += u"x\n";
    // Plain text has the same line cap as stamped text.
    EXPECT_EQ(PlainLyrics(plain).Lines.size(), kMaxLyricLines);
    // Input over the byte bound yields empty lyrics, not a truncated parse.
    EXPECT_TRUE(LyricsFromBytes(std::string(kMaxLyricsBytes + 1, 'a')).Empty());
}

TEST(Lyrics, TextsAndTheLineSungAtATime)
{
    // Plain text: its lines as they stand, the last blank ones dropped.
    const TKLyrics plain = LyricsFromText(u"one\r\n\r\ntwo\n\n");
    EXPECT_FALSE(plain.Synced);
    EXPECT_EQ(Lines(plain), (std::vector<Line>{{-1, u"one"}, {-1, u""}, {-1, u"two"}}));
    // Plain lyrics have no line for any time, so the result is -1 even well inside the text.
    EXPECT_EQ(LyricLineAt(plain, 1000), -1);
    // Bytes in Windows-1252 where they are no UTF-8, as list files are read.
    EXPECT_EQ(Lines(LyricsFromBytes("[00:01]caf\xE9")), (std::vector<Line>{{1000, u"café"}}));
    // A leading UTF-8 byte order mark is skipped, and the rest gives the same line as the
    // single-byte form above.
    EXPECT_EQ(Lines(LyricsFromBytes("\xEF\xBB\xBF[00:01]caf\xC3\xA9")), (std::vector<Line>{{1000, u"café"}}));

    const TKLyrics synced = ParseLrc(u"[00:01]a\n[00:02]b\n[00:02]c\n[00:05]d");
    // Before the first stamp the result is -1. At 2000 two lines share the time and the later
    // index, 2, wins. Past the last stamp the result stays on 3.
    const std::pair<int64_t, int> at[] = {{0, -1}, {999, -1}, {1000, 0}, {1999, 0}, {2000, 2}, {4999, 2}, {999999, 3}};
    for (const auto& [ms, line] : at)
        EXPECT_EQ(LyricLineAt(synced, ms), line) << ms;
}

class LyricsFile : public ::testing::Test {
protected:
    // The copy is named "track" plus the extension, so "track.lrc" sits beside it. Overwriting
    // lets a second copy in one test replace earlier tags.
    std::filesystem::path copy(const std::string& extension)
    {
        const auto file = dir_.path() / ("track" + extension);
        std::filesystem::copy_file(ka::taggedReference(extension), file,
                                   std::filesystem::copy_options::overwrite_existing);
        return file;
    }
    static void write(const std::filesystem::path& file, const std::string& bytes)
    {
        // Binary mode writes the bytes exactly as given, with no line-ending translation.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // ReadLyrics takes a UTF-16 path, so the filesystem path goes through UTF-8 first.
    static TKLyrics read(const std::filesystem::path& file) { return ReadLyrics(Utf8ToUtf16(file.string())); }

    ktest::TempDir dir_;
};

TEST_F(LyricsFile, TheLrcBesideThenTheTags)
{
    const auto mp3 = copy(".mp3");
    EXPECT_TRUE(read(mp3).Empty());
    {
        // The scope closes the TagLib file after saving, so the following read sees the saved tag.
        TagLib::MPEG::File f(mp3.c_str());
        auto* uslt = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
        uslt->setText(TagLib::String("plain one\nplain two", TagLib::String::UTF8));
        f.ID3v2Tag(true)->addFrame(uslt);
        ASSERT_TRUE(f.save());
    }
    EXPECT_EQ(Lines(read(mp3)), (std::vector<Line>{{-1, u"plain one"}, {-1, u"plain two"}}));
    {
        TagLib::MPEG::File f(mp3.c_str());
        auto* sylt = new TagLib::ID3v2::SynchronizedLyricsFrame(TagLib::String::UTF8);
        sylt->setTimestampFormat(TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds);
        TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList text;
        // Stamps are added out of order, and the second text has a leading newline; the
        // expectation shows they come back sorted and trimmed.
        text.append({2000, TagLib::String("\nsecond", TagLib::String::UTF8)});
        text.append({1000, TagLib::String("first", TagLib::String::UTF8)});
        sylt->setSynchedText(text);
        f.ID3v2Tag(true)->addFrame(sylt);
        ASSERT_TRUE(f.save());
    }
    // The synchronised frame wins over the plain frame saved earlier in the same tag.
    EXPECT_EQ(Lines(read(mp3)), (std::vector<Line>{{1000, u"first"}, {2000, u"second"}}));
    // A plain .lrc file gives way to synchronised tags, a synchronised one does not.
    write(dir_.path() / "track.lrc", "no stamps");
    EXPECT_EQ(Lines(read(mp3)), (std::vector<Line>{{1000, u"first"}, {2000, u"second"}}));
    write(dir_.path() / "track.lrc", "[00:07]beside");
    EXPECT_EQ(Lines(read(mp3)), (std::vector<Line>{{7000, u"beside"}}));
    // A folder of that name is no file.
    std::filesystem::remove(dir_.path() / "track.lrc");
    // Only a regular file counts as the .lrc file, so a directory of that name leaves the tags in
    // charge.
    std::filesystem::create_directory(dir_.path() / "track.lrc");
    EXPECT_EQ(Lines(read(mp3)), (std::vector<Line>{{1000, u"first"}, {2000, u"second"}}));

    // A Vorbis LYRICS comment with stamps is synchronised, without them plain.
    const auto ogg = copy(".ogg");
    for (const auto& [text, lines] :
         {std::pair<const char*, std::vector<Line>>{"[00:03]sung", {{3000, u"sung"}}}, {"said", {{-1, u"said"}}}}) {
        {
            TagLib::Ogg::Vorbis::File f(ogg.c_str());
            // The true argument replaces any existing LYRICS field, so the second pass drops the
            // stamped text of the first.
            f.tag()->addField("LYRICS", TagLib::String(text, TagLib::String::UTF8), true);
            ASSERT_TRUE(f.save());
        }
        EXPECT_EQ(Lines(read(ogg)), lines) << text;
    }
    // A file that does not exist yields empty lyrics rather than a failure.
    EXPECT_TRUE(read(dir_.path() / "missing.flac").Empty());
}

} // namespace
