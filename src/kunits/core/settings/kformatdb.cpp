/*
 * Loads a format database from an XML file into TKFormatDatabase, turning each Format element into
 * an entry with a description and a 32-bit code, and looks entries up by that code. The code comes
 * either from a CharCode text of up to four characters, packed with the first character in the low
 * byte, or from a HexCode number. FourCCOf and FourCCToString convert between the packed number
 * and its text. Find accepts an entry whose number matches, or whose stored character code equals
 * the asked code's text after UpperAscii.
 */
#include "core/settings/kformatdb.h"

#include <algorithm>

#include "base/bytereader.h"

#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"
#include "core/xml/kxmlfile_p.h"

namespace kolvarin {

// Process-wide audio and video databases; this file only declares them, as nullptr.
TKFormatDatabase* AudioFormatDB = nullptr;
TKFormatDatabase* VideoFormatDB = nullptr;

namespace {

// Hexadecimal digits with an optional leading '$'; false for anything else,
// and for a number that does not fit 32 bits.
bool ParseHexCode(std::string_view text, uint32_t& code)
{
    if (!IsHexNumber(text))
        return false;
    if (text[0] == '$')
        text.remove_prefix(1);
    uint64_t value = 0;
    for (char c : text) {
        // (c | 0x20) folds an upper-case hex letter to lower case, so 'F' and 'f' both give 15.
        // Example: "$1F" gives 1, then 1 * 16 + 15 = 31.
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * 16 + static_cast<uint64_t>(digit);
        // The check runs after every digit, so the value never exceeds 0xFFFFFFFF before the next
        // multiply and the 64-bit accumulator cannot overflow, however many digits follow.
        if (value > UINT32_MAX)
            return false;
    }
    code = static_cast<uint32_t>(value);
    return true;
}

TKFormatDBEntry EntryOf(const TLumoXMLTag& format)
{
    TKFormatDBEntry entry;
    entry.Description = Utf16ToAnsi(GetXmlAttribute(&format, "Description", u""));
    const std::string charCode = Utf16ToAnsi(GetXmlAttribute(&format, "CharCode", u""));
    const std::string hexCode = Utf16ToAnsi(GetXmlAttribute(&format, "HexCode", u""));
    // A non-empty CharCode wins over HexCode. With an empty CharCode and an unparsable or
    // oversized HexCode, the code is 0.
    if (!charCode.empty()) {
        entry.CharCode = charCode;
        entry.Code = FourCCOf(charCode);
    } else if (!ParseHexCode(hexCode, entry.Code)) {
        entry.Code = 0;
    }
    return entry;
}

} // namespace

bool TKFormatDatabase::LoadFromFile(const std::string& fileName)
{
    TLumoXML doc;
    if (!LoadXmlFile(fileName, doc))
        return false;
    const TLumoXMLTag* formats = FindXmlTag(FindXmlTag(&doc.Root, "KolvarinFormatDB"), "Formats");
    // A file that loads but lacks the KolvarinFormatDB/Formats path still counts as loaded, with
    // nothing added.
    if (!formats)
        return true;
    for (int32_t i = 0; i < formats->Count(); ++i) {
        const TLumoXMLItem* item = formats->Item(i);
        // Only elements named Format become entries, passed to Add in document order; text and
        // other nodes are skipped.
        if (item->Kind() == TLumoXMLItemKind::Tag && static_cast<const TLumoXMLTag*>(item)->Name == "Format")
            Add(EntryOf(*static_cast<const TLumoXMLTag*>(item)));
    }
    return true;
}

const TKFormatDBEntry* TKFormatDatabase::Find(uint32_t code) const
{
    // A CharCode entry can match either by its packed number or by its text. The first matching
    // entry in entries_ order is returned.
    const std::string text = UpperAscii(FourCCToString(code));
    for (const TKFormatDBEntry& e : entries_)
        if (e.Code == code || (!e.CharCode.empty() && e.CharCode == text))
            return &e;
    return nullptr;
}

std::string FourCCToString(uint32_t code)
{
    std::string text(4, '\0');
    PutLe32(reinterpret_cast<uint8_t*>(text.data()), code);
    return text;
}

uint32_t FourCCOf(std::string_view text)
{
    // The first character in the low byte; a shorter text leaves zeros.
    uint32_t code = 0;
    // Counts down from the last of at most four characters, so the first ends in the low byte and
    // anything past four is ignored. Example: "ab" gives 0x62, then 0x62 << 8 | 0x61 = 0x6261.
    for (size_t i = std::min<size_t>(text.size(), 4); i-- > 0;)
        code = code << 8 | static_cast<uint8_t>(text[i]);
    return code;
}

} // namespace kolvarin
