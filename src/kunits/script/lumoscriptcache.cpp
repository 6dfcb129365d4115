// The engine's use of its cache file.
#include <fstream>

#include "script/lumobytes.h"
#include "script/lumocache.h"
#include "script/lumoscript.h"

namespace kolvarin::script {

bool TLumoScript::LoadCache()
{
    // Without a cache folder or a cache file name nothing is read.
    if (cacheFolder_.empty() || cacheFileName_.empty())
        return false;
    std::vector<uint8_t> file;
    // An unreadable file, or one larger than kMaxCacheSize, is taken as no cache.
    if (!ReadFileBytes(cacheFolder_ + cacheFileName_, kMaxCacheSize, file))
        return false;
    TCacheContent content;
    // The key combines the CRC, the source, alignment and the breakpoint option, so a file written
    // under other source or options is rejected.
    if (ReadCacheFile(file, CacheKey(SourceCrc(), source_, alignment, breakpointOption), natives_, content) !=
        TCacheError::None)
        return false;
    // The tables are replaced only after ReadCacheFile reports None, so a rejected file changes
    // nothing.
    image_ = std::move(content.image);
    natives_ = std::move(content.natives);
    imports_ = std::move(content.imports);
    outputBlocks_ = std::move(content.outputBlocks);
    return true;
}

void TLumoScript::SaveCache()
{
    if (cacheFolder_.empty() || cacheFileName_.empty())
        return;
    // The same four tables LoadCache restores are written, under the same key.
    TCacheContent content{image_, natives_, imports_, outputBlocks_};
    std::vector<uint8_t> file =
        WriteCacheFile(content, CacheKey(SourceCrc(), source_, alignment, breakpointOption), compressCache);
    std::ofstream out(cacheFolder_ + cacheFileName_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size())); // failures leave no cache
}

} // namespace kolvarin::script
