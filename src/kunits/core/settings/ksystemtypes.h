#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kolvarin {

// The kind of media an entry is, decided from its file name or URL; the play
// system, the playlist sort and the accepted-extension list branch on it.
enum class TSystemType : uint8_t {
    None = 0, // not playable
    BassFile = 1, // audio file played by the audio library
    BassStream = 2, // internet audio stream
    DirectXVideo = 3, // video file; also every unknown extension
    DirectXAudio = 4, // audio file the audio library does not play
    DirectXStream = 5, // video stream URL (.asx or .wmv)
    DVD = 6,
    CDTrack = 7, // music CD track
};

// The generations of the known extensions: the first lists, then the formats
// FFmpeg plays that users have (Opus, Matroska audio, WebM, DSD ...). A
// stored accepted-extension list says which generation it knew, so a later
// program adds what came after and leaves a type the user removed removed.
inline constexpr uint8_t kFirstExtensionGeneration = 1;
inline constexpr uint8_t kExtensionGeneration = 2;

// One row of a format table. The texts are short 8-bit strings of at most
// kFormatTextMax characters.
struct TFormatRecord {
    std::string_view Extension; // upper case with the dot: ".WAV"
    std::string_view IconFile = {}; // below data/icons/: "wav.ico"
    std::string_view Description = {}; // "Wavestream (*.wav)"
    bool BuiltIn = false; // plays without extra codecs
    bool ShowInFileTypes = false; // listed on the file-types page
    uint8_t Generation = kFirstExtensionGeneration; // of the known extensions that brought it
};
inline constexpr size_t kFormatTextMax = 50;

// The lists of file types group the tables under three headings.
enum class TFormatGroup : uint8_t { Audio, Video, Other };

// A format table: row 0 is a pseudo row (a type name that never matches a
// file name), the data rows follow.
struct TFormatTable {
    std::span<const TFormatRecord> Records;
    TSystemType Type; // None for the other table

    std::span<const TFormatRecord> Rows() const { return Records.subspan(1); }
    // Audio: both audio tables and the music CD table; Video: the video and
    // DVD tables; Other: the other table.
    TFormatGroup Group() const
    {
        switch (Type) {
        case TSystemType::BassFile:
        case TSystemType::DirectXAudio:
        case TSystemType::CDTrack: return TFormatGroup::Audio;
        case TSystemType::DirectXVideo:
        case TSystemType::DVD: return TFormatGroup::Video;
        default: return TFormatGroup::Other;
        }
    }
};

// The six format tables: audio library, DirectShow audio, DirectShow video,
// DVD, music CD and the other types (the playlists). Registration and the
// file-type lists take all six.
std::span<const TFormatTable> FormatTables();
// The first five, the media tables, in the system-type lookup's order: the
// lookup, the known extensions and the open dialog's filter take only these.
std::span<const TFormatTable> MediaFormatTables();
// The data rows of the group's tables, in table order.
std::vector<TFormatRecord> FormatRows(TFormatGroup group);

// The text after the last '.' of the name's last part, with its dot; empty
// when there is none. The last part follows the last '/', '\' or ':'.
std::u16string ExtractFileExtW(std::u16string_view fileName);

// The system type of a file name or URL. With acceptAllFiles false, a local
// name whose upper-cased extension is not in acceptedExtensions is None.
// Pure: no logging, no state.
TSystemType SystemTypeOfFileName(std::u16string_view fileName, bool acceptAllFiles,
                                 const std::vector<std::string>& acceptedExtensions);

} // namespace kolvarin
