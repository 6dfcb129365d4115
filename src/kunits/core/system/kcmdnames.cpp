/*
 * Turns command-line words into file names. FileNamesOfWords goes left to right; a word that is
 * not a web address or a regular file starts a join with the words after it, which ends at the
 * first join that exists on disk or at PATH_MAX. The words used up become one name, which Absolute
 * makes absolute without "." parts. Every look-up passes an error_code, so a failed look-up counts
 * as absent instead of throwing.
 */
#include "core/system/kcmdnames.h"

#include <climits>
#include <filesystem>

#include "core/text/kfunctions.h"
#include "core/text/kstrings.h"

namespace kolvarin {

namespace {

namespace fs = std::filesystem;

bool IsRegularFile(const std::string& name)
{
    std::error_code ec;
    return fs::is_regular_file(fs::path(name), ec);
}

bool Exists(const std::string& name)
{
    std::error_code ec;
    return fs::exists(fs::path(name), ec);
}

std::u16string Absolute(const std::u16string& name)
{
    if (name.empty() || IsURL(name))
        return name;
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(Utf16ToFileName(name)), ec);
    if (ec)
        return name;
    // Rebuilding the path part by part drops the "." parts: from /home/u, "./a.mp3" becomes
    // /home/u/a.mp3, not /home/u/./a.mp3.
    fs::path cleaned;
    for (const fs::path& part : absolute)
        if (part != ".")
            cleaned /= part;
    return FileNameToUtf16(cleaned.string());
}

} // namespace

std::vector<std::u16string> FileNamesOfWords(const std::vector<std::u16string>& words)
{
    std::vector<std::u16string> names;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::u16string& word = words[i];
        size_t last = i;
        if (!word.empty() && !IsURL(word) && !IsRegularFile(Utf16ToFileName(word))) {
            std::string joined = Utf16ToFileName(word);
            for (size_t j = i + 1; j < words.size(); ++j) {
                joined += ' ' + Utf16ToFileName(words[j]);
                if (joined.size() >= PATH_MAX)
                    break;
                // With the words "My" and "Song.mp3", "My" is no file, the join "My Song.mp3"
                // exists, so last becomes 1 and both words make one name.
                if (Exists(joined)) {
                    last = j;
                    break;
                }
            }
        }
        std::u16string name = word;
        for (size_t j = i + 1; j <= last; ++j)
            name += u' ' + words[j];
        names.push_back(Absolute(name));
        // The loop's ++i then steps past the joined words, so none of them is used twice.
        i = last;
    }
    return names;
}

} // namespace kolvarin
