/*
 * Tests reading and writing tags across audio formats: ReadTagCaption for the caption and track,
 * TKTagLibTag for the editor's fields, TID3v2 for MP3, and the quick Vorbis and MP4 caption
 * readers of captiontags. The fixtures come from ka and were tagged by ffmpeg's muxers. Tests that
 * write first take a copy through CopyOf, so the shared fixtures stay as they are. What is written
 * is checked through TagLib, ffprobe, and the file's bytes, inode and mode. The quick readers are
 * held to what ReadTagLibBasics reports on the same file.
 */
#include <gtest/gtest.h>

// Tags of the formats TagLib reads for us (Vorbis comments in FLAC, Ogg
// Vorbis and Opus, MP4 atoms, ASF attributes) beside the ID3 files our own
// readers take: files tagged by ffmpeg's muxers at test time, TagLib and
// ffprobe as oracles of what we write.

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/tpropertymap.h>
#include <taglib/xiphcomment.h>

#include "audio_fixtures.h"
#include "core/playlist/kplaylist.h"
#include "core/text/kstrings.h"
#include "playback/kcaptiontags_p.h"
#include "playback/kid3v2.h"
#include "playback/ksystem.h"
#include "playback/ktagcaption.h"
#include "playback/ktaglibtag.h"
#include "temphome.h"

namespace {

using namespace kolvarin;
namespace ka = ktest::audio;

// Converts UTF-8 test text to the UTF-16 that the readers take; Name does the same for a path's
// native bytes.
std::u16string U(const std::string& text) { return Utf8ToUtf16(text); }
std::u16string Name(const std::filesystem::path& path) { return U(path.string()); }

// The caption expected from every tagged fixture: artist, a spaced dash, then title.
std::u16string TaggedCaption() { return U(ka::kTaggedArtist) + u" - " + U(ka::kTaggedTitle); }

// A copy of a tagged fixture that a test may change.
std::filesystem::path CopyOf(const ktest::TempDir& dir, const std::string& extension)
{
    const auto source = ka::taggedReference(extension);
    EXPECT_FALSE(source.empty()) << extension;
    const auto copy = dir.path() / ("copy" + extension);
    // Overwriting lets a test call CopyOf again for one extension and start over from the fixture.
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

std::string TagLibTitle(const std::filesystem::path& file)
{
    TagLib::FileRef ref(file.c_str());
    // to8Bit(true) gives UTF-8, so titles compare with UTF-8 literals. A file TagLib cannot open
    // reads as (none) and fails any comparison with a real title.
    return ref.isNull() ? "(none)" : ref.tag()->title().to8Bit(true);
}

// The formats edited through TagLib; .mp3 goes through the ID3 readers and is tested apart.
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
        // All the fixtures last one second, which the length text shows as 00:00:01.
        EXPECT_EQ(GetMediaLengthText(Name(file)), "00:00:01");
    }
}

// Linux file names are bytes: a Latin-1 name is read and written like any other.
TEST(FileTags, AFileWhoseNameIsNotUtf8IsReadAndWritten)
{
    ktest::TempDir dir;
    for (const char* extension : {".flac", ".mp3"}) {
        SCOPED_TRACE(extension);
        // Byte E9 on its own is not valid UTF-8, so the readers get the name through
        // FileNameToUtf16 rather than U.
        const auto file = dir.path() / (std::string("Caf\xE9") + extension);
        std::filesystem::copy_file(ka::taggedReference(extension), file);
        const std::u16string name = FileNameToUtf16(file.string());
        EXPECT_EQ(ReadTagCaption(name).Caption, TaggedCaption());
        // MP3 is written through the ID3v2 writer and the others through TagLib; either way TagLib
        // must read the new title back under the odd name.
        if (std::string(extension) == ".mp3") {
            TID3v2 tag;
            ASSERT_TRUE(tag.ReadFromFile(name));
            tag.SetTitle(u"Другая");
            ASSERT_TRUE(tag.SaveToFile(name));
        } else {
            TKTagLibTag tag;
            ASSERT_TRUE(tag.ReadFromFile(name));
            tag.SetField(TTagField::Title, u"Другая");
            ASSERT_TRUE(tag.SaveToFile(name));
        }
        EXPECT_EQ(TagLibTitle(file), "Другая");
    }
}

