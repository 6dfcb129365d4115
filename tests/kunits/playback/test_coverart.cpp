#include <gtest/gtest.h>

// Cover pictures for the desktop's media-player interface: pictures embedded
// by TagLib in each format's own way, the cache they are written to once,
// and the cover files beside a medium.

#include <filesystem>
#include <functional>

#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include "audio_fixtures.h"
#include "core/text/kstrings.h"
#include "playback/kcoverart.h"
#include "temphome.h"

namespace {

using namespace kolvarin;
namespace ka = ktest::audio;

// Enough of a PNG for its kind to be known by its first bytes.
std::string Png(const std::string& body) { return std::string("\x89PNG\r\n\x1A\n", 8) + body; }
// Like Png, a prefix that marks the bytes as a JPEG; TheFrontCoverBeforeOtherPictures expects a
// .jpg name from it although FlacPicture always declares image/png, so the extension follows the
// bytes.
std::string Jpeg(const std::string& body) { return std::string("\xFF\xD8\xFF\xE0", 4) + body; }

// The size is passed so that bytes after a zero byte in the signatures are kept.
TagLib::ByteVector Bytes(const std::string& bytes) { return TagLib::ByteVector(bytes.data(), bytes.size()); }

TagLib::FLAC::Picture* FlacPicture(const std::string& bytes, TagLib::FLAC::Picture::Type type)
{
    // Returned as a raw pointer for addPicture, which takes it over; nothing here deletes it.
    auto* picture = new TagLib::FLAC::Picture;
    picture->setData(Bytes(bytes));
    picture->setType(type);
    picture->setMimeType("image/png");
    return picture;
}

// Embeds a front cover into a file of the extension the way its format keeps it.
void Embed(const std::filesystem::path& file, const std::string& extension, const std::string& bytes)
{
    // An extension outside these five embeds nothing; an ASSERT_TRUE failing here returns only
    // from Embed, and the calling test runs on.
    if (extension == ".flac") {
        TagLib::FLAC::File f(file.c_str());
        f.addPicture(FlacPicture(bytes, TagLib::FLAC::Picture::FrontCover));
        ASSERT_TRUE(f.save());
    } else if (extension == ".ogg") {
        TagLib::Ogg::Vorbis::File f(file.c_str());
        f.tag()->addPicture(FlacPicture(bytes, TagLib::FLAC::Picture::FrontCover));
        ASSERT_TRUE(f.save());
    } else if (extension == ".mp3") {
        TagLib::MPEG::File f(file.c_str());
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setPicture(Bytes(bytes));
        frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        // Passing true makes the ID3v2 tag if the copied file has none.
        f.ID3v2Tag(true)->addFrame(frame);
        ASSERT_TRUE(f.save());
    } else if (extension == ".m4a") {
        TagLib::MP4::File f(file.c_str());
        TagLib::MP4::CoverArtList list;
        list.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::PNG, Bytes(bytes)));
        f.tag()->setItem("covr", list);
        ASSERT_TRUE(f.save());
    } else if (extension == ".wma") {
        TagLib::ASF::File f(file.c_str());
        TagLib::ASF::Picture picture;
        picture.setPicture(Bytes(bytes));
        picture.setType(TagLib::ASF::Picture::FrontCover);
        f.tag()->setAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
        ASSERT_TRUE(f.save());
    }
}

class CoverArt : public ::testing::Test {
protected:
    std::filesystem::path copy(const std::string& extension, const std::string& name = "track")
    {
        // overwrite_existing lets a test copy the same name again and start from the reference
        // file's tags.
        const auto file = dir_.path() / "music" / (name + extension);
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(ka::taggedReference(extension), file,
                                   std::filesystem::copy_options::overwrite_existing);
        return file;
    }
    std::optional<std::string> url(const std::filesystem::path& file)
    {
        return CoverArtUrl(Utf8ToUtf16(file.string()), cache().string());
    }
    std::filesystem::path cache() const { return dir_.path() / "covers"; }
    size_t cached() const
    {
        std::error_code error;
        // With the error_code overload a covers folder not made yet gives an end iterator and a
        // count of 0 instead of an exception.
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(cache(), error), {}));
    }

    ktest::TempDir dir_;
};

