/*
 * Maps characters to entity text and entity text back to characters, from one static table built
 * on first use. byCode gives "&name;" for the four markup characters and the Latin-1 names 160 to
 * 255, and euro holds the one entity above 255. byText is an open-addressed hash of those same
 * strings, used by the parser to turn "&name;" into a character.
 */
#include "core/xml/lumoxmlentities.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace kolvarin {

namespace {

// Latin-1 names run in code order from 160 to 255.
constexpr std::array<const char*, 96> kLatin1 = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Hashes the bytes as unsigned values. Insertion and lookup must use the same function.
uint32_t hashOf(std::string_view text)
{
    uint32_t h = 2166136261u;
    for (const unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

struct Tables {
    std::array<std::string, 256> byCode; // codes below 256
    std::string euro = "&euro;";
    // Entity text to code by hash, open addressing: a document's entities
    // are looked up one by one, and a search of the sorted names cost a
    // dozen comparisons each.
    static constexpr size_t kSlots = 256;
    // Value-initialised, so every slot starts with an empty view; an empty view marks a free slot.
    std::array<std::pair<std::string_view, char16_t>, kSlots> byText{};

    Tables()
    {
        byCode['"'] = "&quot;";
        byCode['&'] = "&amp;";
        byCode['<'] = "&lt;";
        byCode['>'] = "&gt;";
        // Entry i is code 160 + i, so "nbsp" is 160 and "yuml", at index 95, is 255.
        for (size_t i = 0; i < kLatin1.size(); ++i)
            byCode[160 + i] = std::string("&") + kLatin1[i] + ";";
        // Runs after every byCode string is set. The views stored in byText point into byCode and
        // euro, which are never changed afterwards and live as long as the static instance.
        for (size_t c = 0; c < byCode.size(); ++c) {
            if (!byCode[c].empty())
                add(byCode[c], static_cast<char16_t>(c));
        }
        add(euro, char16_t(8364));
    }
    void add(std::string_view text, char16_t c)
    {
        size_t slot = hashOf(text) % kSlots;
        // Linear probing. The 101 entries in 256 slots always leave free slots, so both this loop
        // and the lookup end.
        while (!byText[slot].first.empty())
            slot = (slot + 1) % kSlots;
        byText[slot] = {text, c};
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

} // namespace

std::string_view XmlEntityForChar(char16_t c)
{
    // Gives an empty view for codes below 256 that have no name, such as 'A'. The encoder then
    // writes them as bytes or as "&#N;".
    if (c < 256)
        return tables().byCode[c];
    if (c == 8364)
        return tables().euro;
    return {};
}

bool XmlCharForEntity(std::string_view entity, char16_t& c)
{
    const auto& table = tables().byText;
    // Keys include the "&" and ";", as in "&amp;". The search stops at the first free slot.
    for (size_t slot = hashOf(entity) % Tables::kSlots; !table[slot].first.empty();
         slot = (slot + 1) % Tables::kSlots) {
        if (table[slot].first == entity) {
            c = table[slot].second;
            return true;
        }
    }
    return false;
}

} // namespace kolvarin
