/*
 * Reads caption texts from containers whose tags sit in chunks, at offsets or in module headers,
 * and gives FFmpeg the rest. The RIFF and AIFF readers walk chunks through a cached ReadWindow,
 * take the first ID3 chunk through ID3v2At and the first plain text fields, then merge them with
 * FillMissing so the ID3 values take priority. DSF and True Audio combine ID3v2 with APE (and, for
 * True Audio, ID3v1) the same way. Every text goes through Text, so chunk, module and FFmpeg texts
 * are decoded and cut alike.
 */
#include "playback/ktagcontainers_p.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <array>
#include <string_view>

#include "base/bytereader.h"
#include "core/settings/ksystemtypes.h"
#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"
#include "playback/kapetag.h"
#include "playback/kid3v1.h"
#include "playback/kid3v2.h"
#include "playback/ktagfile_p.h"
#include "playback/ktaglibtag.h"
#include "playback/ktagtext_p.h"

namespace kolvarin::containertags {

namespace {

// A text of a chunk or a module: what UTF-8 or Windows-1252 makes of its
// bytes up to a NUL, trimmed and cut as every kept text is.
constexpr size_t kMaxTextBytes = 3 * TKTagLibTag::kMaxFieldLength;

// Gives the byte view as unsigned bytes for the Le32, Be32 and Le64 readers.
const uint8_t* Data(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

std::u16string Text(std::string_view bytes)
{
    // The bytes are cut before decoding, then the decoded text is cut to kMaxFieldLength UTF-16
    // units. The byte limit of three times the field length fits a full field of three-byte UTF-8
    // characters.
    std::u16string text = tagtext::TrimWide(DecodeEightBitText(tagtext::UpToNul(bytes.substr(0, kMaxTextBytes))));
    if (text.size() > TKTagLibTag::kMaxFieldLength)
        text.resize(TKTagLibTag::kMaxFieldLength);
    return text;
}

// The leading decimal digits of a track text ("7/12").
int TrackOf(std::u16string_view text)
{
    long long track = 0;
    // Everything from the first '/' on is dropped: "7/12" gives "7" and then 7.
    const std::string number = Utf16ToUtf8(text.substr(0, text.find(u'/')));
    // Text that does not parse or lies outside 0..65535 gives 0, which means no track.
    return tagtext::ParseInteger(tagtext::TrimAnsi(number), 0, 65535, track) ? static_cast<int>(track) : 0;
}

TKTags TagsOf(const TID3v2& tag)
{
    return {tag.Title(), tag.Artist(), tag.Album(), tag.Track(), tag.ReplayGain(), tag.AlbumArtist()};
}

// An ID3v2 tag kept at start within length bytes.
TKTags ID3v2At(const std::u16string& fileName, uint64_t start, uint64_t length)
{
    TID3v2 tag;
    // Offsets above INT64_MAX give the neutral result, since they cannot be cast to the signed
    // offsets ReadFromFile takes.
    if (start > INT64_MAX || length > INT64_MAX ||
        !tag.ReadFromFile(fileName, static_cast<int64_t>(start), static_cast<int64_t>(length)) || !tag.Exists())
        return {};
    return TagsOf(tag);
}

TKTags APEOf(const std::u16string& fileName)
{
    TAPEtag tag;
    if (!tag.ReadFromFile(fileName) || !tag.Exists())
        return {};
    // A negative APE track counts as none.
    return {tag.Title(), tag.Artist(), tag.Album(), tag.Track() > 0 ? tag.Track() : 0, tag.ReplayGain(), {}};
}

// A chunk's four-character name, its body and where the next one starts.
struct TChunk {
    std::string Id;
    // Body is the offset just past the 8-byte header. Size is the declared size clamped to the
    // walk's end, and Next includes the pad byte.
    uint64_t Body = 0, Size = 0, Next = 0;
};

// The chunks of a RIFF (little-endian sizes) or IFF (big-endian) file in
// [from, end); a chunk that overruns that is cut there.
template <class Visit>
void WalkChunks(tagfile::ReadWindow& file, uint64_t from, uint64_t end, bool bigEndian, Visit&& visit)
{
    // Clamping to the file size keeps a declared end that lies past the end of the file from
    // driving reads.
    end = std::min(end, file.Size());
    uint64_t pos = from;
    // Each chunk needs a full 8-byte header, and the loop stops after kMaxChunks chunks even when
    // the sizes keep it inside the range.
    for (size_t n = 0; n < kMaxChunks && pos + 8 <= end; ++n) {
        const std::string_view header = file.At(pos, 8);
        if (header.size() != 8)
            return;
        TChunk chunk;
        chunk.Id.assign(header.substr(0, 4));
        chunk.Body = pos + 8;
        const uint64_t size = bigEndian ? Be32(Data(header) + 4) : Le32(Data(header) + 4);
        // A chunk claiming more than remains is cut at end, so Next lands at or past end and the
        // loop stops.
        chunk.Size = std::min(size, end - chunk.Body);
        // The pad byte follows the declared size: a 5-byte body at 12 starts at 20 and the next
        // chunk at 26.
        chunk.Next = chunk.Body + chunk.Size + (size & 1);
        visit(chunk);
        pos = chunk.Next;
    }
}

// The texts of a LIST chunk of type INFO.
TKTags InfoList(tagfile::ReadWindow& file, const TChunk& list)
{
    TKTags tags;
    // The walk starts 4 bytes into the body to skip the list's type, and stays within the list's
    // clamped size.
    WalkChunks(file, list.Body + 4, list.Body + list.Size, false, [&](const TChunk& item) {
        // Deferred, so only the items that match a wanted name are read and decoded.
        const auto text = [&] {
            return Text(file.At(item.Body, static_cast<size_t>(std::min<uint64_t>(item.Size, kMaxTextBytes))));
        };
        // Each field keeps the first non-empty value; later duplicates are ignored.
        if (item.Id == "INAM" && tags.Title.empty())
            tags.Title = text();
        else if (item.Id == "IART" && tags.Artist.empty())
            tags.Artist = text();
        else if (item.Id == "IPRD" && tags.Album.empty())
            tags.Album = text();
        else if ((item.Id == "ITRK" || item.Id == "IPRT") && tags.Track == 0)
            tags.Track = TrackOf(text());
    });
    return tags;
}

} // namespace

void FillMissing(TKTags& into, const TKTags& from)
{
    for (auto field : {&TKTags::Title, &TKTags::Artist, &TKTags::Album, &TKTags::AlbumArtist})
        if ((into.*field).empty())
            into.*field = from.*field;
    if (into.Track == 0)
        into.Track = from.Track;
    // A gain field counts as missing when it tests false, and only then is it taken from `from`.
    for (auto field :
         {&TKReplayGain::TrackGain, &TKReplayGain::TrackPeak, &TKReplayGain::AlbumGain, &TKReplayGain::AlbumPeak})
        if (!(into.Gain.*field))
            into.Gain.*field = from.Gain.*field;
}

TKTags ReadID3AndAPE(const std::u16string& fileName)
{
    // Starts at offset 0 with the largest length, so ID3v2 has first say. APE and then ID3v1 only
    // fill gaps, which gives the priority ID3v2, then APE, then ID3v1.
    TKTags tags = ID3v2At(fileName, 0, INT64_MAX);
    FillMissing(tags, APEOf(fileName));
    TID3v1 v1;
    if (v1.ReadFromFile(fileName) && v1.Exists())
        FillMissing(tags,
                    {AnsiToUtf16(v1.Title()), AnsiToUtf16(v1.Artist()), AnsiToUtf16(v1.Album()), v1.Track(), {}, {}});
    return tags;
}

TKTags ReadRiffTags(const std::u16string& fileName)
{
    const tagfile::TagFile file(fileName, false);
    tagfile::ReadWindow window(file);
    const std::string_view head = window.At(0, 12);
    // The 12-byte RIFF/WAVE header must be complete before chunks are walked.
    if (head.size() != 12 || head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE")
        return {};
    TKTags id3, info;
    WalkChunks(window, 12, window.Size(), false, [&](const TChunk& chunk) {
        // A chunk that yields an empty tag leaves id3 neutral, so a later ID3 chunk is still
        // tried.
        if ((chunk.Id == "id3 " || chunk.Id == "ID3 ") && id3 == TKTags())
            id3 = ID3v2At(fileName, chunk.Body, chunk.Size);
        else if (chunk.Id == "LIST" && window.At(chunk.Body, 4) == "INFO" && info == TKTags())
            info = InfoList(window, chunk);
    });
    // The ID3 chunk is the richer tag where a tagger wrote both.
    FillMissing(id3, info);
    return id3;
}

TKTags ReadAiffTags(const std::u16string& fileName)
{
    const tagfile::TagFile file(fileName, false);
    tagfile::ReadWindow window(file);
    const std::string_view head = window.At(0, 12);
    if (head.size() != 12 || head.substr(0, 4) != "FORM" ||
        (head.substr(8, 4) != "AIFF" && head.substr(8, 4) != "AIFC"))
        return {};
    TKTags id3, texts;
    // IFF sizes are big-endian, unlike RIFF's.
    WalkChunks(window, 12, window.Size(), true, [&](const TChunk& chunk) {
        const auto text = [&] {
            return Text(window.At(chunk.Body, static_cast<size_t>(std::min<uint64_t>(chunk.Size, kMaxTextBytes))));
        };
        if ((chunk.Id == "ID3 " || chunk.Id == "id3 ") && id3 == TKTags())
            id3 = ID3v2At(fileName, chunk.Body, chunk.Size);
        else if (chunk.Id == "NAME" && texts.Title.empty())
            texts.Title = text();
        else if (chunk.Id == "AUTH" && texts.Artist.empty())
            texts.Artist = text();
    });
    FillMissing(id3, texts);
    return id3;
}

TKTags ReadDsfTags(const std::u16string& fileName)
{
    uint64_t metadata = 0, size = 0;
    {
        const tagfile::TagFile file(fileName, false);
        // The 28-byte header must be whole and start with "DSD ".
        const std::string head = file.ReadAt(0, 28);
        if (head.size() != 28 || !head.starts_with("DSD "))
            return {};
        // The 64-bit little-endian value at byte 20 is taken as the metadata offset.
        metadata = Le64(Data(head) + 20);
        size = static_cast<uint64_t>(file.Size());
    }
    // An offset inside the 28-byte header, including 0, or at or past the end of the file skips
    // ID3v2; the tag may run to the end of the file.
    TKTags tags = metadata >= 28 && metadata < size ? ID3v2At(fileName, metadata, size - metadata) : TKTags();
    FillMissing(tags, APEOf(fileName));
    return tags;
}

TKTags ReadModuleTitle(const std::u16string& fileName)
{
    const std::u16string ext = WideLowerCase(ExtractFileExtW(fileName));
    const tagfile::TagFile file(fileName, false);
    // Each branch below checks that the possibly shorter head covers its slice before cutting it.
    // Several formats also need a signature, so a file whose extension lies gives no title.
    const std::string head = file.ReadAt(0, 64);
    const auto title = [&](size_t at, size_t length) {
        // Only the title is set; a module gives no artist, album, track or gain.
        return TKTags{Text(std::string_view(head).substr(at, length)), {}, {}, 0, {}, {}};
    };
    if (ext == u".mod" && head.size() >= 20)
        return title(0, 20);
    if (ext == u".stm" && head.size() >= 29 && head[28] == '\x1A')
        return title(0, 20);
    if (ext == u".s3m" && head.size() >= 48 && head.substr(44, 4) == "SCRM")
        return title(0, 28);
    if (ext == u".xm" && head.starts_with("Extended Module: ") && head.size() >= 37)
        return title(17, 20);
    if (ext == u".it" && head.starts_with("IMPM") && head.size() >= 30)
        return title(4, 26);
    if (ext == u".mtm" && head.starts_with("MTM") && head.size() >= 24)
        return title(4, 20);
    return {};
}

TKTags ReadContainerTags(const std::u16string& fileName)
{
    const std::string name = Utf16ToFileName(fileName);
    // FFmpeg opens anything; a pipe would wait for a writer.
    if (!tagfile::IsRegularFile(name))
        return {};
    AVFormatContext* context = nullptr;
    // On failure there is no context to close, so returning here leaks nothing.
    if (avformat_open_input(&context, name.c_str(), nullptr, nullptr) != 0)
        return {};
    // The container's own, else the first sound's (Ogg and Matroska keep
    // them on the stream).
    std::array<const AVDictionary*, 2> dictionaries = {context->metadata, nullptr};
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            dictionaries[1] = context->streams[i]->metadata;
            break;
        }
    // Searches the container first, then the stream, and skips empty values, so an empty container
    // title lets the stream's title through.
    const auto value = [&](const char* key) -> std::string_view {
        for (const AVDictionary* dictionary : dictionaries)
            if (const AVDictionaryEntry* entry = av_dict_get(dictionary, key, nullptr, 0); entry && *entry->value)
                return entry->value;
        return {};
    };
    // The track text is cut like the others before TrackOf reads its leading number.
    TKTags tags{
        Text(value("title")),       Text(value("artist")), Text(value("album")), TrackOf(Text(value("track"))), {},
        Text(value("album_artist"))};
    // Only non-empty gain texts go to TakeGainItem, together with the key they were found under.
    for (const char* key :
         {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK"})
        if (const std::string_view text = value(key); !text.empty())
            TakeGainItem(tags.Gain, key, text, TGainKeys::ReplayGain, fileName);
    // Every view from value points into FFmpeg's dictionaries, so all texts are copied into tags
    // before the context is freed here.
    avformat_close_input(&context);
    return tags;
}

} // namespace kolvarin::containertags
