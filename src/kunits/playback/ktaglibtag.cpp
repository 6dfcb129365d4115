/*
 * Reads and writes the tag fields of FLAC, Ogg, MP4 and ASF files through TagLib's property map,
 * and reads the basic texts and ReplayGain items used for playback. ReadFromFile fills the fields,
 * keeps a copy of them in read_ and learns which fields the kind of tag can hold. SaveToFile then
 * writes only the fields changed since that read, into an edited copy of the file. Texts cross
 * between TagLib's strings and UTF-16 here and are cut to kMaxFieldLength.
 */
#include "playback/ktaglibtag.h"

#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/oggfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/xiphcomment.h>

#include "core/text/kstrings.h"
#include "playback/ktagfile_p.h"
#include "playback/ktaglibfile_p.h"
#include "playback/ktagtext_p.h"

namespace kolvarin {

namespace {

// TagLib's names of the fields, in the order of TTagField.
constexpr std::array<const char*, kTagFieldCount> kKeys = {"TRACKNUMBER", "TITLE",     "ARTIST",  "ALBUM",
                                                           "DATE",        "GENRE",     "COMMENT", "COMPOSER",
                                                           "LANGUAGE",    "COPYRIGHT", "URL",     "ENCODEDBY"};

std::u16string Text(const TagLib::String& text)
{
    std::u16string out;
    for (auto c : text) {
        // The loop stops before a character that would pass the limit, so a surrogate pair is
        // never split. With 4095 units kept, a character above 0xFFFF needs two, and the text ends
        // at 4095.
        if (out.size() + (static_cast<char32_t>(c) > 0xFFFF ? 2 : 1) > TKTagLibTag::kMaxFieldLength)
            break;
        AppendUtf16(out, static_cast<char32_t>(c));
    }
    return out;
}

TagLib::String TagLibText(const std::u16string& text)
{
    return TagLib::String(Utf16ToUtf8(text), TagLib::String::UTF8);
}

std::u16string KindOf(TagLib::File* file)
{
    // FLAC and every Ogg format carry Vorbis comments; any other format TagLib opened shows as
    // "Tag".
    if (dynamic_cast<TagLib::FLAC::File*>(file) || dynamic_cast<TagLib::Ogg::File*>(file))
        return u"Vorbis comment";
    if (dynamic_cast<TagLib::MP4::File*>(file))
        return u"MP4";
    if (dynamic_cast<TagLib::ASF::File*>(file))
        return u"ASF";
    return u"Tag";
}

bool IsVorbisComment(TagLib::File* file)
{
    return dynamic_cast<TagLib::FLAC::File*>(file) || dynamic_cast<TagLib::Ogg::File*>(file);
}

// The ReplayGain of the tag's own items: Vorbis comments, MP4 freeform items
// of iTunes, ASF attributes (keys in any letter case), Opus's R128 gains.
void ReadGain(TagLib::File* file, const std::u16string& fileName, TKReplayGain& gain)
{
    const auto take = [&](const TagLib::String& key, const TagLib::String& value, TGainKeys keys) {
        // Each value is cut to 64 characters before TakeGainItem sees it. The callers pass only
        // the first value of each key.
        TakeGainItem(gain, key.to8Bit(true), value.substr(0, 64).to8Bit(true), keys, fileName);
    };
    const TagLib::Ogg::XiphComment* xiph = nullptr;
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file))
        xiph = flac->xiphComment();
    else if (auto* ogg = dynamic_cast<TagLib::Ogg::File*>(file))
        xiph = dynamic_cast<const TagLib::Ogg::XiphComment*>(ogg->tag());
    if (xiph) {
        // An Opus file's comment is read for its R128 gain keys; every other Vorbis comment is
        // read for ReplayGain keys.
        const TGainKeys keys =
            dynamic_cast<TagLib::Ogg::Opus::File*>(file) ? TGainKeys::OpusR128 : TGainKeys::ReplayGain;
        for (const auto& [key, values] : xiph->fieldListMap())
            if (!values.isEmpty())
                take(key, values.front(), keys);
    }
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file); mp4 && mp4->tag()) {
        static const TagLib::String kPrefix = "----:com.apple.iTunes:";
        for (const auto& [key, item] : mp4->tag()->itemMap())
            if (key.startsWith(kPrefix) && !item.toStringList().isEmpty())
                take(key.substr(kPrefix.size()), item.toStringList().front(), TGainKeys::ReplayGain);
    }
    if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file); asf && asf->tag())
        for (const auto& [key, attributes] : asf->tag()->attributeListMap())
            if (!attributes.isEmpty())
                take(key, attributes.front().toString(), TGainKeys::ReplayGain);
}

} // namespace