TEST_F(CoverArt, EachFormatsEmbeddedPictureIsWrittenOnceToTheCache)
{
    const std::string picture = Png("one picture");
    std::optional<std::string> first;
    for (const char* extension : {".flac", ".ogg", ".mp3", ".m4a", ".wma"}) {
        SCOPED_TRACE(extension);
        const auto file = copy(extension);
        Embed(file, extension, picture);
        const auto found = url(file);
        ASSERT_TRUE(found);
        ASSERT_TRUE(found->starts_with("file://" + cache().string() + "/")) << *found;
        EXPECT_TRUE(found->ends_with(".png"));
        EXPECT_EQ(ktest::readFile(found->substr(7)), picture);
        // The same picture in another file is the same cached file.
        if (first) {
            // With the count staying 1, the same bytes embedded by five formats map to one cache
            // file name.
            EXPECT_EQ(*found, *first);
        }
        first = found;
        EXPECT_EQ(cached(), 1u);
    }
}

TEST_F(CoverArt, TheFrontCoverBeforeOtherPictures)
{
    const auto file = copy(".flac");
    {
        TagLib::FLAC::File f(file.c_str());
        // The back cover goes in first, so the front cover is chosen by its type, not by its
        // place.
        f.addPicture(FlacPicture(Png("back"), TagLib::FLAC::Picture::BackCover));
        f.addPicture(FlacPicture(Jpeg("front"), TagLib::FLAC::Picture::FrontCover));
        ASSERT_TRUE(f.save());
    }
    const auto found = url(file);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->ends_with(".jpg"));
    EXPECT_EQ(ktest::readFile(found->substr(7)), Jpeg("front"));
}

TEST_F(CoverArt, APictureFileBesideTheMediumInAnyLetterCase)
{
    const auto file = copy(".flac", "Песня 1");
    EXPECT_FALSE(url(file));
    // A directory with a picture's name must be passed over.
    std::filesystem::create_directories(file.parent_path() / "cover.png"); // a folder is no picture
    EXPECT_FALSE(url(file));
    const auto folderJpg = file.parent_path() / "Folder.JPG";
    // The content is a WAV file: a picture beside the medium is picked by its name alone and is
    // never copied to the cache.
    std::filesystem::copy_file(ka::referenceWav(), folderJpg);
    EXPECT_EQ(url(file), "file://" + file.parent_path().string() + "/Folder.JPG");
    const auto coverJpeg = file.parent_path() / "COVER.jpeg";
    std::filesystem::copy_file(ka::referenceWav(), coverJpeg);
    // Once both exist, COVER.jpeg is chosen over Folder.JPG.
    EXPECT_EQ(url(file), "file://" + file.parent_path().string() + "/COVER.jpeg");
    // A name outside the URL's plain characters is percent-encoded.
    const auto odd = dir_.path() / "Моя папка #1";
    std::filesystem::create_directories(odd);
    std::filesystem::copy_file(file, odd / "a.flac");
    std::filesystem::copy_file(ka::referenceWav(), odd / "cover.jpg");
    // The space becomes %20 and '#' becomes %23, so the fragment sign cannot cut the URL.
    EXPECT_EQ(url(odd / "a.flac"), "file://" + dir_.path().string() +
                                       "/%D0%9C%D0%BE%D1%8F%20%D0%BF%D0%B0%D0%BF%D0%BA%D0%B0%20%231/cover.jpg");
    EXPECT_EQ(cached(), 0u);
}