TEST(FileTags, EachExtensionHasItsReader)
{
    const struct {
        const char16_t* Name;
        TTagReader Reader;
    } cases[] = {
        {u"/m/a.MP3", TTagReader::ID3},
        {u"/m/a.mpc", TTagReader::APE},
        {u"/m/a.wv", TTagReader::APE},
        {u"/m/a.Flac", TTagReader::VorbisComment},
        {u"/m/a.ogg", TTagReader::VorbisComment},
        {u"/m/a.opus", TTagReader::VorbisComment},
        {u"/m/a.m4a", TTagReader::MP4},
        {u"/m/a.wma", TTagReader::ASF},
        {u"/m/a.wav", TTagReader::Riff},
        {u"/m/a.AIFF", TTagReader::Aiff},
        {u"/m/a.tta", TTagReader::ID3AndAPE},
        {u"/m/a.dsf", TTagReader::Dsf},
        {u"/m/a.xm", TTagReader::Module},
        {u"/m/a.mka", TTagReader::Container},
        {u"/m/a.mkv", TTagReader::None},
        {u"/m/flac", TTagReader::None},
    };
    // Matching goes by extension and ignores letter case (MP3, Flac, AIFF). .mka gets the
    // container reader but .mkv gets none, and a name ending in flac without a dot has no
    // extension.
    for (const auto& c : cases)
        EXPECT_EQ(TagReaderOfFileName(c.Name), c.Reader) << Utf16ToUtf8(c.Name);
}

TEST(FileTags, NoTagOrNoFileGivesTheNeutralCaption)
{
    ktest::TempDir dir;
    const auto untagged = dir.path() / "plain.flac";
    // An empty argument string encodes the reference sound with no title or artist given.
    ASSERT_TRUE(ka::encode(ka::referenceWav(), "", untagged));
    const auto junk = dir.write("junk.m4a", "not an MP4 file at all");
    std::filesystem::create_directories(dir.path() / "folder.ogg");
    // A file with no tag, bytes that are not MP4, a missing file and a directory all give the same
    // empty caption and track 00.
    for (const auto& file : {untagged, junk, dir.path() / "missing.opus", dir.path() / "folder.ogg"}) {
        const TKTagCaption tag = ReadTagCaption(Name(file));
        EXPECT_EQ(tag.Caption, u"") << file;
        EXPECT_EQ(tag.Track, "00") << file;
    }
    TKTagLibTag tag;
    // A file without tags still opens for editing. Only a file TagLib cannot parse fails, and a
    // failed save must leave its bytes as they were.
    EXPECT_TRUE(tag.ReadFromFile(Name(untagged)));
    EXPECT_EQ(tag.Field(TTagField::Title), u"");
    EXPECT_FALSE(tag.ReadFromFile(Name(junk)));
    EXPECT_FALSE(tag.SaveToFile(Name(junk)));
    EXPECT_EQ(ktest::readFile(junk), "not an MP4 file at all");
}

