// The tag reading of the formats TagLib parses for us and of the containers
// our own readers walk, through the play system's entry points: the
// caption, the entry editor's fields, a save of what was read, and the
// cover picture. The first byte of an input chooses
// the file's extension, which chooses the parser; the rest is the file.

#include <array>
#include <cstdlib>
#include <filesystem>

#include "fuzzfile.h"
#include "playback/kcoverart.h"
#include "playback/ktagcaption.h"
#include "playback/ktaglibtag.h"

namespace {

// The cover cache of this process, removed when the fuzzer ends.
struct CoverCache {
    std::string path = fuzzfile::TempFolder() + "/kolvarin-fuzz-covers-" + std::to_string(getpid());
    ~CoverCache() { std::filesystem::remove_all(path); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kolvarin;
    static constexpr std::array<const char*, 16> kExtensions = {".flac", ".ogg", ".opus", ".m4a",  ".wma", ".spx",
                                                                ".oga",  ".mp3", ".wav",  ".aiff", ".dsf", ".tta",
                                                                ".xm",   ".s3m", ".it",   ".mod"};
    static const CoverCache cache;
    if (size == 0)
        return 0;
    const std::u16string name = fuzzfile::Write(kExtensions[data[0] % kExtensions.size()], data + 1, size - 1);
    ReadTagCaption(name);
    CoverArtUrl(name, cache.path);
    TKTagLibTag tag;
    if (!tag.ReadFromFile(name))
        return 0;
    for (size_t i = 0; i < kTagFieldCount; ++i)
        if (tag.Field(static_cast<TTagField>(i)).size() > TKTagLibTag::kMaxFieldLength)
            std::abort();
    tag.SaveToFile(name);
    return 0;
}
