#pragma once

// FFmpeg's Ogg demuxer holds each header packet whole (in its page buffer,
// a copy, the codec's extradata and the tags it parses from it), so a
// comment of 100 MiB costs several times that to open. The decoder needs the
// identification and setup headers only: the comment (Vorbis, Opus, FLAC,
// Theora) and FLAC's other metadata blocks may be emptied. The filter
// presents the file with each such packet above a bound replaced by an
// empty one of its kind.
// Every page keeps its place in the stream (a page left with no packet in it
// stays as an empty one), its sequence number and a correct CRC, and every
// byte after the rewritten pages moves by the same amount, so the
// demuxer's seeks by byte offset land where they would in the file.

#include <cstdint>
#include <memory>

#include "audio/byte_source.h"

namespace kolvarin::audio {

// Far above any tag block a player reads; a comment is never needed to decode.
inline constexpr std::int64_t kOggHeaderPacketBound = std::int64_t{1} << 20;

// The source itself when it cannot seek, is no Ogg file, holds no such
// packet above the bound or does not parse as an Ogg file should (the
// demuxer then meets it as it is); else a source reading through it.
// The source is read from its start.
std::unique_ptr<ByteSource> withSmallOggHeaders(std::unique_ptr<ByteSource> source,
                                                std::int64_t bound = kOggHeaderPacketBound);

} // namespace kolvarin::audio
