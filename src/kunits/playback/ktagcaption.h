#pragma once

#include <string>

#include "playback/ktagreplaygain.h"

namespace kolvarin {

struct TKPlaylistEntry;

// Playlist captions and track texts from a file's tags, for adding media and
// for playing with the tag settings on. Each call reads the file afresh;
// one thread at a time. A file without a usable tag gives the neutral result.

// The texts of a tag that say what a medium is.
struct TKTags {
    std::u16string Title;
    std::u16string Artist;
    std::u16string Album;
    int Track = 0; // 0: none
    TKReplayGain Gain;
    std::u16string AlbumArtist; // empty: none

    bool operator==(const TKTags&) const = default;
};

// "artist - title" of the APE tag; empty when either is missing.
std::u16string GetAPETagCaption(const std::u16string& fileName);
// The same from the ID3v2 tag, else from the ID3v1 tag; empty when no tag
// has both.
std::u16string GetID3TagCaption(const std::u16string& fileName);
// The APE tag's track number as decimal text; "00" when there is none.
std::string GetAPETagTrack(const std::u16string& fileName);
// The track number of the ID3v2 tag when there is one, else of the ID3v1
// tag, as decimal text; "00" when none.
std::string GetID3TagTrack(const std::u16string& fileName);

// Which tag a file carries, by its extension: ID3 for MPEG audio, APE for
// Musepack, Monkey's Audio, WavPack, OptimFROG and TAK (our own readers as
// designed); ID3 and APE around True Audio, RIFF INFO and ID3 chunks of
// WAV, the ID3 chunk of AIFF, the metadata ID3v2 of DSF, tracker modules'
// titles, FFmpeg's reading of other containers (ktagcontainers_p.h); a
// Vorbis comment for FLAC, Ogg Vorbis, Opus and Speex, MP4 atoms for MP4
// audio, ASF attributes for Windows Media (TagLib's, with quick readers of
// their own for captions).
enum class TTagReader { None, ID3, APE, ID3AndAPE, Riff, Aiff, Dsf, Module, Container, VorbisComment, MP4, ASF };
TTagReader TagReaderOfFileName(const std::u16string& fileName);
// True for the tags TagLib reads and writes in full (TKTagLibTag).
inline bool IsTagLibTag(TTagReader reader) { return reader >= TTagReader::VorbisComment; }

// The caption ("artist - title", empty unless the tag has both) and the
// track text ("00" when none) of the file's tag, read once by the file's
// reader.
struct TKTagCaption {
    std::u16string Caption;
    std::string Track = "00";
};
// `otherwise` reads a file whose extension names no reader: playing a file
// of the audio library looks for an ID3 tag in any file that carries no
// other kind.
TKTagCaption ReadTagCaption(const std::u16string& fileName, TTagReader otherwise = TTagReader::None);
// The texts of the file's tag, read by the file's reader.
TKTags ReadTags(const std::u16string& fileName, TTagReader otherwise = TTagReader::None);

// What playing a file with tag reading on does to its entry with the texts
// read from its tag: the tag's caption replaces the entry's when not empty,
// its track when not "00". True when the entry changed.
bool ApplyTagCaption(TKPlaylistEntry& entry, const TKTags& tags);

} // namespace kolvarin