bool TKTagLibTag::ReadFromFile(const std::u16string& fileName)
{
    *this = TKTagLibTag();
    const std::string name = Utf16ToFileName(fileName);
    taglibfile::TKTagLibFile opened(name, name, false);
    TagLib::File* file = opened.File();
    if (!file)
        return false;
    kind_ = KindOf(file);
    const TagLib::PropertyMap properties = file->properties();
    // The comment key is chosen before the loop because KeyOf reads it there.
    if (IsVorbisComment(file) && !properties.contains("COMMENT") && properties.contains("DESCRIPTION"))
        commentKey_ = "DESCRIPTION";
    TagLib::PropertyMap probe = properties;
    for (size_t i = 0; i < kTagFieldCount; ++i) {
        const char* key = KeyOf(static_cast<TTagField>(i));
        const auto found = properties.find(key);
        // Only the first value of a field shows. SaveToFile replaces a field's value list only
        // when the field was changed.
        if (found != properties.end() && !found->second.isEmpty())
            fields_[i] = tagtext::TrimWide(Text(found->second.front()));
        read_[i] = fields_[i];
        // Each field missing from the tag gets a placeholder "1", so that setProperties below
        // tests it as well. A field that is present keeps its own values.
        if (!probe.contains(key))
            probe.insert(key, TagLib::StringList("1"));
    }
    // What the kind of tag cannot hold comes back; only this object's copy
    // of the tag changes, the file is not written.
    const TagLib::PropertyMap refused = file->setProperties(probe);
    // holds_ is true for each key that setProperties did not hand back as refused.
    for (size_t i = 0; i < kTagFieldCount; ++i)
        holds_[i] = !refused.contains(KeyOf(static_cast<TTagField>(i)));
    return true;
}

const char* TKTagLibTag::KeyOf(TTagField field) const
{
    return field == TTagField::Comment ? commentKey_ : kKeys[Index(field)];
}

bool TKTagLibTag::SaveToFile(const std::u16string& fileName)
{
    // An unchanged set after a successful read writes nothing. Without such a read, kind_ is empty
    // and the save goes on, comparing the fields with the empty ones in read_.
    if (!kind_.empty() && fields_ == read_)
        return true;
    // The tagged file's own name goes to TagLib as the type name, so the format comes from it and
    // not from the copy's native name.
    const std::string typeName = Utf16ToFileName(fileName);
    return tagfile::EditCopy(fileName, [&](const std::string& copy) {
        taglibfile::TKTagLibFile opened(copy, typeName, true);
        TagLib::File* file = opened.File();
        if (!file)
            return false;
        // Starting from the copy's full property map keeps untouched fields, and the extra values
        // of unchanged fields, as they were.
        TagLib::PropertyMap properties = file->properties();
        for (size_t i = 0; i < kTagFieldCount; ++i) {
            const char* key = KeyOf(static_cast<TTagField>(i));
            if (fields_[i] == read_[i])
                continue;
            // A cleared field is erased; a changed one is replaced by a single value.
            if (fields_[i].empty())
                properties.erase(key);
            else
                properties.replace(key, TagLib::StringList(TagLibText(fields_[i])));
        }
        // Keys the tag cannot hold come back from setProperties and are dropped. The result of
        // save() decides whether EditCopy renames the copy over the file.
        file->setProperties(properties);
        return file->save();
    });
}

void TKTagLibTag::SetField(TTagField field, std::u16string_view text)
{
    std::u16string trimmed = tagtext::TrimWide(text);
    // The size counts UTF-16 units, as Text's limit does.
    if (trimmed.size() > kMaxFieldLength)
        trimmed.resize(kMaxFieldLength);
    fields_[Index(field)] = std::move(trimmed);
}

int TKTagLibTag::Track() const
{
    const std::string text = Utf16ToUtf8(Field(TTagField::Track));
    long long track = 0;
    // The number before the first "/" is parsed: "3/12" gives 3. With no "/", find gives npos and
    // the whole text is parsed. Text that ParseInteger rejects, or that lies outside 0..65535,
    // gives 0.
    return tagtext::ParseInteger(std::string_view(text).substr(0, text.find('/')), 0, 65535, track)
               ? static_cast<int>(track)
               : 0;
}

bool ReadTagLibBasics(const std::u16string& fileName, TKTags& basics)
{
    const std::string name = Utf16ToFileName(fileName);
    taglibfile::TKTagLibFile opened(name, name, false);
    TagLib::File* file = opened.File();
    if (!file)
        return false;
    // basics is cleared only after the open succeeded, so a false result leaves it untouched.
    basics = {};
    if (const TagLib::Tag* tag = file->tag()) {
        basics.Artist = Text(tag->artist());
        basics.Title = Text(tag->title());
        basics.Album = Text(tag->album());
        basics.Track = static_cast<int>(tag->track());
    }
    // The album artist comes from the ALBUMARTIST key of the property map, and only its first
    // value is taken.
    if (const TagLib::StringList artists = file->properties()["ALBUMARTIST"]; !artists.isEmpty())
        basics.AlbumArtist = Text(artists.front());
    // Gain items are read from the format's own tag structures, not from the property map.
    ReadGain(file, fileName, basics.Gain);
    return true;
}

} // namespace kolvarin
