#pragma once

// Quick readers of what a caption needs (artist, title, track) from the
// tags TagLib reads in full for the entry editor: the Vorbis comment of a
// FLAC file or of an Ogg stream (Vorbis, Opus, Speex, FLAC), and the item
// list of an MP4 file. Adding a folder reads thousands of captions; these
// open the file once and read it in one or a few reads, where TagLib's
// parsers take four times as many calls. Every length read is checked
// against the bytes there before it is used.

#include "playback/ktagfile_p.h"
#include "playback/ktaglibtag.h"

namespace kolvarin::captiontags {

enum class TFound {
    Tag, // the file's tag was read into the result
    NoTag, // a file of the format without a tag
    Unknown, // not a file this reader understands; TagLib may
};

// A FLAC file (after an ID3v2 tag, if any) or an Ogg file.
TFound ReadVorbisCaption(const tagfile::TagFile& file, TKTags& basics);
// An MP4 file's moov/udta/meta/ilst items.
TFound ReadMp4Caption(const tagfile::TagFile& file, TKTags& basics);

} // namespace kolvarin::captiontags
