#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "playback/ktagcaption.h"

namespace kolvarin {

// The fields the entry editor shows for a tag, in its order.
enum class TTagField {
    Track,
    Title,
    Artist,
    Album,
    Year,
    Genre,
    Comment,
    Composer,
    TextLanguage,
    Copyright,
    URL,
    Encoder
};
inline constexpr size_t kTagFieldCount = 12;

// The tag of a file whose format our ID3 and APE readers do not cover (FLAC,
// Ogg Vorbis, Opus, Speex, MP4 audio, Windows Media), read and written
// through TagLib. Created per use, on one thread at a time; nothing throws.
class TKTagLibTag {
public:
    // The most characters a field keeps; a longer text is cut.
    static constexpr size_t kMaxFieldLength = 4096;

    // True when TagLib knows the file's format and could read it; the
    // fields then hold its tag (all empty when it has none). Otherwise false
    // with every field empty.
    bool ReadFromFile(const std::u16string& fileName);
    // Writes the fields that differ from what ReadFromFile read into the
    // file's tag, keeping the tag's other fields and the other values of a
    // field the editor did not change; an empty field is removed, a field the
    // kind of tag cannot hold is left out. Nothing changed: the file is not
    // touched. The file is replaced by an edited copy, so a player reading it
    // goes on with the old bytes. False leaves the file as it was.
    bool SaveToFile(const std::u16string& fileName);

    // The kind of tag, the title of the editor's page ("Vorbis comment",
    // "MP4", "ASF"); empty until a read succeeded.
    const std::u16string& Kind() const { return kind_; }
    const std::u16string& Field(TTagField field) const { return fields_[Index(field)]; }
    // Characters below 33 are trimmed from both ends; the text is cut to
    // kMaxFieldLength.
    void SetField(TTagField field, std::u16string_view text);
    // Whether the file's kind of tag can hold the field; known after a read.
    bool Holds(TTagField field) const { return holds_[Index(field)]; }
    // The track field's number before any "/"; 0 when it is none.
    int Track() const;

private:
    static size_t Index(TTagField field) { return static_cast<size_t>(field); }
    // TagLib's name of the field in this file's tag.
    const char* KeyOf(TTagField field) const;

    std::u16string kind_;
    std::array<std::u16string, kTagFieldCount> fields_;
    // The fields as read, trimmed as SetField trims; what a save compares.
    std::array<std::u16string, kTagFieldCount> read_;
    std::array<bool, kTagFieldCount> holds_{};
    // The key the file keeps its comment under: a Vorbis comment may say
    // DESCRIPTION where the others say COMMENT.
    const char* commentKey_ = "COMMENT";
};

// The texts that say what a medium is and its ReplayGain, read without the
// rest. False, with `basics` untouched, when TagLib cannot read the file.
bool ReadTagLibBasics(const std::u16string& fileName, TKTags& basics);

} // namespace kolvarin