TEST_F(CoverArt, FrontAndAlbumPicturesThenTheAlbumsFirstTrack)
{
    const auto album = [](const std::filesystem::path& file, const char* name) {
        TagLib::FLAC::File f(file.c_str());
        f.tag()->setAlbum(name);
        ASSERT_TRUE(f.save());
    };
    const auto second = copy(".flac", "02 second");
    album(second, "Album");
    EXPECT_FALSE(url(second));
    // The first track of the album (by name, the same extension and album
    // tag) serves the others; a loose track of no album takes none.
    const auto first = copy(".flac", "01 first");
    Embed(first, ".flac", Png("album"));
    album(first, "Album");
    // "00 other" sorts before "01 first" but carries another album tag, so it must be skipped.
    const auto other = copy(".flac", "00 other");
    Embed(other, ".flac", Png("other"));
    album(other, "Other");
    // Same album tag as the first track and an earlier name, but another extension, so it is
    // skipped as well.
    std::filesystem::copy_file(first, first.parent_path() / "00 same album.ogg");
    const auto found = url(second);
    ASSERT_TRUE(found);
    EXPECT_EQ(ktest::readFile(found->substr(7)), Png("album"));
    const auto loose = copy(".flac", "03 loose");
    // A track with no album tag borrows nobody's picture.
    EXPECT_FALSE(url(loose));
    // A picture beside comes first: album, then front.
    const std::string folder = "file://" + second.parent_path().string() + "/";
    std::filesystem::copy_file(ka::referenceWav(), second.parent_path() / "Album.PNG");
    EXPECT_EQ(url(second), folder + "Album.PNG");
    std::filesystem::copy_file(ka::referenceWav(), second.parent_path() / "front.jpg");
    // With Album.PNG still there, front.jpg is taken: the front picture outranks the album one.
    EXPECT_EQ(url(second), folder + "front.jpg");
    // CoverArtFile gives the plain path where CoverArtUrl gives a URL.
    EXPECT_EQ(CoverArtFile(Utf8ToUtf16(second.string()), cache().string()),
              (second.parent_path() / "front.jpg").string());
}

TEST_F(CoverArt, AnEmbeddedPictureThatIsNoneOrTooLargeGivesWayToTheFileBeside)
{
    const auto file = copy(".flac");
    std::filesystem::copy_file(ka::referenceWav(), file.parent_path() / "cover.jpg");
    const std::string beside = "file://" + file.parent_path().string() + "/cover.jpg";
    // Bytes with no picture signature count as no embedded cover.
    Embed(file, ".flac", "plain text, no picture");
    EXPECT_EQ(url(file), beside);
    const auto large = copy(".flac", "large");
    // The 8 signature bytes push the picture just over kMaxCoverBytes.
    Embed(large, ".flac", Png(std::string(kMaxCoverBytes, 'x')));
    EXPECT_EQ(url(large), beside);
    EXPECT_EQ(cached(), 0u);
    // A file that does not exist yields no URL rather than an error.
    EXPECT_FALSE(url(dir_.path() / "missing.flac"));
}

TEST_F(CoverArt, TheCacheKeepsItsNewestPictures)
{
    const auto file = copy(".flac");
    std::optional<std::string> found;
    // Three more distinct pictures than the cache holds, each written over the last.
    for (size_t i = 0; i < kMaxCachedCovers + 3; ++i) {
        {
            TagLib::FLAC::File f(file.c_str());
            // Removing the old pictures first leaves only picture i in the file.
            f.removePictures();
            f.addPicture(FlacPicture(Png("picture " + std::to_string(i)), TagLib::FLAC::Picture::FrontCover));
            ASSERT_TRUE(f.save());
        }
        found = url(file);
        ASSERT_TRUE(found);
    }
    EXPECT_EQ(cached(), kMaxCachedCovers);
    // The cover written last is among those kept after the cache is cut down.
    EXPECT_TRUE(std::filesystem::exists(found->substr(7)));
}

} // namespace