TEST(FileTags, APipeNamedLikeMediaDoesNotHoldTheReader)
{
    ktest::TempDir dir;
    for (const char* name : {"pipe.mp3", "pipe.flac", "pipe.m4a", "pipe.wma", "pipe.mpc"}) {
        SCOPED_TRACE(name);
        const auto pipe = dir.path() / name;
        // Opening a FIFO for reading blocks until a writer opens it. Each name here reaches a
        // different reader, and none may hang on the pipe.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        auto read = std::async(std::launch::async, [&] { return ReadTagCaption(Name(pipe)); });
        // The five-second bound keeps the get() below from blocking the test for good.
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the reader waits for a writer";
            // A writer lets the reader go on, so the test can end.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        EXPECT_EQ(read.get().Caption, u"");
    }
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
        // Composer is expected to be held in all five formats. Holds tells whether the format has
        // a place for the field, as the URL case below shows.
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
        // The title has spaces at both ends and non-ASCII text, which must come back trimmed. An
        // empty album must clear the field.
        tag.SetField(TTagField::Title, u"  Новая песня ½ ");
        tag.SetField(TTagField::Composer, u"Цой");
        tag.SetField(TTagField::Album, u"");
        ASSERT_TRUE(tag.SaveToFile(Name(file)));

        // TagLib reads the trimmed title, so the tag is readable outside this code too.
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
        // Fields that were not set keep the values that were read.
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
    // The expected mode works out to 0640, since S_IWUSR is already part of it.
    EXPECT_EQ(after.st_mode & 07777, 0640u | S_IWUSR);
    // Only the file remains in the folder, so replacing it leaves no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A comment kept as DESCRIPTION (as some taggers of Vorbis comments write
// it) is the editor's comment, and goes back under that key.
TEST(FileTags, TheCommentIsEditedUnderTheKeyTheFileHas)
{
    ktest::TempDir dir;
    // Reads the Vorbis comment fields straight from TagLib, past TKTagLibTag.
    const auto xiphFields = [](const std::filesystem::path& file) {
        TagLib::FLAC::File flac(file.c_str());
        return flac.xiphComment()->fieldListMap();
    };
    // ffmpeg writes a comment as DESCRIPTION; TagLib as COMMENT.
    for (const char* key : {"DESCRIPTION", "COMMENT"}) {
        SCOPED_TRACE(key);
        const auto file = dir.path() / (std::string(key) + ".flac");
        ASSERT_TRUE(ka::encode(ka::referenceWav(), "-metadata title=Song", file));
        {
            TagLib::FLAC::File flac(file.c_str());
            // Puts the comment under the key being tested, beside the title ffmpeg wrote.
            flac.xiphComment()->addField(key, "Old");
            ASSERT_TRUE(flac.save());
        }
        TKTagLibTag tag;
        ASSERT_TRUE(tag.ReadFromFile(Name(file)));
        EXPECT_EQ(tag.Field(TTagField::Comment), u"Old");
        tag.SetField(TTagField::Comment, u"New");
        ASSERT_TRUE(tag.SaveToFile(Name(file)));
        const auto fields = xiphFields(file);
        ASSERT_TRUE(fields.contains(key));
        EXPECT_EQ(fields[key].toString(), "New");
        EXPECT_EQ(fields.size(), 3u) << "title, the comment and the encoder: no second comment key";
    }
}

// Saving what was read leaves the file as it was: its bytes, its padding and
// the letter case of its keys, its inode.
TEST(FileTags, SavingWithNothingChangedWritesNothing)
{
    ktest::TempDir dir;
    for (const char* extension : {".flac", ".ogg", ".m4a", ".wma"}) {
        SCOPED_TRACE(extension);
        const auto file = CopyOf(dir, extension);
        if (std::string(extension) == ".flac") {
            // Keys in lower case, several values and a field the editor does
            // not show, as other taggers leave them.
            TagLib::FLAC::File flac(file.c_str());
            // With replace false, a second artist is added beside the fixture's under a lower-case
            // key. Mood is a key the editor has no field for.
            flac.xiphComment()->addField("artist", "Second", false);
            flac.xiphComment()->addField("mood", "calm");
            ASSERT_TRUE(flac.save());
        }
        const std::string before = ktest::readFile(file);
        struct stat was {};
        ASSERT_EQ(::stat(file.c_str(), &was), 0);
        TKTagLibTag tag;
        ASSERT_TRUE(tag.ReadFromFile(Name(file)));
        // The editor sets every field it shows, changed or not.
        for (size_t i = 0; i < kTagFieldCount; ++i)
            if (tag.Holds(static_cast<TTagField>(i)))
                tag.SetField(static_cast<TTagField>(i), u" " + tag.Field(static_cast<TTagField>(i)) + u" ");
        ASSERT_TRUE(tag.SaveToFile(Name(file)));
        struct stat now {};
        ASSERT_EQ(::stat(file.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, was.st_ino);
        EXPECT_TRUE(ktest::readFile(file) == before);
    }
    // One field changed: the others keep every value they had.
    const auto flac = dir.path() / "copy.flac";
    TKTagLibTag tag;
    ASSERT_TRUE(tag.ReadFromFile(Name(flac)));
    tag.SetField(TTagField::Title, u"Другая");
    ASSERT_TRUE(tag.SaveToFile(Name(flac)));
    TagLib::FLAC::File changed(flac.c_str());
    // Changing only the title keeps both artist values and the field the editor does not show.
    EXPECT_EQ(changed.xiphComment()->fieldListMap()["ARTIST"].size(), 2u);
    EXPECT_TRUE(changed.xiphComment()->contains("MOOD"));
}

TEST(FileTags, ABlockLongerThanTheBoundIsNotRead)
{
    ktest::TempDir dir;
    const auto file = CopyOf(dir, ".m4a");
    {
        TagLib::MP4::File mp4(file.c_str());
        ASSERT_TRUE(mp4.isValid());
        // 17 << 20 is 17,825,792 bytes: one item longer than the read bound.
        mp4.tag()->setComment(TagLib::String(std::string(17 << 20, 'x')));
        ASSERT_TRUE(mp4.save());
    }
    // The file must really carry the long comment, or the test would pass without reaching the
    // bound.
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
        // Of these 10000 characters, the read keeps exactly kMaxFieldLength.
        ref.tag()->setTitle(TagLib::String(std::string(10000, 'a')));
        ASSERT_TRUE(ref.save());
    }
    TKTagLibTag tag;
    ASSERT_TRUE(tag.ReadFromFile(Name(file)));
    EXPECT_EQ(tag.Field(TTagField::Title).size(), TKTagLibTag::kMaxFieldLength);
}

} // namespace

