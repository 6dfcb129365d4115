#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kolvarin {

// The cover picture of a medium, for the desktop's media-player interface:
// a file:// URL, or nothing when the medium has none.
//
// A picture embedded in the file (a FLAC PICTURE block, an Ogg Vorbis
// comment's METADATA_BLOCK_PICTURE, an ID3v2 APIC frame, an MP4 covr atom,
// an ASF WM/Picture; the front cover where the tag marks one, else the
// first) is written once into the cache folder, under a name made from its
// bytes, so the same picture is never written twice; only JPEG, PNG, GIF,
// BMP and WebP pictures of at most kMaxCoverBytes count. Without one, a
// cover.jpg, cover.jpeg, cover.png, folder.jpg, folder.jpeg or folder.png
// beside the file (any letter case) is the cover. The cache keeps at most
// kMaxCachedCovers pictures: writing a new one removes the oldest beyond
// that.
inline constexpr size_t kMaxCoverBytes = 8u << 20;
inline constexpr size_t kMaxCachedCovers = 100;

// The cache is `cacheFolder` (created when missing; the play system's is
// "covers/" in the user folder). Any one thread at a time.
std::optional<std::string> CoverArtUrl(const std::u16string& fileName, const std::string& cacheFolder);

} // namespace kolvarin
