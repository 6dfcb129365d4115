#include "playback/ktagcaption.h"

#include "core/playlist/kplaylist.h"
#include "core/settings/ksystemtypes.h"
#include "core/text/kstrings.h"
#include "playback/kapetag.h"
#include "playback/kcaptiontags_p.h"
#include "playback/kid3v1.h"
#include "playback/kid3v2.h"
#include "playback/ktaglibtag.h"

namespace kolvarin {

namespace {

std::u16string Caption(const std::u16string& artist, const std::u16string& title)
{
    if (artist.empty() || title.empty())
        return {};
    return artist + u" - " + title;
}

std::string TrackText(long long track) { return track == 0 ? "00" : std::to_string(track); }

TKTagCaption ReadAPE(const std::u16string& fileName)
{
    TAPEtag tag;
    tag.ReadFromFile(fileName);
    if (!tag.Exists())
        return {};
    return {Caption(tag.Artist(), tag.Title()), TrackText(tag.Track())};
}

// The ID3v2 tag decides the track when there is one; the caption falls
// back to the ID3v1 tag when the ID3v2 one lacks artist or title.
TKTagCaption ReadID3(const std::u16string& fileName)
{
    TKTagCaption result;
    TID3v2 v2;
    const bool hasV2 = v2.ReadFromFile(fileName) && v2.Exists();
    if (hasV2) {
        result.Caption = Caption(v2.Artist(), v2.Title());
        result.Track = TrackText(v2.Track());
    }
    if (hasV2 && !result.Caption.empty())
        return result;
    TID3v1 v1;
    if (!v1.ReadFromFile(fileName) || !v1.Exists())
        return result;
    result.Caption = Caption(AnsiToUtf16(v1.Artist()), AnsiToUtf16(v1.Title()));
    if (!hasV2)
        result.Track = TrackText(v1.Track());
    return result;
}

// Our quick reader of the format first; TagLib for what it cannot tell.
TKTagCaption ReadTagLib(const std::u16string& fileName, TTagReader reader)
{
    TKTagBasics basics;
    captiontags::TFound found = captiontags::TFound::Unknown;
    {
        const tagfile::TagFile file(fileName, false);
        if (reader == TTagReader::VorbisComment)
            found = captiontags::ReadVorbisCaption(file, basics);
        else if (reader == TTagReader::MP4)
            found = captiontags::ReadMp4Caption(file, basics);
    }
    if (found == captiontags::TFound::NoTag ||
        (found == captiontags::TFound::Unknown && !ReadTagLibBasics(fileName, basics)))
        return {};
    return {Caption(basics.Artist, basics.Title), TrackText(basics.Track)};
}

} // namespace

std::u16string GetAPETagCaption(const std::u16string& fileName) { return ReadAPE(fileName).Caption; }

std::u16string GetID3TagCaption(const std::u16string& fileName) { return ReadID3(fileName).Caption; }

std::string GetAPETagTrack(const std::u16string& fileName) { return ReadAPE(fileName).Track; }

std::string GetID3TagTrack(const std::u16string& fileName) { return ReadID3(fileName).Track; }

TTagReader TagReaderOfFileName(const std::u16string& fileName)
{
    static const struct {
        std::u16string_view Extension;
        TTagReader Reader;
    } kReaders[] = {
        {u".mp3", TTagReader::ID3},
        {u".mpc", TTagReader::APE},
        {u".mpp", TTagReader::APE},
        {u".mp+", TTagReader::APE},
        {u".ape", TTagReader::APE},
        {u".mac", TTagReader::APE},
        {u".wv", TTagReader::APE},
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
    const std::u16string ext = WideLowerCase(ExtractFileExtW(fileName));
    for (const auto& entry : kReaders)
        if (entry.Extension == ext)
            return entry.Reader;
    return TTagReader::None;
}

TKTagCaption ReadTagCaption(const std::u16string& fileName)
{
    const TTagReader reader = TagReaderOfFileName(fileName);
    switch (reader) {
    case TTagReader::ID3: return ReadID3(fileName);
    case TTagReader::APE: return ReadAPE(fileName);
    case TTagReader::VorbisComment:
    case TTagReader::MP4:
    case TTagReader::ASF: return ReadTagLib(fileName, reader);
    case TTagReader::None: break;
    }
    return {};
}

void ApplyTagCaption(TKPlaylistEntry& entry, const std::u16string& fileName)
{
    const TKTagCaption tag = ReadTagCaption(fileName);
    if (!tag.Caption.empty())
        entry.Caption = tag.Caption;
    if (tag.Track != "00")
        entry.Track = tag.Track.substr(0, 2);
}

} // namespace kolvarin
