/*
 * Writes ReplayGain track and album figures into an audio file's tags. WriteGainTags checks that
 * the file exists, is writable, and has a tag kind the player reads gains from. It then edits a
 * copy through tagfile::EditCopy, opening that copy with TagLib. WriteFields picks the tag by the
 * file's TagLib class. Each writer first removes the fields of the same key, compared
 * case-insensitively, then adds the new text, so an absent album figure clears the old one.
 * GainText and PeakText fix the text forms.
 */
#include "playback/kgaintags.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include "core/text/kstrings.h"
#include "playback/ktagcaption.h"
#include "playback/ktagfile_p.h"
#include "playback/ktaglibfile_p.h"

namespace kolvarin {

namespace {

// The fields as the ReplayGain keys name them, in TKGainFigures' order;
// an empty text removes the field.
struct TField {
    // Spelled in upper case, as SameKey compares against an upper-cased key.
    const char* Key;
    std::string Text;
};
using TFields = std::array<TField, 4>;

TFields FieldsOf(const TKGainFigures& figures)
{
    // An absent album figure gives empty text, which only removes its field.
    return {{{"REPLAYGAIN_TRACK_GAIN", GainText(figures.TrackGain)},
             {"REPLAYGAIN_TRACK_PEAK", PeakText(figures.TrackPeak)},
             {"REPLAYGAIN_ALBUM_GAIN", figures.AlbumGain ? GainText(*figures.AlbumGain) : std::string()},
             {"REPLAYGAIN_ALBUM_PEAK", figures.AlbumPeak ? PeakText(*figures.AlbumPeak) : std::string()}}};
}

// Opus's gains: Q7.8 dB towards -23 LUFS, 5 dB below ReplayGain's.
std::string R128Text(double db)
{
    // E.g. -3 dB gives (-8)×256 = -2048; the result is clamped to the signed 16-bit range.
    const double q78 = std::clamp(std::round((db - 5.0) * 256.0), -32768.0, 32767.0);
    return std::to_string(static_cast<int>(q78));
}

// Upper-cases the key found in the file, so "replaygain_track_gain" matches the upper-case name.
bool SameKey(const TagLib::String& key, const char* wanted) { return key.upper() == TagLib::String(wanted); }

void WriteXiph(TagLib::Ogg::XiphComment& xiph, const TFields& fields, const TKGainFigures* opus)
{
    // The ReplayGain keys go in both branches, so an Opus file also loses any stale ones.
    for (const TField& field : fields)
        xiph.removeFields(field.Key);
    if (opus) {
        // The format rules the ReplayGain keys out; its own keep no peaks.
        xiph.removeFields("R128_TRACK_GAIN");
        xiph.removeFields("R128_ALBUM_GAIN");
        xiph.addField("R128_TRACK_GAIN", R128Text(opus->TrackGain));
        if (opus->AlbumGain)
            xiph.addField("R128_ALBUM_GAIN", R128Text(*opus->AlbumGain));
        return;
    }
    for (const TField& field : fields)
        if (!field.Text.empty())
            xiph.addField(field.Key, field.Text);
}

void WriteID3v2(TagLib::ID3v2::Tag& tag, const TFields& fields)
{
    for (const TField& field : fields) {
        // Taken as a copy for each field, so removing frames does not disturb the loop over them.
        const TagLib::ID3v2::FrameList frames = tag.frameList("TXXX");
        for (TagLib::ID3v2::Frame* frame : frames)
            if (auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
                text && SameKey(text->description(), field.Key))
                tag.removeFrame(frame);
        if (field.Text.empty())
            continue;
        // Latin1 suffices for these ASCII keys and numbers; the tag takes ownership of the frame
        // on addFrame.
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);
        frame->setDescription(field.Key);
        frame->setText(field.Text);
        tag.addFrame(frame);
    }
}

void WriteAPE(TagLib::APE::Tag& tag, const TFields& fields)
{
    for (const TField& field : fields) {
        tag.removeItem(field.Key);
        // The last argument replaces any value left, where addValue would otherwise append.
        if (!field.Text.empty())
            tag.addValue(field.Key, field.Text, true);
    }
}

void WriteMP4(TagLib::MP4::Tag& tag, const TFields& fields)
{
    // The freeform item prefix under which MP4 files keep these names.
    static const TagLib::String kPrefix = "----:com.apple.iTunes:";
    for (const TField& field : fields) {
        // A copy of the item map, as items are removed inside the loop.
        const TagLib::MP4::ItemMap items = tag.itemMap();
        for (const auto& [key, item] : items)
            if (key.startsWith(kPrefix) && SameKey(key.substr(kPrefix.size()), field.Key))
                tag.removeItem(key);
        if (field.Text.empty())
            continue;
        // Lower case, as the iTunes-style tools write these names.
        std::string key = field.Key;
        // E.g. "REPLAYGAIN_TRACK_GAIN" becomes "replaygain_track_gain".
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        tag.setItem(kPrefix + TagLib::String(key), TagLib::MP4::Item(TagLib::StringList(TagLib::String(field.Text))));
    }
}

void WriteASF(TagLib::ASF::Tag& tag, const TFields& fields)
{
    for (const TField& field : fields) {
        // A copy of the attribute map, for the same reason as the MP4 items.
        const TagLib::ASF::AttributeListMap attributes = tag.attributeListMap();
        for (const auto& [key, values] : attributes)
            if (SameKey(key, field.Key))
                tag.removeItem(key);
        if (!field.Text.empty())
            tag.setAttribute(field.Key, TagLib::ASF::Attribute(TagLib::String(field.Text)));
    }
}

// Writes the fields into the file TagLib opened; false for a kind of file
// that has no place for them.
bool WriteFields(TagLib::File* file, const TKGainFigures& figures)
{
    const TFields fields = FieldsOf(figures);
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        // The Xiph comment is created when the file has none.
        WriteXiph(*flac->xiphComment(true), fields, nullptr);
        return flac->save();
    }
    if (auto* ogg = dynamic_cast<TagLib::Ogg::File*>(file)) {
        // An Ogg file whose tag is not a Xiph comment has no place for the fields.
        auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(ogg->tag());
        if (!xiph)
            return false;
        // Only an Opus file passes the figures, which switches to the R128 keys.
        WriteXiph(*xiph, fields, dynamic_cast<TagLib::Ogg::Opus::File*>(file) ? &figures : nullptr);
        return ogg->save();
    }
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        WriteID3v2(*mpeg->ID3v2Tag(true), fields);
        // Only the ID3v2 tag is saved, and StripNone keeps any other tags in the file.
        return mpeg->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone);
    }
    if (auto* ape = dynamic_cast<TagLib::APE::File*>(file)) {
        WriteAPE(*ape->APETag(true), fields);
        return ape->save();
    }
    if (auto* wavpack = dynamic_cast<TagLib::WavPack::File*>(file)) {
        WriteAPE(*wavpack->APETag(true), fields);
        return wavpack->save();
    }
    if (auto* mpc = dynamic_cast<TagLib::MPC::File*>(file)) {
        WriteAPE(*mpc->APETag(true), fields);
        return mpc->save();
    }
    // MP4 and ASF are written only when TagLib gives them a tag.
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file); mp4 && mp4->tag()) {
        WriteMP4(*mp4->tag(), fields);
        return mp4->save();
    }
    if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file); asf && asf->tag()) {
        WriteASF(*asf->tag(), fields);
        return asf->save();
    }
    return false;
}

