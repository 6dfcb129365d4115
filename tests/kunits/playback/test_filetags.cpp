#include <gtest/gtest.h>

// Tags of the formats TagLib reads for us (Vorbis comments in FLAC, Ogg
// Vorbis and Opus, MP4 atoms, ASF attributes) beside the ID3 files our own
// readers take: files tagged by ffmpeg's muxers at test time, TagLib and
// ffprobe as oracles of what we write.

#include <filesystem>
#include <sys/stat.h>

#include <taglib/fileref.h>
#include <taglib/mp4file.h>
#include <taglib/tpropertymap.h>

#include "audio_fixtures.h"
#include "core/playlist/kplaylist.h"
#include "core/text/kstrings.h"
#include "playback/ksystem.h"
#include "playback/ktagcaption.h"
#include "playback/ktaglibtag.h"
#include "temphome.h"

namespace {

using namespace kolvarin;
namespace ka = ktest::audio;

std::u16string U(const std::string& text) { return Utf8ToUtf16(text); }
std::u16string Name(const std::filesystem::path& path) { return U(path.string()); }

std::u16string TaggedCaption() { return U(ka::kTaggedArtist) + u" - " + U(ka::kTaggedTitle); }

// A copy of a tagged fixture that a test may change.
std::filesystem::path CopyOf(const ktest::TempDir& dir, const std::string& extension)
{
    const auto source = ka::taggedReference(extension);
    EXPECT_FALSE(source.empty()) << extension;
    const auto copy = dir.path() / ("copy" + extension);
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

std::string TagLibTitle(const std::filesystem::path& file)
{
    TagLib::FileRef ref(file.c_str());
    return ref.isNull() ? "(none)" : ref.tag()->title().to8Bit(true);
}

const char* const kTagLibFormats[] = {".flac", ".ogg", ".opus", ".m4a", ".wma"};

TEST(FileTags, EveryCommonFormatGivesItsCaptionTrackAndLength)
{
    for (const char* extension : {".flac", ".ogg", ".opus", ".m4a", ".wma", ".mp3"}) {
        SCOPED_TRACE(extension);
        const auto file = ka::taggedReference(extension);
        ASSERT_FALSE(file.empty());
        const TKTagCaption tag = ReadTagCaption(Name(file));
        EXPECT_EQ(tag.Caption, TaggedCaption());
        EXPECT_EQ(tag.Track, std::to_string(ka::kTaggedTrack));
        EXPECT_EQ(GetMediaLengthText(Name(file)), "00:00:01");
    }
}

TEST(FileTags, EachExtensionHasItsReader)
{
    const struct {
        const char16_t* Name;
        TTagReader Reader;
    } cases[] = {
        {u"/m/a.MP3", TTagReader::ID3},     {u"/m/a.mpc", TTagReader::APE},     {u"/m/a.wv", TTagReader::APE},
        {u"/m/a.Flac", TTagReader::TagLib}, {u"/m/a.ogg", TTagReader::TagLib},  {u"/m/a.opus", TTagReader::TagLib},
        {u"/m/a.m4a", TTagReader::TagLib},  {u"/m/a.wma", TTagReader::TagLib},  {u"/m/a.wav", TTagReader::None},
        {u"/m/a.mkv", TTagReader::None},    {u"/m/flac", TTagReader::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TagReaderOfFileName(c.Name), c.Reader) << Utf16ToUtf8(c.Name);
}

TEST(FileTags, NoTagOrNoFileGivesTheNeutralCaption)
{
    ktest::TempDir dir;
    const auto untagged = dir.path() / "plain.flac";
    ASSERT_TRUE(ka::encode(ka::referenceWav(), "", untagged));
    const auto junk = dir.write("junk.m4a", "not an MP4 file at all");
    std::filesystem::create_directories(dir.path() / "folder.ogg");
    for (const auto& file : {untagged, junk, dir.path() / "missing.opus", dir.path() / "folder.ogg"}) {
        const TKTagCaption tag = ReadTagCaption(Name(file));
        EXPECT_EQ(tag.Caption, u"") << file;
        EXPECT_EQ(tag.Track, "00") << file;
    }
    TKTagLibTag tag;
    EXPECT_TRUE(tag.ReadFromFile(Name(untagged)));
    EXPECT_EQ(tag.Field(TTagField::Title), u"");
    EXPECT_FALSE(tag.ReadFromFile(Name(junk)));
    EXPECT_FALSE(tag.SaveToFile(Name(junk)));
    EXPECT_EQ(ktest::readFile(junk), "not an MP4 file at all");
}

TEST(FileTags, ReadsEveryFieldTheEditorShows)
{
    for (const char* extension : kTagLibFormats) {
        SCOPED_TRACE(extension);
        TKTagLibTag tag;
        ASSERT_TRUE(tag.ReadFromFile(Name(ka::taggedReference(extension))));
        EXPECT_EQ(tag.Field(TTagField::Title), U(ka::kTaggedTitle));
        EXPECT_EQ(tag.Field(TTagField::Artist), U(ka::kTaggedArtist));
        EXPECT_EQ(tag.Field(TTagField::Album), U(ka::kTaggedAlbum));
        EXPECT_EQ(tag.Track(), ka::kTaggedTrack);
        EXPECT_TRUE(tag.Holds(TTagField::Title));
        EXPECT_TRUE(tag.Holds(TTagField::Composer));
    }
    TKTagLibTag flac, mp4;
    ASSERT_TRUE(flac.ReadFromFile(Name(ka::taggedReference(".flac"))));
    ASSERT_TRUE(mp4.ReadFromFile(Name(ka::taggedReference(".m4a"))));
    EXPECT_EQ(flac.Kind(), u"Vorbis comment");
    EXPECT_EQ(mp4.Kind(), u"MP4");
    // A Vorbis comment holds any field; MP4 atoms have none for a URL.
    EXPECT_TRUE(flac.Holds(TTagField::URL));
    EXPECT_FALSE(mp4.Holds(TTagField::URL));
}

TEST(FileTags, WrittenFieldsReadBackByTagLibAndFfprobe)
{
    ktest::TempDir dir;
    for (const char* extension : kTagLibFormats) {
        SCOPED_TRACE(extension);
        const auto file = CopyOf(dir, extension);
        TKTagLibTag tag;
        ASSERT_TRUE(tag.ReadFromFile(Name(file)));
        tag.SetField(TTagField::Title, u"  Новая песня ½ ");
        tag.SetField(TTagField::Composer, u"Цой");
        tag.SetField(TTagField::Album, u"");
        ASSERT_TRUE(tag.SaveToFile(Name(file)));

        EXPECT_EQ(TagLibTitle(file), "Новая песня ½");
        // ffmpeg's ASF muxer keeps a second "title" attribute of its own,
        // which its reader prefers; real Windows Media files have none.
        if (std::string(extension) != ".wma") {
            EXPECT_EQ(ka::probeTag(file, "title"), "Новая песня ½");
        }
        TKTagLibTag again;
        ASSERT_TRUE(again.ReadFromFile(Name(file)));
        EXPECT_EQ(again.Field(TTagField::Title), u"Новая песня ½");
        EXPECT_EQ(again.Field(TTagField::Composer), u"Цой");
        EXPECT_EQ(again.Field(TTagField::Album), u"");
        EXPECT_EQ(again.Field(TTagField::Artist), U(ka::kTaggedArtist));
        EXPECT_EQ(again.Track(), ka::kTaggedTrack);
        // The sound is untouched.
        EXPECT_EQ(GetMediaLengthText(Name(file)), "00:00:01");
    }
}

TEST(FileTags, WritingReplacesTheFileAndKeepsItsMode)
{
    ktest::TempDir dir;
    const auto file = CopyOf(dir, ".flac");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    TKTagLibTag tag;
    ASSERT_TRUE(tag.ReadFromFile(Name(file)));
    tag.SetField(TTagField::Title, u"Другая");
    ASSERT_TRUE(tag.SaveToFile(Name(file)));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A new file took the name, so a stream reading the old one goes on.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u | S_IWUSR);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(FileTags, ABlockLongerThanTheBoundIsNotRead)
{
    ktest::TempDir dir;
    const auto file = CopyOf(dir, ".m4a");
    {
        TagLib::MP4::File mp4(file.c_str());
        ASSERT_TRUE(mp4.isValid());
        mp4.tag()->setComment(TagLib::String(std::string(17 << 20, 'x')));
        ASSERT_TRUE(mp4.save());
    }
    ASSERT_GT(std::filesystem::file_size(file), 17u << 20);
    // Each item is one read: the comment's is refused, the others are not.
    EXPECT_EQ(ReadTagCaption(Name(file)).Caption, TaggedCaption());
    TKTagLibTag tag;
    ASSERT_TRUE(tag.ReadFromFile(Name(file)));
    EXPECT_EQ(tag.Field(TTagField::Comment), u"");
    EXPECT_EQ(tag.Field(TTagField::Title), U(ka::kTaggedTitle));
}

TEST(FileTags, ALongTextIsCut)
{
    ktest::TempDir dir;
    const auto file = CopyOf(dir, ".flac");
    {
        TagLib::FileRef ref(file.c_str());
        ref.tag()->setTitle(TagLib::String(std::string(10000, 'a')));
        ASSERT_TRUE(ref.save());
    }
    TKTagLibTag tag;
    ASSERT_TRUE(tag.ReadFromFile(Name(file)));
    EXPECT_EQ(tag.Field(TTagField::Title).size(), TKTagLibTag::kMaxFieldLength);
}

} // namespace
