#include "playback/ktaglibtag.h"

#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/oggfile.h>
#include <taglib/tpropertymap.h>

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
    if (dynamic_cast<TagLib::FLAC::File*>(file) || dynamic_cast<TagLib::Ogg::File*>(file))
        return u"Vorbis comment";
    if (dynamic_cast<TagLib::MP4::File*>(file))
        return u"MP4";
    if (dynamic_cast<TagLib::ASF::File*>(file))
        return u"ASF";
    return u"Tag";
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
    TagLib::PropertyMap probe = properties;
    for (size_t i = 0; i < kTagFieldCount; ++i) {
        const auto found = properties.find(kKeys[i]);
        if (found != properties.end() && !found->second.isEmpty())
            fields_[i] = Text(found->second.front());
        if (!probe.contains(kKeys[i]))
            probe.insert(kKeys[i], TagLib::StringList("1"));
    }
    // What the kind of tag cannot hold comes back; only this object's copy
    // of the tag changes, the file is not written.
    const TagLib::PropertyMap refused = file->setProperties(probe);
    for (size_t i = 0; i < kTagFieldCount; ++i)
        holds_[i] = !refused.contains(kKeys[i]);
    return true;
}

bool TKTagLibTag::SaveToFile(const std::u16string& fileName)
{
    const std::string typeName = Utf16ToFileName(fileName);
    return tagfile::EditCopy(fileName, [&](const std::string& copy) {
        taglibfile::TKTagLibFile opened(copy, typeName, true);
        TagLib::File* file = opened.File();
        if (!file)
            return false;
        TagLib::PropertyMap properties = file->properties();
        for (size_t i = 0; i < kTagFieldCount; ++i) {
            if (fields_[i].empty())
                properties.erase(kKeys[i]);
            else
                properties.replace(kKeys[i], TagLib::StringList(TagLibText(fields_[i])));
        }
        file->setProperties(properties);
        return file->save();
    });
}

void TKTagLibTag::SetField(TTagField field, std::u16string_view text)
{
    std::u16string trimmed = tagtext::TrimWide(text);
    if (trimmed.size() > kMaxFieldLength)
        trimmed.resize(kMaxFieldLength);
    fields_[Index(field)] = std::move(trimmed);
}

int TKTagLibTag::Track() const
{
    const std::string text = Utf16ToUtf8(Field(TTagField::Track));
    long long track = 0;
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
    basics = {};
    if (const TagLib::Tag* tag = file->tag()) {
        basics.Artist = Text(tag->artist());
        basics.Title = Text(tag->title());
        basics.Album = Text(tag->album());
        basics.Track = static_cast<int>(tag->track());
    }
    return true;
}

} // namespace kolvarin
