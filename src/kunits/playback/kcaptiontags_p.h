#pragma once

// Quick readers of what a caption and the play system need (artist, title,
// album, track, ReplayGain) from the tags TagLib reads in full for the entry
// editor: the Vorbis comment of a FLAC file or of an Ogg stream (Vorbis,
// Opus, Speex, FLAC), and the item list of an MP4 file. Adding a folder reads
// thousands of captions; these open the file once and read it in one or a
// few reads, where TagLib's parsers take four times as many calls.
//
// What a read may take is bounded whatever the file says: a Vorbis comment
// is walked field by field, a field that is not wanted is passed over
// without reading it, a wanted one is read only as far as its text is kept,
// and no more than kMaxFields fields and kMaxPages Ogg pages are visited. A
// comment cut short by the bounds or by damage gives what was read before:
// it is not handed to TagLib, which would take the whole packet.

#include <cstddef>
#include <string>

#include "playback/ktagcaption.h"
#include "playback/ktagfile_p.h"

namespace kolvarin::captiontags {

inline constexpr size_t kMaxFields = 65536;
inline constexpr size_t kMaxPages = 65536;

enum class TFound {
    Tag, // the file's tag was read into the result
    NoTag, // a file of the format without a tag
    Unknown, // not a file this reader understands; TagLib may
};

// A FLAC file (after an ID3v2 tag, if any) or an Ogg file. fileName names
// the file in the log (a gain that is not one).
TFound ReadVorbisCaption(const tagfile::TagFile& file, const std::u16string& fileName, TKTags& basics);
// An MP4 file's moov/udta/meta/ilst items.
TFound ReadMp4Caption(const tagfile::TagFile& file, const std::u16string& fileName, TKTags& basics);

} // namespace kolvarin::captiontags
