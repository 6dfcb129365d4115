// The Ogg header filter on arbitrary bytes: the first byte picks the bound
// above which a header packet is emptied. What it presents is never larger
// than the file (an empty packet is smaller than any it replaces), reads to
// exactly its size, and reads the same from any offset as from the start.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/ogg_header_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::int64_t bound = 16 * (1 + std::int64_t{data[0]});
    ++data;
    --size;
    using namespace kolvarin::audio;
    const auto source = withSmallOggHeaders(openMemorySource(data, static_cast<std::int64_t>(size)), bound);
    if (!source)
        return 0;
    const std::int64_t total = source->size();
    if (total < 0 || static_cast<std::size_t>(total) > size || source->position() != 0)
        __builtin_trap();
    std::vector<std::uint8_t> whole(static_cast<std::size_t>(total));
    std::size_t got = 0;
    while (got < whole.size()) {
        const int n = source->read(whole.data() + got, static_cast<int>(std::min<std::size_t>(7, whole.size() - got)));
        if (n <= 0)
            __builtin_trap();
        got += static_cast<std::size_t>(n);
    }
    std::uint8_t piece[5];
    if (source->read(piece, 1) != 0)
        __builtin_trap();
    for (std::size_t at = 0; at < whole.size(); at += 13) {
        if (!source->seek(static_cast<std::int64_t>(at)))
            __builtin_trap();
        const int n = source->read(piece, static_cast<int>(std::min<std::size_t>(sizeof piece, whole.size() - at)));
        if (n <= 0 || !std::equal(piece, piece + n, whole.begin() + static_cast<std::ptrdiff_t>(at)))
            __builtin_trap();
    }
    return 0;
}
