#include <gtest/gtest.h>

// The tag readers of the containers and the bounds of the quick Vorbis
// comment reader: files laid out byte by byte where the exact layout is the
// point, made by ffmpeg's muxers where a real tagger's output is.

#include <cstdlib>
#include <string>

#include <taglib/tag.h>
#include <taglib/tfile.h>

#include "audio_fixtures.h"
#include "core/text/kstrings.h"
#include "playback/kcaptiontags_p.h"
#include "playback/ktagcaption.h"
#include "playback/ktaglibfile_p.h"
#include "playback/ktaglibtag.h"
#include "tagbytes.h"
#include "temphome.h"

namespace {

using namespace kolvarin;
using namespace tagbytes;
namespace ka = ktest::audio;

// The first two packets of an Ogg Vorbis stream around the comment, and the
// setup packet after it.
std::string VorbisOgg(const std::string& comment)
{
    return OggPages({"\x01vorbis" + std::string(23, '\x02'), "\x03vorbis" + comment + "\x01", "\x05vorbis"});
}

TKTags Tags(const std::u16string& title, const std::u16string& artist, const std::u16string& album, int track)
{
    return {title, artist, album, track, {}, {}};
}

TEST(TagReaders, AVorbisCommentOfAnySizeIsWalkedFieldByFieldWithinItsBounds)
{
    ktest::TempDir dir;
    // A huge field before the ones a caption needs, as a broken tagger
    // writes a comment or a picture: passed over, not read.
    const std::string huge(taglibfile::kMaxBlock + 1000, 'x');
    const std::string longTitle(3 * TKTagLibTag::kMaxFieldLength, 'T');
    const auto file = dir.write(
        "huge.ogg", VorbisOgg(VorbisComment({"COMMENT=" + huge, "TITLE=" + longTitle, "ARTIST=Band", "ALBUM=Record",
                                             "TRACKNUMBER=4/9", "REPLAYGAIN_TRACK_GAIN=-6.02 dB"})));
    const tagfile::TagFile opened(Name(file), false);
    TKTags read;
    ASSERT_EQ(captiontags::ReadVorbisCaption(opened, Name(file), read), captiontags::TFound::Tag)
        << "a comment larger than one read of TagLib's is still the quick reader's";
    EXPECT_EQ(read.Title, std::u16string(TKTagLibTag::kMaxFieldLength, u'T')) << "a kept text is cut";
    EXPECT_EQ(read.Artist, u"Band");
    EXPECT_EQ(read.Album, u"Record");
    EXPECT_EQ(read.Track, 4);
    EXPECT_EQ(read.Gain.TrackGain, -6.02);

    // Pages that break off inside the comment: what was read before stands,
    // and TagLib is not asked to read on.
    const std::string whole =
        VorbisOgg(VorbisComment({"TITLE=Song", "COMMENT=" + std::string(5000, 'c'), "ARTIST=Band"}));
    const auto cut = dir.write("cut.ogg", whole.substr(0, 2000));
    const tagfile::TagFile cutOpen(Name(cut), false);
    ASSERT_EQ(captiontags::ReadVorbisCaption(cutOpen, Name(cut), read), captiontags::TFound::Tag);
    EXPECT_EQ(read, Tags(u"Song", u"", u"", 0));

    // More fields than the bound: the walk ends there.
    std::vector<std::string> fields(captiontags::kMaxFields, "X=1");
    fields.push_back("ARTIST=Late");
    fields.insert(fields.begin(), "TITLE=Early");
    const auto many = dir.write("many.ogg", VorbisOgg(VorbisComment(fields)));
    EXPECT_EQ(ReadTags(Name(many)), Tags(u"Early", u"", u"", 0));
}

TEST(TagReaders, TagLibTakesAnOggCommentOnlyWithinItsBound)
{
    ktest::TempDir dir;
    // TagLib takes the packet whole and keeps each field as a text four
    // times its size: a larger comment reads as a damaged file.
    const auto title = [&](const std::string& name, size_t commentBytes) {
        const auto file =
            dir.write(name, VorbisOgg(VorbisComment({"COMMENT=" + std::string(commentBytes, 'x'), "TITLE=Song"})));
        const taglibfile::TKTagLibFile opened(file.string(), file.string(), false);
        TagLib::File* read = opened.File();
        return read && read->tag() ? read->tag()->title().to8Bit(true) : std::string();
    };
    EXPECT_EQ(title("within.ogg", size_t{1} << 20), "Song");
    EXPECT_EQ(title("beyond.ogg", taglibfile::kMaxOggBytes + (size_t{1} << 20)), "");
}

TEST(TagReaders, FlacAndOpusCommentsGiveTheirGains)
{
    ktest::TempDir dir;
    const std::string streamInfo = BE32(34) + std::string(34, '\0');
    const std::string comment =
        VorbisComment({"TITLE=Song", "ARTIST=Band", "replaygain_album_gain=+1.50 dB", "REPLAYGAIN_ALBUM_PEAK=0.5"});
    const auto flac = dir.write("a.flac", "fLaC" + streamInfo + BE32(0x84000000 | uint32_t(comment.size())) + comment);
    const TKTags flacTags = ReadTags(Name(flac));
    EXPECT_EQ(flacTags.Title, u"Song");
    EXPECT_EQ(flacTags.Gain.AlbumGain, 1.5);
    EXPECT_EQ(flacTags.Gain.AlbumPeak, 0.5);
    EXPECT_FALSE(flacTags.Gain.TrackGain);

    // Opus: R128 gains in Q7.8 towards -23 LUFS, 5 dB below ReplayGain's
    // reference; its REPLAYGAIN_ keys are not the format's.
    const auto opus = dir.write(
        "a.opus", OggPages({"OpusHead" + std::string(11, '\x01'),
                            "OpusTags" + VorbisComment({"TITLE=Song", "R128_TRACK_GAIN=-2560", "R128_ALBUM_GAIN=384",
                                                        "REPLAYGAIN_TRACK_PEAK=0.9"})}));
    const TKTags opusTags = ReadTags(Name(opus));
    EXPECT_EQ(opusTags.Gain.TrackGain, -5.0);
    EXPECT_EQ(opusTags.Gain.AlbumGain, 6.5);
    EXPECT_FALSE(opusTags.Gain.TrackPeak);
}

TEST(TagReaders, ContainersGiveTheirTags)
{
    ktest::TempDir dir;
    const std::string id3 = Tag(3, TextFrame(3, "TIT2", "ID3 title") + TextFrame(3, "TPE1", "ID3 artist") +
                                       Frame(3, "TXXX", std::string("\0REPLAYGAIN_TRACK_GAIN\0-3.5 dB", 31)));
    const std::string info =
        Chunk("LIST", "INFO" + Chunk("INAM", std::string("Info title\0", 11)) + Chunk("IART", "Info artist") +
                          Chunk("IPRD", "Info album") + Chunk("IPRT", "5"));
    const std::string wavHead = "WAVE" + Chunk("fmt ", std::string(16, '\1')) + Chunk("data", std::string(100, '\0'));
    const auto riff = [](const std::string& body) { return "RIFF" + LE32(uint32_t(body.size())) + body; };
    const auto form = [](const std::string& body) { return "FORM" + BE32(uint32_t(body.size())) + body; };
    const std::string dsfTagged = "DSD " + std::string("\x1c\0\0\0\0\0\0\0", 8) + std::string(8, '\0') +
                                  std::string("\x34\0\0\0\0\0\0\0", 8) + std::string(24, '\0') + id3;
    struct Case {
        const char* name;
        std::string bytes;
        TKTags tags;
    } cases[] = {
        {"info.wav", riff(wavHead + info), Tags(u"Info title", u"Info artist", u"Info album", 5)},
        // Both: the ID3 chunk first, the INFO list for what it lacks.
        {"both.wav", riff(wavHead + info + Chunk("id3 ", id3)), Tags(u"ID3 title", u"ID3 artist", u"Info album", 5)},
        {"odd.wav", riff("WAVE" + Chunk("junk", "123") + info), Tags(u"Info title", u"Info artist", u"Info album", 5)},
        {"a.aiff",
         form("AIFF" + Chunk("COMM", std::string(18, '\0'), true) + Chunk("NAME", "Name", true) +
              Chunk("ID3 ", id3, true)),
         Tags(u"ID3 title", u"ID3 artist", u"", 0)},
        {"names.aif", form("AIFC" + Chunk("NAME", "Name", true) + Chunk("AUTH", "Author", true)),
         Tags(u"Name", u"Author", u"", 0)},
        {"a.dsf", dsfTagged, Tags(u"ID3 title", u"ID3 artist", u"", 0)},
        {"id3.tta", id3 + "TTA1" + std::string(100, '\0'), Tags(u"ID3 title", u"ID3 artist", u"", 0)},
        {"ape.tta", "TTA1" + std::string(100, '\0') + ApeTag(2000, ApeItem("Title", "T") + ApeItem("Album", "A"), 2),
         Tags(u"T", u"", u"A", 0)},
        {"a.xm", "Extended Module: " + std::string("Tune of XM\0\0\0\0\0\0\0\0\0\0", 20) + std::string(40, '\0'),
         Tags(u"Tune of XM", u"", u"", 0)},
        {"a.it", "IMPM" + std::string("Tune of IT") + std::string(60, '\0'), Tags(u"Tune of IT", u"", u"", 0)},
        {"a.s3m", std::string("Tune of S3M") + std::string(33, '\0') + "SCRM" + std::string(20, '\0'),
         Tags(u"Tune of S3M", u"", u"", 0)},
        {"a.mod", std::string("Tune of MOD  ") + std::string(1200, '\0'), Tags(u"Tune of MOD", u"", u"", 0)},
        {"notariff.wav", "not a wave file at all", TKTags()},
        {"broken.dsf", "DSD " + std::string("\x1c\0\0\0\0\0\0\0", 8) + std::string(8, '\0') + std::string(8, '\xFF'),
         TKTags()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKTags read = ReadTags(Name(dir.write(c.name, c.bytes)));
        const bool gained = read.Gain.TrackGain.has_value();
        read.Gain = {};
        EXPECT_EQ(read, c.tags);
        EXPECT_EQ(gained, c.tags.Title == u"ID3 title") << "an ID3 tag's TXXX gain";
    }
}

// Real files as ffmpeg's muxers tag them: a WAV's INFO list, an AIFF's ID3
// chunk, a Matroska sound's tags, read as captions when they are added.
TEST(TagReaders, FilesTaggedByFFmpegGiveTheirCaptions)
{
    const std::string tags = " -metadata title=Song -metadata artist=Band -metadata album=Record -metadata track=3";
    struct Case {
        const char* name;
        std::string args;
    } cases[] = {
        {"tagged.wav", "-c:a pcm_s16le" + tags},
        {"tagged.aiff", "-c:a pcm_s16be -write_id3v2 1" + tags},
        {"tagged.mka", "-c:a flac" + tags},
        {"tagged.tta", "-c:a tta" + tags},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = ka::encodedReference(c.name, c.args);
        ASSERT_FALSE(file.empty());
        const TKTags read = ReadTags(Utf8ToUtf16(file.string()));
        EXPECT_EQ(read.Title, u"Song");
        EXPECT_EQ(read.Artist, u"Band");
        EXPECT_EQ(ReadTagCaption(Utf8ToUtf16(file.string())).Caption, u"Band - Song");
    }
}

} // namespace