namespace {

// The quick caption readers beside TagLib's full parsers, on layouts that
// move the comment or the item list about.
struct QuickCase {
    // One layout for the quick readers: the fixture to copy, plus an optional change made to the
    // copy before reading. A null Change tests the fixture as ffmpeg wrote it.
    const char* Name;
    const char* Extension; // the fixture it starts from
    std::function<void(const std::filesystem::path&)> Change;
};

// Makes a picture of the given size filled with 'p' to push the Vorbis comment further into the
// file; the caller hands it to addPicture.
TagLib::FLAC::Picture* Picture(size_t size)
{
    auto* picture = new TagLib::FLAC::Picture;
    picture->setData(TagLib::ByteVector(static_cast<unsigned>(size), 'p'));
    picture->setMimeType("image/png");
    return picture;
}

captiontags::TFound Quick(const std::filesystem::path& file, TKTags& basics)
{
    // Picks the quick reader by file name: the MP4 one for MP4 names and the Vorbis comment one
    // for all others, here FLAC, Ogg, Opus, .oga and .spx.
    const tagfile::TagFile opened(Name(file), false);
    return TagReaderOfFileName(Name(file)) == TTagReader::MP4
               ? captiontags::ReadMp4Caption(opened, Name(file), basics)
               : captiontags::ReadVorbisCaption(opened, Name(file), basics);
}

TEST(FileTags, QuickCaptionReadersAgreeWithTagLib)
{
    ktest::TempDir dir;
    const auto encoded = [&](const std::string& name, const std::string& args) {
        const auto file = dir.path() / name;
        // The track is written as 12/14, and both readers are expected to report 12, dropping the
        // total.
        EXPECT_TRUE(ka::encode(ka::referenceWav(),
                               args + " -metadata 'title=Заголовок' -metadata 'artist=Артист' -metadata track=12/14",
                               file));
        return file;
    };
    const auto setInTagLib = [](const std::function<void(TagLib::File&)>& change) {
        // Turns a change to the TagLib file into a QuickCase change that opens the file, applies
        // the change and saves.
        return [change](const std::filesystem::path& file) {
            TagLib::FileRef ref(file.c_str());
            ASSERT_FALSE(ref.isNull());
            change(*ref.file());
            ASSERT_TRUE(ref.save());
        };
    };
    const QuickCase cases[] = {
        {"flac", ".flac", nullptr},
        {"ogg vorbis", ".ogg", nullptr},
        {"opus", ".opus", nullptr},
        {"m4a, item list after the sound", ".m4a", nullptr},
        {"flac, pictures before the comment", ".flac",
         [](const std::filesystem::path& file) {
             TagLib::FLAC::File f(file.c_str());
             // Pictures of 10000 and 70000 bytes come before the comment, so the quick reader must
             // walk past them.
             f.addPicture(Picture(10000));
             f.addPicture(Picture(70000));
             ASSERT_TRUE(f.save());
         }},
        {"flac after an ID3v2 tag", ".flac",
         [](const std::filesystem::path& file) {
             TagLib::FLAC::File f(file.c_str());
             // ID3v2Tag(true) creates an ID3v2 tag saved ahead of the FLAC stream, so the reader
             // must find the FLAC data after it.
             f.ID3v2Tag(true)->setTitle("ID3 title");
             ASSERT_TRUE(f.save());
         }},
        {"several values of a field", ".flac", setInTagLib([](TagLib::File& f) {
             TagLib::PropertyMap p = f.properties();
             p.replace("ARTIST", TagLib::StringList(TagLib::String("Один", TagLib::String::UTF8))
                                     .append(TagLib::String("Два", TagLib::String::UTF8)));
             f.setProperties(p);
         })},
        {"ogg comment over many pages", ".ogg", setInTagLib([](TagLib::File& f) {
             TagLib::PropertyMap p = f.properties();
             // 200000 bytes of comment is more than one Ogg page holds, so the comment header
             // spans several pages.
             p.replace("COMMENT", TagLib::StringList(TagLib::String(std::string(200000, 'c'))));
             f.setProperties(p);
         })},
        {"lower-case keys", ".opus", setInTagLib([](TagLib::File& f) {
             auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(f.tag());
             ASSERT_TRUE(xiph);
             // The upper-case TITLE gives way to a lower-case title, so keys must match whatever
             // their letter case.
             xiph->removeFields("TITLE");
             xiph->addField("title", "маленькие");
         })},
    };
    for (const QuickCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto file = CopyOf(dir, c.Extension);
        if (c.Change)
            c.Change(file);
        TKTags quick, full;
        // Each quick read must find the tag and agree with ReadTagLibBasics on artist, title,
        // album and track.
        ASSERT_EQ(Quick(file, quick), captiontags::TFound::Tag);
        ASSERT_TRUE(ReadTagLibBasics(Name(file), full));
        EXPECT_EQ(quick.Artist, full.Artist);
        EXPECT_EQ(quick.Title, full.Title);
        EXPECT_EQ(quick.Album, full.Album);
        EXPECT_EQ(quick.Track, full.Track);
    }
    // Layouts ffmpeg's other muxers write.
    for (const auto& file :
         {encoded("moov first.m4a", "-c:a aac -movflags +faststart"), encoded("flac in ogg.oga", "-c:a flac"),
          encoded("speex.spx", "-c:a libspeex -ar 16000")}) {
        SCOPED_TRACE(file.filename().string());
        TKTags quick, full;
        ASSERT_EQ(Quick(file, quick), captiontags::TFound::Tag);
        ASSERT_TRUE(ReadTagLibBasics(Name(file), full));
        EXPECT_EQ(quick.Artist, u"Артист");
        EXPECT_EQ(quick.Title, full.Title);
        EXPECT_EQ(quick.Album, full.Album);
        EXPECT_EQ(quick.Track, 12);
        EXPECT_EQ(full.Track, 12);
    }
}

TEST(FileTags, QuickReadersLeaveWhatTheyCannotTellToTagLib)
{
    ktest::TempDir dir;
    const struct {
        const char* Name;
        std::string Bytes;
        // Unknown means the quick reader cannot tell and the caller goes on to TagLib. NoTag means
        // it read the layout through and found no tag.
        captiontags::TFound Found;
    } cases[] = {
        {"a.flac", "fLaC", captiontags::TFound::Unknown},
        {"b.flac", std::string("fLaC\x80\x00\x00\x00", 8), captiontags::TFound::NoTag},
        {"c.flac", std::string("fLaC\x84\x00\x00\x10", 8) + "short", captiontags::TFound::Unknown},
        {"d.ogg", "OggS not really", captiontags::TFound::Unknown},
        {"e.m4a",
         std::string("\x00\x00\x00\x08"
                     "free",
                     8),
         captiontags::TFound::Unknown},
        {"f.m4a",
         std::string("\x00\x00\x00\x08"
                     "moov",
                     8),
         captiontags::TFound::NoTag},
        {"g.m4a",
         std::string("\x00\x00\x10\x00"
                     "moov",
                     8),
         captiontags::TFound::Unknown},
        {"h.flac", "", captiontags::TFound::Unknown},
    };
    for (const auto& c : cases) {
        TKTags basics;
        basics.Title = u"untouched";
        const captiontags::TFound found = Quick(dir.write(c.Name, c.Bytes), basics);
        EXPECT_EQ(found, c.Found) << c.Name;
        // Any result short of Tag must leave the basics untouched, here the title set just above.
        if (found != captiontags::TFound::Tag) {
            EXPECT_EQ(basics.Title, u"untouched") << c.Name;
        }
    }
}

} // namespace
