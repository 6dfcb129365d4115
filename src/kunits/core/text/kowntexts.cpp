#include "core/text/kowntexts.h"

#include <array>

namespace kolvarin {

namespace {

using T = TOwnText;

constexpr std::array<TOwnTextInfo, kOwnTextCount> kTexts{{
    {T::StopAfterCurrentTrack, "StopAfterCurrentTrack", u"Stop after current track"},
    {T::SoundServerLost, "SoundServerLost", u"Sound server lost, waiting for it..."},
    {T::UserFolderReadOnly, "UserFolderReadOnly",
     u"The user folder \"%s\" cannot be written: settings and playlist are not saved."},
    {T::FileNotWritten, "FileNotWritten", u"The file \"%s\" cannot be written (%s). Kolvarin goes on without it."},
}};

constexpr bool InIdOrder()
{
    for (size_t i = 0; i < kTexts.size(); ++i)
        if (static_cast<size_t>(kTexts[i].Id) != i)
            return false;
    return true;
}
static_assert(InIdOrder(), "the rows of the own texts follow TOwnText");

} // namespace

std::span<const TOwnTextInfo, kOwnTextCount> OwnTexts() { return kTexts; }

const TOwnTextInfo& OwnText(TOwnText id) { return kTexts[static_cast<size_t>(id)]; }

} // namespace kolvarin
