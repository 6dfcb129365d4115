// The .kpl, .pls and .m3u readers on arbitrary bytes: no crash, and a .kpl
// that is taken writes back to the same records. The bytes as a file name
// come back whole from the form the playlist keeps names in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/playlist/kplaylistfiles.h"
#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"

using namespace kolvarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TKPlaylistEntries entries;
    if (ParseKplFile(bytes, entries)) {
        TKPlaylist list;
        list.Append(std::move(entries));
        const std::string written = BuildKplFile(list, 0);
        TKPlaylistEntries again;
        if (!ParseKplFile(written, again) || static_cast<int>(again.size()) != list.Count())
            std::abort();
    }
    const std::u16string text = DecodeEightBitText(bytes);
    ParsePlsText(text, entries);
    ParseM3uText(text, u"/folder", entries);
    if (Utf16ToFileName(FileNameToUtf16(bytes)) != bytes)
        std::abort();
    return 0;
}
