// The cue sheet reader on arbitrary bytes: no crash, at most 99 tracks, each
// ending after it starts, and every track's entry name gives its range back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/playlist/kcuesheet.h"
#include "core/text/kfunctions.h"

using namespace kolvarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TKCueSheet sheet = ParseCueSheet(DecodeEightBitText(bytes));
    if (sheet.Tracks.size() > static_cast<size_t>(kMostCueTracks))
        std::abort();
    for (const TKCueTrack& track : sheet.Tracks) {
        if (track.Start < 0 || (track.End >= 0 && track.End <= track.Start))
            std::abort();
        const auto range =
            ParseCueTrackFileName(CueTrackFileName({u"/music/" + track.File, track.Number, track.Start, track.End}));
        if (!range || range->Start != track.Start || range->End != track.End || range->Track != track.Number)
            std::abort();
    }
    return 0;
}
