/*
 * Loads and saves the balloon and on-screen display templates as text. Loading picks the encoding
 * by byte-order mark and rewrites every line end as CRLF. Saving writes UTF-16LE with its mark
 * through an atomic file replacement.
 */
#include "core/text/ktemplates.h"

#include <vector>

#include "core/stream/kreadln.h"
#include "core/system/kfilesave.h"
#include "core/text/kstrings.h"

namespace kolvarin {

TKTemplateLoader* BalloonTemplate = nullptr;
TKTemplateLoader* OSDTemplate = nullptr;

const char16_t* const DefaultBalloonTemplate = u"Playing media '%CAPTION%' (%TIME%)\r\n%STREAMINFOS%";
const char16_t* const DefaultOSDTemplate = u"Playing media '%CAPTION%' (%TIME%)";

namespace {

// Templates are a few lines; anything near this is not one.
constexpr size_t kMaxTemplateBytes = size_t(16) << 20;

// Checks the UTF-16LE mark, then the UTF-8 mark, and strips it. A file with neither is read in the
// ANSI code page.
std::u16string DecodeText(std::string_view bytes)
{
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return LeBytesToUtf16(bytes.substr(2));
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return Utf8ToUtf16(bytes.substr(3));
    return AnsiToUtf16(bytes);
}

} // namespace

bool TKTemplateLoader::LoadFromFile(const std::string& fileName)
{
    std::string bytes;
    // When the read fails, Text keeps its old value and the caller sees false.
    if (!ReadWholeFile(fileName, bytes, kMaxTemplateBytes))
        return false;
    const std::u16string decoded = DecodeText(bytes);
    std::u16string text;
    // Every line gets CRLF, the last one too, whatever line ends the file used.
    for (std::u16string_view line : SplitLines(decoded)) {
        text += line;
        text += u"\r\n";
    }
    Text = std::move(text);
    return true;
}

void TKTemplateLoader::SaveToFile(const std::string& fileName) const
{
    std::u16string text;
    for (std::u16string_view line : SplitLines(Text)) {
        text += line;
        text += u"\r\n";
    }
    // Writes the FF FE mark first, so a later load takes the UTF-16LE branch of DecodeText.
    SaveFileAtomically(fileName, "\xFF\xFE" + Utf16ToLeBytes(text));
}

} // namespace kolvarin
