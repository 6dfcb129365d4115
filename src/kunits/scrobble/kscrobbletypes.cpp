/*
 * Names the services for the log and cuts UTF-8 text to a count of characters.
 */
#include "scrobble/kscrobbletypes.h"

namespace kolvarin {

const char* ScrobbleServiceName(TKScrobbleService service)
{
    return service == TKScrobbleService::ListenBrainz ? "ListenBrainz" : "Last.fm protocol";
}

std::string CutUtf8(std::string_view text, size_t max)
{
    // Counting lead bytes: with max 2 and "añb", b's lead byte is at byte 3, the third character,
    // so the result is "añ".
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        // A lead byte (not 10xxxxxx) starts a character.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && characters++ == max)
            return std::string(text.substr(0, at));
    }
    return std::string(text);
}

} // namespace kolvarin
