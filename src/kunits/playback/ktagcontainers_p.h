#pragma once

// Tags kept by containers that our ID3 and APE readers and TagLib's
// classes do not read as they are: a WAV file's RIFF INFO list and "id3 "
// chunk, an AIFF file's ID3 chunk and name texts, a DSF file's ID3v2 tag at
// its metadata offset, ID3 and APE tags around True Audio, a tracker
// module's title, and the metadata FFmpeg's demuxers read from the header
// of the rest (Matroska, WebM, CAF, RealAudio ...). Each gives the neutral
// result for a file that is not of its kind. Every chunk walk is bounded by
// kMaxChunks and every text is cut as the other readers cut it. Any one
// thread at a time per call; nothing throws.

#include <cstddef>
#include <string>

#include "playback/ktagcaption.h"

namespace kolvarin::containertags {

inline constexpr size_t kMaxChunks = 4096;

// Empty fields of `into` (and its gains that it lacks) taken from `from`.
void FillMissing(TKTags& into, const TKTags& from);

// ID3v2 at the start, else what it lacks from an APE tag at the end, then
// from an ID3v1 record (True Audio, and any file an ID3 or APE tag may
// surround).
TKTags ReadID3AndAPE(const std::u16string& fileName);
TKTags ReadRiffTags(const std::u16string& fileName);
TKTags ReadAiffTags(const std::u16string& fileName);
TKTags ReadDsfTags(const std::u16string& fileName);
// The title of a ProTracker, FastTracker 2, Scream Tracker 2 and 3,
// Impulse Tracker or MultiTracker module, by the file's extension.
TKTags ReadModuleTitle(const std::u16string& fileName);
// The container's metadata as FFmpeg's demuxer reads it with the header.
TKTags ReadContainerTags(const std::u16string& fileName);

} // namespace kolvarin::containertags
