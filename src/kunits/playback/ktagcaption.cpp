#include "playback/ktagcaption.h"

#include "core/playlist/kplaylist.h"
#include "core/settings/ksystemtypes.h"
#include "core/text/kstrings.h"
#include "playback/kapetag.h"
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

TKTagCaption ReadTagLib(const std::u16string& fileName)
{
    TKTagBasics basics;
    if (!ReadTagLibBasics(fileName, basics))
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
        {u".mp3", TTagReader::ID3},     {u".mpc", TTagReader::APE},     {u".mpp", TTagReader::APE},
        {u".mp+", TTagReader::APE},     {u".ape", TTagReader::APE},     {u".mac", TTagReader::APE},
        {u".wv", TTagReader::APE},      {u".flac", TTagReader::TagLib}, {u".fla", TTagReader::TagLib},
        {u".ogg", TTagReader::TagLib},  {u".oga", TTagReader::TagLib},  {u".opus", TTagReader::TagLib},
        {u".spx", TTagReader::TagLib},  {u".m4a", TTagReader::TagLib},  {u".m4b", TTagReader::TagLib},
        {u".wma", TTagReader::TagLib},
    };
    const std::u16string ext = WideLowerCase(ExtractFileExtW(fileName));
    for (const auto& entry : kReaders)
        if (entry.Extension == ext)
            return entry.Reader;
    return TTagReader::None;
}

TKTagCaption ReadTagCaption(const std::u16string& fileName)
{
    switch (TagReaderOfFileName(fileName)) {
    case TTagReader::ID3:
        return ReadID3(fileName);
    case TTagReader::APE:
        return ReadAPE(fileName);
    case TTagReader::TagLib:
        return ReadTagLib(fileName);
    case TTagReader::None:
        break;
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
