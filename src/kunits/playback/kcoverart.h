#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kolvarin {

// The cover picture of a medium: what the desktop's media-player interface
// names as the art and the player's own windows show.
//
// A picture embedded in the file (a FLAC PICTURE block, an Ogg Vorbis
// comment's METADATA_BLOCK_PICTURE, an ID3v2 APIC frame, an MP4 covr atom,
// an ASF WM/Picture; the front cover where the tag marks one, else the
// first) is written once into the cache folder, under a name made from its
// bytes, so the same picture is never written twice; only JPEG, PNG, GIF,
// BMP and WebP pictures of at most kMaxCoverBytes count. Without one, a
// cover, folder, front or album picture (.jpg, .jpeg or .png, in that order
// of names, any letter case) beside the file is the cover; without that,
// the embedded picture of the album's first track (of the files of the
// folder with the same extension and album tag, the one whose name sorts
// first). The cache keeps at most kMaxCachedCovers pictures: writing a new
// one removes the oldest beyond that. A folder is looked at for its first
// kMaxFolderEntries entries only, and the tags of at most
// kMaxAlbumCandidates files before the medium are read for its album.
inline constexpr size_t kMaxCoverBytes = 8u << 20;
inline constexpr size_t kMaxCachedCovers = 100;
inline constexpr size_t kMaxFolderEntries = 10000;
inline constexpr size_t kMaxAlbumCandidates = 32;

// The cache is `cacheFolder` (created when missing; the play system's is
// "covers/" in the user folder, which the playlist's covers share). Any
// thread; several may share a folder, since each picture is put in place by
// one rename under a name of its bytes. Reads the disk.
// The cover as a native file name, or nothing when the medium has none.
std::optional<std::string> CoverArtFile(const std::u16string& fileName, const std::string& cacheFolder);
// The same as a file:// URL.
std::optional<std::string> CoverArtUrl(const std::u16string& fileName, const std::string& cacheFolder);

} // namespace kolvarin
