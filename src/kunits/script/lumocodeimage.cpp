/*
 * Implements the code image's out-of-line members: a bounds-checked 32-bit little-endian patch,
 * public entries recorded at the current write position under "prefix.name" cut to 255 characters,
 * and a reset to an empty image.
 */
#include "script/lumocodeimage.h"

#include <stdexcept>

#include "base/bytereader.h"

namespace kolvarin::script {

std::string ShortName(const std::string& name) { return name.size() > 255 ? name.substr(0, 255) : name; }

void TCodeImage::Patch32(uint32_t position, uint32_t value)
{
    // Widened to 64 bits so position + 4 cannot wrap; position 0xFFFFFFFE is rejected.
    if (uint64_t{position} + 4 > code.size())
        throw std::out_of_range("TCodeImage::Patch32");
    PutLe32(code.data() + position, value);
}

void TCodeImage::AddPublicFunction(const std::string& name, const std::string& prefix)
{
    publicFunctions.push_back({ShortName(prefix.empty() ? name : prefix + "." + name), Position()});
}

void TCodeImage::AddPublicVariable(const std::string& name, const std::string& prefix)
{
    publicVariables.push_back({ShortName(prefix.empty() ? name : prefix + "." + name), Position()});
}

void TCodeImage::Clear() { *this = TCodeImage(); }

} // namespace kolvarin::script
