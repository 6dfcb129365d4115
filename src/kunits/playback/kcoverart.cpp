#include "playback/kcoverart.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/xiphcomment.h>

#include "core/text/kstrings.h"
#include "playback/ktagfile_p.h"
#include "playback/ktaglibfile_p.h"

namespace kolvarin {

namespace {

// One embedded picture holds its raw bytes and whether its tag marks it as the front cover, which
// EmbeddedCover prefers over list order.
struct TPicture {
    TagLib::ByteVector Bytes;
    bool Front = false;
};

void AddFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& list, std::vector<TPicture>& out)
{
    for (const TagLib::FLAC::Picture* picture : list)
        out.push_back({picture->data(), picture->type() == TagLib::FLAC::Picture::FrontCover});
}

// Every picture the file's tags carry, as TagLib reads them.
std::vector<TPicture> EmbeddedPictures(TagLib::File* file)
{
    // Each tag kind is tried by dynamic_cast and the checks are independent, so pictures keep
    // their tag order within a kind and the order of these blocks across kinds.
    std::vector<TPicture> pictures;
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file))
        AddFlacPictures(flac->pictureList(), pictures);
    if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag()))
        AddFlacPictures(xiph->pictureList(), pictures);
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file); mpeg && mpeg->ID3v2Tag())
        for (const TagLib::ID3v2::Frame* frame : mpeg->ID3v2Tag()->frameList("APIC"))
            if (auto* apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame))
                pictures.push_back({apic->picture(), apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover});
    // MP4 cover items carry no picture type here, so every one counts as a front cover and the
    // first of them wins.
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file); mp4 && mp4->tag() && mp4->tag()->contains("covr"))
        for (const TagLib::MP4::CoverArt& art : mp4->tag()->item("covr").toCoverArtList())
            pictures.push_back({art.data(), true});
    if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file); asf && asf->tag())
        for (const TagLib::ASF::Attribute& attribute : asf->tag()->attribute("WM/Picture")) {
            const TagLib::ASF::Picture picture = attribute.toPicture();
            // Attributes that do not decode to a valid picture are skipped, and the search goes on
            // with the rest.
            if (picture.isValid())
                pictures.push_back({picture.picture(), picture.type() == TagLib::ASF::Picture::FrontCover});
        }
    return pictures;
}

// The file extension of a picture by its first bytes; none for anything
// else, which no desktop would show.
const char* PictureExtension(std::string_view bytes)
{
    // Only the leading bytes decide the format. The extension becomes part of the cache name, and
    // nullptr makes CachedPicture refuse the picture.
    if (bytes.starts_with("\x89PNG\r\n\x1A\n"))
        return ".png";
    if (bytes.starts_with("\xFF\xD8\xFF"))
        return ".jpg";
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
        return ".gif";
    if (bytes.starts_with("BM"))
        return ".bmp";
    // The size check stops substr from throwing on a buffer shorter than eight bytes and
    // guarantees four bytes to compare.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
        return ".webp";
    return nullptr;
}

// 64-bit FNV-1a: the same bytes give the same name in every run.
uint64_t ContentHash(std::string_view bytes)
{
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

std::string Hex(uint64_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // The text has a fixed width of sixteen lowercase digits, filled from the right four bits at a
    // time; for example, 255 gives 00000000000000ff.
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = kDigits[value & 15];
    return text;
}

// Removes the oldest pictures of the cache beyond the bound, never `kept`
// (the one just written: a coarse clock gives several the same time).
void TrimCache(const std::filesystem::path& folder, const std::filesystem::path& kept)
{
    std::error_code error;
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path() != kept && entry.is_regular_file(error))
            files.emplace_back(entry.last_write_time(error), entry.path());
    // kept is left out of files, so trimming starts only once kMaxCachedCovers other files are
    // present.
    if (files.size() < kMaxCachedCovers)
        return;
    std::sort(files.begin(), files.end());
    // This removes files.size() - kMaxCachedCovers + 1 entries, the oldest first, with ties broken
    // by path. With 100 others only index 0 goes, which leaves 99 files plus kept, exactly the
    // bound.
    for (size_t i = 0; i + kMaxCachedCovers <= files.size(); ++i)
        std::filesystem::remove(files[i].second, error);
}

// The cached copy of an embedded picture, written when it is not there yet.
std::optional<std::string> CachedPicture(const TagLib::ByteVector& picture, const std::string& cacheFolder)
{
    if (picture.isEmpty() || picture.size() > kMaxCoverBytes)
        return std::nullopt;
    const std::string_view bytes(picture.data(), picture.size());
    const char* extension = PictureExtension(bytes);
    if (!extension)
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(cacheFolder, error);
    std::filesystem::create_directories(folder, error);
    // Two pictures share a cache file only when both the hash and the byte count agree, so the
    // same picture taken from different media maps to one entry.
    const std::string name =
        (folder / (Hex(ContentHash(bytes)) + "-" + std::to_string(bytes.size()) + extension)).string();
    int64_t size = 0;
    // A present file of the expected size is taken as the same picture and is not written again.
    if (tagfile::IsRegularFile(name, &size) && static_cast<size_t>(size) == bytes.size()) {
        // Used again: the newest for the cache's bound.
        ::utimensat(AT_FDCWD, name.c_str(), nullptr, 0);
        return name;
    }
    if (!tagfile::WriteFileAtomically(Utf8ToUtf16(name), bytes))
        return std::nullopt;
    // Trimming runs only after a new file is written, and it gets that file's name so the new file
    // is never removed.
    TrimCache(folder, name);
    return name;
}

