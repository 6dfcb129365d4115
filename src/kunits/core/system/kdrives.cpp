/*
 * Finds CD drives and their mount points by reading the kernel's cdrom info and /proc/mounts
 * afresh on every call. ParseCDRomInfo turns the info text into device paths and FindCDMountPoint
 * matches those devices against the mount table. IsCDDrive and GetVolumeLabel are built on both;
 * the two parsers take plain text, so they also work on text that does not come from /proc.
 */
#include "core/system/kdrives.h"

#include <fstream>
#include <sstream>

#include "core/text/kstrings.h"

namespace kolvarin {

namespace {

// A file that cannot be opened yields an empty string, so callers then see no drives or no mounts.
std::string readWhole(const char* file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// /proc/mounts escapes blanks and the like as octal "\040".
std::string unescapeMount(std::string_view field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The backslash needs three characters after it; e.g. "\040" gives 0*64 + 4*8 + 0 = 32, a
        // blank, while a backslash not followed by three octal digits is kept as written.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view oct = field.substr(i + 1, 3);
            if (oct.find_first_not_of("01234567") == std::string_view::npos) {
                out += static_cast<char>(((oct[0] - '0') << 6) | ((oct[1] - '0') << 3) | (oct[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool isBelow(std::string_view path, std::string_view folder)
{
    if (folder.empty() || path.substr(0, folder.size()) != folder)
        return false;
    // Matches whole components only: folder "/media/cd" takes "/media/cd/a" but not
    // "/media/cdrom"; a folder ending in "/", such as "/", takes every path it prefixes.
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

std::string mountPointOf(std::string_view path)
{
    return FindCDMountPoint(path, GetCDDrives(), readWhole("/proc/mounts"));
}

} // namespace

std::vector<std::string> ParseCDRomInfo(std::string_view info)
{
    std::vector<std::string> drives;
    std::istringstream lines{std::string(info)};
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("drive name:", 0) != 0)
            continue;
        // 11 is the length of "drive name:"; each whitespace-separated name after it becomes
        // "/dev/<name>".
        std::istringstream names(line.substr(11));
        for (std::string name; names >> name;)
            drives.push_back("/dev/" + name);
    }
    return drives;
}

std::string FindCDMountPoint(std::string_view path, const std::vector<std::string>& drives, std::string_view mounts)
{
    std::istringstream lines{std::string(mounts)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string device;
        std::string folder;
        if (!(fields >> device >> folder))
            continue;
        device = unescapeMount(device);
        folder = unescapeMount(folder);
        for (const auto& drive : drives) {
            // The drive's device path itself counts as on the drive; any other path must lie at or
            // below the folder of a line whose device is a listed drive. The first such line wins.
            if (device == drive && (path == drive || isBelow(path, folder)))
                return folder;
        }
    }
    return {};
}

std::vector<std::string> GetCDDrives() { return ParseCDRomInfo(readWhole("/proc/sys/dev/cdrom/info")); }

bool IsCDDrive(std::u16string_view path)
{
    const std::string p = Utf16ToFileName(path);
    for (const auto& drive : GetCDDrives()) {
        if (p == drive)
            return true;
    }
    return !mountPointOf(p).empty();
}

std::u16string GetVolumeLabelW(std::u16string_view path)
{
    return FileNameToUtf16(GetVolumeLabel(Utf16ToFileName(path)));
}

std::string GetVolumeLabel(std::string_view path)
{
    std::string folder = mountPointOf(path);
    // Trailing slashes go first, so "/media/user/DISC/" gives "DISC"; an unmounted path (empty
    // folder) and the root "/" give no label.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const size_t slash = folder.find_last_of('/');
    return slash == std::string::npos || folder.size() == 1 ? std::string() : folder.substr(slash + 1);
}

} // namespace kolvarin
