/*
 * Loads and saves the program's translated texts as an XML language file. Each language section is
 * a run of numbered Lang elements mapped into the flat Texts array, starting at the section's
 * Position. The PlayerTexts section holds texts found by Name and stored in Own. A translation
 * whose format arguments differ from the built-in text is not used, and a number a section lacks
 * gets a marker text. Loading overlays the texts already held, so the global Language, filled with
 * the built-in texts at start-up, keeps them for every section the file leaves out.
 */
#include "core/text/klanguage.h"

#include <stdexcept>
#include <vector>

#include "core/settings/kconfig.h"
#include "core/system/kfilesave.h"
#include "core/system/kpaths.h"
#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"
#include "core/xml/kxmlfile_p.h"

namespace kolvarin {

namespace {

constexpr const char* kRootName = "KolvarinLanguageFile";
constexpr const char* kOwnSectionName = "PlayerTexts";

// The text of a Lang element's single child: a CDATA section holds
// Windows-1252 bytes, plain character data is already UTF-16.
bool LangText(const TLumoXMLTag& lang, std::u16string& text)
{
    // Only an element with exactly one child has a text; an empty element or one with several
    // children is rejected and counts as absent.
    if (lang.Count() != 1)
        return false;
    const TLumoXMLItem* child = lang.Item(0);
    if (child->Kind() == TLumoXMLItemKind::CData)
        text = AnsiToUtf16(static_cast<const TLumoXMLCDataTag*>(child)->Text);
    else if (child->Kind() == TLumoXMLItemKind::Text)
        text = static_cast<const TLumoXMLText*>(child)->Text;
    else
        return false;
    text = TrimWide(text);
    return true;
}

void ReadSection(TKLanguage& texts, const TLanguageSectionInfo& section, const TLumoXMLTag& element)
{
    // Tracks which numbers of the section were seen, so that every slot the file does not fill can
    // be given a marker afterwards.
    std::vector<bool> found(static_cast<size_t>(section.Count), false);
    for (int32_t i = 0; i < element.Count(); ++i) {
        const TLumoXMLItem* item = element.Item(i);
        if (item->Kind() != TLumoXMLItemKind::Tag)
            continue;
        const auto& lang = *static_cast<const TLumoXMLTag*>(item);
        const std::u16string id = GetXmlAttribute(&lang, "id", u"");
        if (id.empty() || !IsNumber(id))
            continue;
        uint64_t number = 0;
        for (char16_t c : id) {
            // Digits accumulate in a 64-bit value and the check runs after each digit, so an id
            // above INT32_MAX throws before it can overflow; the exception leaves
            // LoadLanguageText.
            number = number * 10 + (c - u'0');
            if (number > INT32_MAX)
                throw std::runtime_error("'" + Utf16ToUtf8(id) + "' is not a valid integer value");
        }
        std::u16string text;
        // An id outside 1..Count or a Lang without usable text is skipped and left unmarked as
        // found, so its slot gets the marker below.
        if (number < 1 || number > uint64_t(section.Count) || !LangText(lang, text))
            continue;
        // With Position 100, id 3 lands at index 102; a repeated id is written again and the later
        // element wins.
        const int position = section.Position + static_cast<int>(number) - 1;
        const std::u16string_view builtin = BuiltinLanguageText(position);
        // A format mismatch falls back to the built-in text yet still counts as found, so that
        // slot gets no marker.
        texts.Texts[static_cast<size_t>(position)] =
            SameFormatArguments(text, builtin) ? text : std::u16string(builtin);
        found[number - 1] = true;
    }
    // Slots the file did not fill are overwritten with the marker text, which replaces whatever
    // text they held before loading.
    for (int k = 1; k <= section.Count; ++k)
        if (!found[static_cast<size_t>(k - 1)])
            texts.Texts[static_cast<size_t>(section.Position + k - 1)] =
                u"[Language tag \"" + Utf8ToUtf16(std::to_string(k)) + u"\" from section \"" +
                AnsiToUtf16(section.Name) + u"\" is missing]";
}

// The own texts of a PlayerTexts section, found by key; a text the section
// lacks, or whose conversions differ from the English one's, is left as it is.
void ReadOwnSection(TKLanguage& texts, const TLumoXMLTag& element)
{
    for (int32_t i = 0; i < element.Count(); ++i) {
        const TLumoXMLItem* item = element.Item(i);
        if (item->Kind() != TLumoXMLItemKind::Tag)
            continue;
        const auto& tag = *static_cast<const TLumoXMLTag*>(item);
        const std::u16string key = GetXmlAttribute(&tag, "Name", u"");
        std::u16string text;
        if (key.empty() || !LangText(tag, text))
            continue;
        // The key must match exactly, including letter case; a text is stored only when its format
        // arguments equal those of the English text.
        for (const TOwnTextInfo& info : OwnTexts())
            if (key == AnsiToUtf16(std::string(info.Key)) && SameFormatArguments(text, info.English))
                texts.Own[static_cast<size_t>(info.Id)] = text;
    }
}

// A text as a Lang or Text element's content: Windows-1252 in a CDATA
// section, or escaped character data where CDATA cannot hold it.
void AddLangText(TLumoXMLTag& element, const std::u16string& text)
{
    // A CDATA section cannot hold its own end marker: such a text goes as
    // escaped character data, which the reader accepts too.
    const std::string bytes = Utf16ToAnsi(text);
    // Checks the converted bytes, since the CDATA path writes those bytes.
    if (bytes.find("]]>") == std::string::npos)
        element.Add(std::make_unique<TLumoXMLCDataTag>(bytes));
    else
        element.Add(std::make_unique<TLumoXMLText>(text));
}

// Pads to at least three digits: 7 becomes "007" and 1234 stays "1234". The reader's digit parsing
// accepts the leading zeros.
std::u16string ThreeDigits(int number)
{
    std::string text = std::to_string(number);
    if (text.size() < 3)
        text.insert(0, 3 - text.size(), '0');
    return Utf8ToUtf16(text);
}

} // namespace

bool SameFormatArguments(std::u16string_view a, std::u16string_view b)
{
    return WideFormatArgumentTypes(a) == WideFormatArgumentTypes(b);
}

const std::u16string& TKLanguage::Text(TLanguageSection section, int number) const
{
    // A static empty string, so the reference returned for an out-of-range number stays valid
    // after the call.
    static const std::u16string empty;
    const TLanguageSectionInfo& info = LanguageSection(section);
    if (number < 1 || number > info.Count)
        return empty;
    return Texts[static_cast<size_t>(info.Position + number - 1)];
}

void SetDefaultLanguage(TKLanguage& texts)
{
    for (int i = 0; i < kLanguageTextCount; ++i)
        texts.Texts[static_cast<size_t>(i)] = BuiltinLanguageText(i);
    for (const TOwnTextInfo& info : OwnTexts())
        texts.Own[static_cast<size_t>(info.Id)] = info.English;
}

void LoadLanguageFile(TKLanguage& texts, const std::string& fileName)
{
    std::string bytes;
    // The streams of the XML model hold at most 2 GiB; a language file is far smaller.
    if (ReadWholeFile(fileName, bytes, 0x7FFFFFFF))
        LoadLanguageText(texts, bytes);
}

void LoadLanguageText(TKLanguage& texts, std::string_view bytes)
{
    TLumoXML doc;
    // A parse failure or a missing root leaves every text as it was.
    if (!doc.Parse(bytes))
        return;
    const TLumoXMLTag* root = FindXmlTag(&doc.Root, kRootName);
    if (!root)
        return;
    for (int32_t i = 0; i < root->Count(); ++i) {
        const TLumoXMLItem* item = root->Item(i);
        if (item->Kind() != TLumoXMLItemKind::Tag)
            continue;
        const auto& element = *static_cast<const TLumoXMLTag*>(item);
        // A section that appears twice is read twice, and the second reading rewrites the markers
        // for its own gaps.
        for (const TLanguageSectionInfo& section : LanguageSections())
            if (element.Name == section.Name)
                ReadSection(texts, section, element);
        if (element.Name == kOwnSectionName)
            ReadOwnSection(texts, element);
    }
}

void SaveLanguageFile(const TKLanguage& texts, const std::string& fileName)
{
    TLumoXML doc;
    TLumoXMLTag* root = AddXmlTag(doc.Root, kRootName);
    root->AddParameter("Version", AnsiToUtf16(ConfigFileVersion));
    for (const TLanguageSectionInfo& section : LanguageSections()) {
        TLumoXMLTag* element = AddXmlTag(*root, section.Name);
        // Every number of every section is written, so a saved file read back reproduces all of
        // Texts.
        for (int k = 1; k <= section.Count; ++k) {
            TLumoXMLTag* lang = AddXmlTag(*element, "Lang");
            lang->AddParameter("id", ThreeDigits(k));
            AddLangText(*lang, texts.Texts[static_cast<size_t>(section.Position + k - 1)]);
        }
    }
    TLumoXMLTag* own = AddXmlTag(*root, kOwnSectionName);
    for (const TOwnTextInfo& info : OwnTexts()) {
        TLumoXMLTag* text = AddXmlTag(*own, "Text");
        text->AddParameter("Name", AnsiToUtf16(std::string(info.Key)));
        AddLangText(*text, texts.Own[static_cast<size_t>(info.Id)]);
    }
    SaveXmlFile(doc, fileName);
}

// Built-in texts are in place from static initialisation, before any language file is loaded.
TKLanguage Language = [] {
    TKLanguage texts;
    SetDefaultLanguage(texts);
    return texts;
}();

std::string LanguageFolder() { return ApplicationPath + "data/languages/"; }

} // namespace kolvarin