// Whether the file's format has a tag this writes: the one the player
// reads its gains from.
bool HoldsGains(const std::u16string& fileName)
{
    switch (TagReaderOfFileName(fileName)) {
    case TTagReader::ID3:
    case TTagReader::APE:
    case TTagReader::VorbisComment:
    case TTagReader::MP4:
    case TTagReader::ASF: return true;
    // Any other reader, or none, means the player does not read gains from this file.
    default: return false;
    }
}

} // namespace

std::string GainText(double db)
{
    std::array<char, 32> text{};
    // Rounded to hundredths first, e.g. 3.456 gives 3.46 and the text "+3.46 dB".
    const double rounded = std::round(db * 100) / 100;
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), rounded, std::chars_format::fixed, 2);
    if (error != std::errc())
        return "0.00 dB";
    const std::string number(text.data(), end);
    // Zero and positive gains get an explicit '+', as negative ones already carry '-'.
    return (number.front() == '-' ? "" : "+") + number + " dB";
}

std::string PeakText(double peak)
{
    std::array<char, 32> text{};
    // Clamped to 0..100 and printed with six decimals, e.g. 0.9876543 gives "0.987654".
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), std::clamp(peak, 0.0, 100.0),
                                      std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(text.data(), end) : std::string("0.000000");
}

TGainWriteResult WriteGainTags(const std::u16string& fileName, const TKGainFigures& figures)
{
    const std::string name = Utf16ToFileName(fileName);
    struct stat st {};
    // A failed stat or anything other than a regular file counts as Missing.
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return TGainWriteResult::Missing;
    // The owner's write right, not only the caller's: a file kept read-only
    // stays so, whoever runs the player.
    if (!(st.st_mode & S_IWUSR) || ::access(name.c_str(), W_OK) != 0)
        return TGainWriteResult::ReadOnly;
    // Checked before the copy is made, so an unsupported format is never copied.
    if (!HoldsGains(fileName))
        return TGainWriteResult::Unsupported;
    // The lambda yields false when TagLib cannot open the copy or WriteFields finds no place for
    // the fields; the result is Written only when EditCopy reports success.
    const bool written = tagfile::EditCopy(fileName, [&](const std::string& copy) {
        taglibfile::TKTagLibFile opened(copy, name, true);
        TagLib::File* file = opened.File();
        return file && WriteFields(file, figures);
    });
    return written ? TGainWriteResult::Written : TGainWriteResult::Failed;
}

} // namespace kolvarin
