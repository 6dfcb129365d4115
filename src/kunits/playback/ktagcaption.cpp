/*
 * Turns a media file's tags into a playlist caption and track text. TagReaderOfFileName picks a
 * reader by extension, and ReadTags passes the file to the local ID3 or APE reader, to a container
 * reader or to the TagLib path, each of which returns a TKTags. CaptionOf reduces that to "artist
 * - title" plus a track text, and the Get* helpers, ReadTagCaption and ApplyTagCaption all build
 * on it. A reader that finds nothing returns a default TKTags, which gives an empty caption and
 * "00".
 */
#include "playback/ktagcaption.h"

#include "core/playlist/kplaylist.h"
#include "core/settings/ksystemtypes.h"
#include "core/text/kstrings.h"
#include "playback/kapetag.h"
#include "playback/kcaptiontags_p.h"
#include "playback/kid3v1.h"
#include "playback/kid3v2.h"
#include "playback/ktagcontainers_p.h"
#include "playback/ktaglibtag.h"

namespace kolvarin {

namespace {

// Both parts are required, so artist "A" with an empty title gives an empty caption rather than "A
// - ", and callers can treat empty as no caption.
std::u16string Caption(const std::u16string& artist, const std::u16string& title)
{
    if (artist.empty() || title.empty())
        return {};
    return artist + u" - " + title;
}

// Zero stands for no track and becomes "00", the text ApplyTagCaption skips; any other value is
// plain decimal, so 7 gives "7", not "07".
std::string TrackText(long long track) { return track == 0 ? "00" : std::to_string(track); }

TKTags ReadAPE(const std::u16string& fileName)
{
    TAPEtag tag;
    // The result of ReadFromFile is not checked; Exists alone decides whether there is a tag.
    tag.ReadFromFile(fileName);
    if (!tag.Exists())
        return {};
    // The album artist stays empty here, because this reader takes none from the APE tag.
    return {tag.Title(), tag.Artist(), tag.Album(), static_cast<int>(tag.Track()), tag.ReplayGain(), {}};
}

// The ID3v2 tag decides the track when there is one; the texts fall back to
// the ID3v1 tag when the ID3v2 one lacks artist or title.
TKTags ReadID3(const std::u16string& fileName)
{
    TKTags tags;
    TID3v2 v2;
    const bool hasV2 = v2.ReadFromFile(fileName) && v2.Exists();
    if (hasV2) {
        tags = {v2.Title(), v2.Artist(), v2.Album(), static_cast<int>(v2.Track()), v2.ReplayGain(), v2.AlbumArtist()};
        // Only a complete ID3v2 artist and title end the search; a partial one falls through to
        // ID3v1.
        if (!tags.Artist.empty() && !tags.Title.empty())
            return tags;
    }
    TID3v1 v1;
    // Without an ID3v1 tag, whatever ID3v2 gave stands, whether partial or neutral.
    if (!v1.ReadFromFile(fileName) || !v1.Exists())
        return tags;
    // Example: ID3v2 has title "T" but no artist and track 5, and ID3v1 has track 3; the result
    // takes the ID3v1 texts, track 5 and the ID3v2 gain, with no album artist. Without ID3v2 it
    // takes track 3 and a default gain.
    const int track = hasV2 ? tags.Track : static_cast<int>(v1.Track());
    return {AnsiToUtf16(v1.Title()), AnsiToUtf16(v1.Artist()), AnsiToUtf16(v1.Album()), track, tags.Gain, {}};
}

// Our quick reader of the format first; TagLib for what it cannot tell.
TKTags ReadTagLib(const std::u16string& fileName, TTagReader reader)
{
    TKTags tags;
    captiontags::TFound found = captiontags::TFound::Unknown;
    {
        // The block closes this file before ReadTagLibBasics may open the file again.
        const tagfile::TagFile file(fileName, false);
        // ASF has no quick reader, so found stays Unknown and TagLib does all the reading.
        if (reader == TTagReader::VorbisComment)
            found = captiontags::ReadVorbisCaption(file, fileName, tags);
        else if (reader == TTagReader::MP4)
            found = captiontags::ReadMp4Caption(file, fileName, tags);
    }
    // NoTag gives the neutral result, and Unknown falls back to TagLib, with a neutral result if
    // that also fails. Any other outcome keeps what the quick reader filled in.
    if (found == captiontags::TFound::NoTag ||
        (found == captiontags::TFound::Unknown && !ReadTagLibBasics(fileName, tags)))
        return {};
    return tags;
}

TKTagCaption CaptionOf(const TKTags& tags) { return {Caption(tags.Artist, tags.Title), TrackText(tags.Track)}; }

} // namespace

std::u16string GetAPETagCaption(const std::u16string& fileName) { return CaptionOf(ReadAPE(fileName)).Caption; }

std::u16string GetID3TagCaption(const std::u16string& fileName) { return CaptionOf(ReadID3(fileName)).Caption; }

std::string GetAPETagTrack(const std::u16string& fileName) { return CaptionOf(ReadAPE(fileName)).Track; }

std::string GetID3TagTrack(const std::u16string& fileName) { return CaptionOf(ReadID3(fileName)).Track; }

TTagReader TagReaderOfFileName(const std::u16string& fileName)
{
    static const struct {
        std::u16string_view Extension;
        TTagReader Reader;
    } kReaders[] = {
        {u".mp3", TTagReader::ID3},
        {u".mp2", TTagReader::ID3},
        {u".mp1", TTagReader::ID3},
        {u".mpa", TTagReader::ID3},
        {u".aac", TTagReader::ID3},
        {u".mpc", TTagReader::APE},
        {u".mpp", TTagReader::APE},
        {u".mp+", TTagReader::APE},
        {u".ape", TTagReader::APE},
        {u".mac", TTagReader::APE},
        {u".wv", TTagReader::APE},
        {u".ofr", TTagReader::APE},
        {u".ofs", TTagReader::APE},
        {u".tak", TTagReader::APE},
        {u".tta", TTagReader::ID3AndAPE},
        {u".wav", TTagReader::Riff},
        {u".aif", TTagReader::Aiff},
        {u".aiff", TTagReader::Aiff},
        {u".aifc", TTagReader::Aiff},
        {u".dsf", TTagReader::Dsf},
        {u".mod", TTagReader::Module},
        {u".s3m", TTagReader::Module},
        {u".xm", TTagReader::Module},
        {u".it", TTagReader::Module},
        {u".stm", TTagReader::Module},
        {u".mtm", TTagReader::Module},
        {u".mka", TTagReader::Container},
        {u".weba", TTagReader::Container},
        {u".caf", TTagReader::Container},
        {u".w64", TTagReader::Container},
        {u".ra", TTagReader::Container},
        {u".shn", TTagReader::Container},
        {u".dff", TTagReader::Container},
        {u".flac", TTagReader::VorbisComment},
        {u".fla", TTagReader::VorbisComment},
        {u".ogg", TTagReader::VorbisComment},
        {u".oga", TTagReader::VorbisComment},
        {u".opus", TTagReader::VorbisComment},
        {u".spx", TTagReader::VorbisComment},
        {u".m4a", TTagReader::MP4},
        {u".m4b", TTagReader::MP4},
        {u".wma", TTagReader::ASF},
    };
    // Lowercasing lets ".MP3" match ".mp3"; the first entry that matches wins, and an unlisted
    // extension gives None.
    const std::u16string ext = WideLowerCase(ExtractFileExtW(fileName));
    for (const auto& entry : kReaders)
        if (entry.Extension == ext)
            return entry.Reader;
    return TTagReader::None;
}

TKTags ReadTags(const std::u16string& fileName, TTagReader otherwise)
{
    // The extension takes priority; otherwise is used only when the extension names no reader.
    TTagReader reader = TagReaderOfFileName(fileName);
    if (reader == TTagReader::None)
        reader = otherwise;
    switch (reader) {
    case TTagReader::ID3: return ReadID3(fileName);
    case TTagReader::APE: return ReadAPE(fileName);
    case TTagReader::ID3AndAPE: return containertags::ReadID3AndAPE(fileName);
    case TTagReader::Riff: {
        // An ID3 tag put in front of the RIFF header, as the audio library's
        // files are looked at when they carry no other kind.
        TKTags tags = containertags::ReadRiffTags(fileName);
        // The ID3 fallback runs only when the RIFF reader found nothing and the caller passed ID3
        // as its fallback.
        return tags == TKTags() && otherwise == TTagReader::ID3 ? ReadID3(fileName) : tags;
    }
    case TTagReader::Aiff: return containertags::ReadAiffTags(fileName);
    case TTagReader::Dsf: return containertags::ReadDsfTags(fileName);
    case TTagReader::Module: return containertags::ReadModuleTitle(fileName);
    case TTagReader::Container: return containertags::ReadContainerTags(fileName);
    case TTagReader::VorbisComment:
    case TTagReader::MP4:
    // These three share ReadTagLib, which tells them apart by the reader passed in.
    case TTagReader::ASF: return ReadTagLib(fileName, reader);
    case TTagReader::None: break;
    }
    // Reached for None, meaning an unknown extension and no fallback, and gives the neutral
    // result.
    return {};
}

TKTagCaption ReadTagCaption(const std::u16string& fileName, TTagReader otherwise)
{
    return CaptionOf(ReadTags(fileName, otherwise));
}

bool ApplyTagCaption(TKPlaylistEntry& entry, const TKTags& tags)
{
    const TKTagCaption tag = CaptionOf(tags);
    // The copy lets the return value report whether anything actually changed.
    const TKPlaylistEntry before = entry;
    if (!tag.Caption.empty())
        entry.Caption = tag.Caption;
    // The track is cut to its first two characters, so 7 becomes "7" and 123 becomes "12".
    if (tag.Track != "00")
        entry.Track = tag.Track.substr(0, 2);
    // Applying the same tag again leaves both fields equal and returns false.
    return entry.Caption != before.Caption || entry.Track != before.Track;
}

} // namespace kolvarin