std::optional<std::string> EmbeddedCover(const std::string& path, const std::string& cacheFolder)
{
    taglibfile::TKTagLibFile opened(path, path, false);
    TagLib::File* file = opened.File();
    if (!file)
        return std::nullopt;
    const std::vector<TPicture> pictures = EmbeddedPictures(file);
    if (pictures.empty())
        return std::nullopt;
    const auto front = std::find_if(pictures.begin(), pictures.end(), [](const TPicture& p) { return p.Front; });
    // Only one picture is tried. If the chosen one is too large or of an unknown format, no other
    // embedded picture is used, and the caller falls back to the folder.
    return CachedPicture(front != pictures.end() ? front->Bytes : pictures.front().Bytes, cacheFolder);
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// cover.* before folder.*, front.* and album.*, JPEG before PNG, in any
// letter case.
std::optional<std::string> CoverBeside(const std::string& path)
{
    static constexpr std::array<std::string_view, 12> kNames = {"cover.jpg",   "cover.jpeg", "cover.png",  "folder.jpg",
                                                                "folder.jpeg", "folder.png", "front.jpg",  "front.jpeg",
                                                                "front.png",   "album.jpg",  "album.jpeg", "album.png"};
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> best;
    // rank is the index in kNames, or kNames.size() for any other name, so only listed names can
    // win. For example, Folder.JPG gets rank 3 and loses to cover.png at rank 2, whatever order
    // readdir gives.
    size_t bestRank = kNames.size();
    size_t seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (++seen > kMaxFolderEntries)
            break;
        const std::string lower = LowerAscii(entry->d_name);
        const auto rank = static_cast<size_t>(std::find(kNames.begin(), kNames.end(), lower) - kNames.begin());
        int64_t size = 0;
        const std::string candidate = (folder / entry->d_name).string();
        // The rank is compared before IsRegularFile, so only a name that would improve the result
        // is checked on disk. Empty files and non-regular entries with a listed name are passed
        // over.
        if (rank < bestRank && tagfile::IsRegularFile(candidate, &size) && size > 0) {
            bestRank = rank;
            best = candidate;
        }
    }
    ::closedir(dir);
    return best;
}

// The album tag of a file; empty when it has none or cannot be read.
TagLib::String AlbumOf(const std::string& path)
{
    taglibfile::TKTagLibFile opened(path, path, false);
    TagLib::File* file = opened.File();
    return file && file->tag() ? file->tag()->album() : TagLib::String();
}

// The album's first track: of the files of the folder with the medium's
// extension (any letter case), in name order, the first whose album tag is
// the medium's; none when that is the medium itself or the medium names no
// album. At most kMaxAlbumCandidates files before it are read.
std::optional<std::string> FirstTrackOfAlbum(const std::string& path)
{
    const std::filesystem::path medium(path);
    const std::string extension = LowerAscii(medium.extension().string());
    const TagLib::String album = AlbumOf(path);
    if (extension.empty() || album.isEmpty())
        return std::nullopt;
    const std::filesystem::path folder = medium.parent_path();
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    size_t seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (++seen > kMaxFolderEntries)
            break;
        const std::string name = entry->d_name;
        // Names are compared byte by byte with the medium's own name, so the medium itself is
        // never kept. For medium 03.flac, the names 01.flac and 02.FLAC pass and 04.flac does not.
        if (LowerAscii(std::filesystem::path(name).extension().string()) == extension &&
            name < medium.filename().string())
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    // The cap applies after sorting, so the kMaxAlbumCandidates names that sort first are the only
    // ones whose tags are read.
    names.resize(std::min(names.size(), kMaxAlbumCandidates));
    for (const std::string& name : names) {
        const std::string track = (folder / name).string();
        if (tagfile::IsRegularFile(track) && AlbumOf(track) == album)
            return track;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> CoverArtFile(const std::u16string& fileName, const std::string& cacheFolder)
{
    std::error_code error;
    const std::string path = std::filesystem::absolute(Utf16ToFileName(fileName), error).string();
    if (error || path.empty())
        return std::nullopt;
    if (auto embedded = EmbeddedCover(path, cacheFolder))
        return embedded;
    if (auto beside = CoverBeside(path))
        return beside;
    // Only the earlier file's embedded picture is looked for, since the pictures beside it in the
    // same folder were already checked.
    if (auto first = FirstTrackOfAlbum(path))
        return EmbeddedCover(*first, cacheFolder);
    return std::nullopt;
}

std::optional<std::string> CoverArtUrl(const std::u16string& fileName, const std::string& cacheFolder)
{
    const std::optional<std::string> file = CoverArtFile(fileName, cacheFolder);
    return file ? std::optional("file://" + PercentEncoded(*file)) : std::nullopt;
}

} // namespace kolvarin
