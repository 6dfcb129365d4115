// File names of arbitrary bytes: the input, cut at NUL bytes, is a list of
// names (a Linux name is any bytes but NUL). Each comes back whole from the
// UTF-16 form the program keeps names in and from a file URI's percent
// encoding; a .kpl carries them unchanged; an .m3u or .pls that lists them
// gives the same bytes back, straight from UTF-8 or, from a list in another
// 8-bit encoding, as the Windows-1252 bytes the loader then looks for.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/playlist/kplaylistfiles.h"
#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"

using namespace kolvarin;

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// The names a list file can hold: one a line, so none with a line break,
// and as paths no longer than the system opens (the readers cut lines far
// beyond that).
std::vector<std::string> Listable(const std::vector<std::string>& names)
{
    std::vector<std::string> listed;
    for (const std::string& name : names)
        if (name.find_first_of("\r\n") == std::string::npos && name.size() < PATH_MAX)
            listed.push_back("/" + name);
    return listed;
}

// What a list's text gives back for each listed name.
void CheckListed(const std::string& bytes, const TKPlaylistEntries& entries, const std::vector<std::string>& listed)
{
    Check(entries.size() == listed.size());
    const bool utf8 = IsValidUtf8(bytes);
    for (size_t k = 0; k < listed.size(); ++k) {
        const std::u16string& name = entries[k]->FileName;
        Check((utf8 ? Utf16ToFileName(name) : Utf16ToAnsi(name)) == listed[k]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names;
    for (size_t from = 0; from <= input.size() && names.size() < 64;) {
        const size_t end = std::min(input.find('\0', from), input.size());
        names.emplace_back(input.substr(from, end - from));
        from = end + 1;
    }

    TKPlaylist list;
    TKPlaylistEntries entries;
    for (const std::string& name : names) {
        const std::u16string wide = FileNameToUtf16(name);
        Check(Utf16ToFileName(wide) == name);
        Check(FileNameToUtf16(Utf16ToFileName(wide)) == wide);
        Check(PercentDecoded(PercentEncoded(name)) == name);
        auto entry = std::make_unique<TKPlaylistEntry>();
        entry->FileName = wide;
        entry->Caption = wide;
        entry->Track = "00";
        entries.push_back(std::move(entry));
    }
    list.Append(std::move(entries));
    TKPlaylistEntries again;
    Check(static_cast<bool>(ParseKplFile(BuildKplFile(list, 0), again)));
    Check(static_cast<int>(again.size()) == list.Count());
    for (size_t k = 0; k < names.size(); ++k)
        Check(Utf16ToFileName(again[k]->FileName) == names[k]);

    const std::vector<std::string> listed = Listable(names);
    std::string m3u = "#EXTM3U\n", pls = "[playlist]\nNumberOfEntries=" + std::to_string(listed.size()) + "\n";
    for (size_t k = 0; k < listed.size(); ++k) {
        m3u += listed[k] + "\n";
        pls += "File" + std::to_string(k + 1) + "=" + listed[k] + "\n";
    }
    ParseM3uText(DecodeEightBitText(m3u), u"/folder", again);
    CheckListed(m3u, again, listed);
    ParsePlsText(DecodeEightBitText(pls), again);
    CheckListed(pls, again, listed);
    return 0;
}
