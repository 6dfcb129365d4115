/*
 * Builds the entry-point table for the built-in library. A path whose last component is not
 * kLibraryName fails with ENOENT, as a missing file would. Otherwise each entry is a lambda. Unzip
 * and Abort share one atomic flag through a shared_ptr, so the flag lives as long as any copy of
 * those entries.
 */
#include "ziplib/dzlib.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "codepage/codepage.h"
#include "ziplib/dzunzip.h"

namespace kolvarin::ziplib {

std::optional<EntryPoints> LoadBuiltinLibrary(const std::string& path, LoadFailure& failure)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (fileName != kLibraryName) {
        failure.Code = ENOENT;
        failure.Text = std::strerror(ENOENT);
        return std::nullopt;
    }
    // One abort flag per loaded instance, shared by its calls.
    auto abort = std::make_shared<std::atomic<bool>>(false);
    EntryPoints entries;
    entries.DZ_UnzExec = [abort](const UnzCommand& command) {
        // Cleared at the start of each call, so an abort given between calls does not cancel the
        // next one; only one given during the run is seen.
        abort->store(false);
        if (command.Version != kCommandVersion) {
            return -DZ_ERR_COMMAND;
        }
        return RunUnzip(command, *abort);
    };
    entries.DZ_ZipExec = [](const ZipCommand&) { return -DZ_ERR_NOT_SUPPORTED; };
    entries.DZ_Version = [] { return kLibraryVersion; };
    entries.DZ_PrivVersion = [] { return kPrivateVersion; };
    entries.DZ_Abort = [abort] { abort->store(true); };
    // The path is converted once, when the library loads.
    entries.DZ_Path = [text = codepage::FileNameToUtf16(path)] { return text; };
    return entries;
}

} // namespace kolvarin::ziplib
