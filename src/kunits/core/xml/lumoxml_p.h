#pragma once

// Internal to the XML model.
//
// The parser keeps a tag's parameters as the text they were parsed from,
// checked but not converted (one block per tag, one byte per character);
// they become TLumoXMLParameter records on first use, and the writer writes
// most values straight from that text.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/system/kslaballoc.h"

namespace kolvarin {

// XMLEncodeText appending to Out.
void AppendXMLEncodedText(std::string& out, std::u16string_view text, int32_t indent);

namespace packed {

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Calls Visit(name, value) for each parameter of a packed text, in order:
// the name's bytes and the value's raw bytes (after the blanks that follow
// its opening quote, before its closing quote; entities unresolved).
template <class Visit>
void ForEach(std::string_view text, Visit visit)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* name = p;
        while (*p != '=' && !IsSpace(*p))
            ++p;
        const std::string_view nameText(name, static_cast<size_t>(p - name));
        while (*p != '=')
            ++p;
        const char quote = *++p;
        ++p;
        while (IsSpace(*p))
            ++p;
        const char* close = static_cast<const char*>(std::memchr(p, quote, static_cast<size_t>(end - p)));
        visit(nameText, std::string_view(p, static_cast<size_t>(close - p)));
        p = close + 1;
        while (p < end && IsSpace(*p))
            ++p;
    }
}

// A raw value's text: entities resolved, other bytes through Windows-1252.
void DecodeValue(std::string_view raw, std::u16string& out);

// True when the writer's escaping leaves the raw value's bytes as they are.
bool WritesAsItStands(std::string_view raw);

} // namespace packed
} // namespace kolvarin
