/*
 * Gives a file argument's bytes: empty for null, UTF-16 converted by Utf16ToFileName when flags
 * hold kUnicode, otherwise the NUL-terminated bytes.
 */
#include "audio/text.h"

#include "codepage/codepage.h"

namespace kolvarin::audio {

std::string fileNameArgument(const void* file, DWORD flags)
{
    if (!file)
        return {};
    if (flags & bass::kUnicode)
        return codepage::Utf16ToFileName(static_cast<const char16_t*>(file));
    return static_cast<const char*>(file);
}

} // namespace kolvarin::audio
