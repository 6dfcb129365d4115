/*
 * Adds media to the playlist: MediaAdder hands each file to the play system, and AddDirectory
 * scans a folder and passes on only files whose names map to a system type under the current
 * settings.
 */
#include "kaddmedia.h"

#include <vector>

#include "core/settings/kconfig.h"
#include "core/settings/ksystemtypes.h"
#include "core/system/kfiles.h"
#include "core/text/kstrings.h"
#include "playback/ksystem.h"

namespace kolvarin {

// Returns false while no play system exists.
TKMediaAdder MediaAdder{
    [](const std::u16string& fileName) { return PlaySystem && PlaySystem->AddFileToPlaylist(fileName); }};

void AddDirectory(const std::u16string& folder)
{
    std::vector<std::u16string> files;
    ScanMediaFolder(folder, files);
    for (const auto& file : files)
        if (SystemTypeOfFileName(file, Config->AcceptAllFiles, Config->AcceptedExtensions) != TSystemType::None)
            MediaAdder.AddFile(file);
}

} // namespace kolvarin
