/*
 * File and folder queries built on stat, opendir and fnmatch, with UTF-16 paths converted to file
 * names at each call. Folder scans list entries in byte order, add the matching regular files
 * before descending, and track folders by device and inode so that links do not cause a folder to
 * be scanned twice. ScanMediaFolder narrows such a scan to one entry per DVD folder. Playlist
 * captions come from the file name or, for DVD files, from caption texts kept under a lock, the
 * drive list and the volume label.
 */
#include "core/system/kfiles.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/threadsafety.h"
#include "core/system/kdebug.h"
#include "core/system/kdrives.h"
#include "core/text/kstrings.h"
#include "core/text/kwideformat.h"

namespace kolvarin {

namespace {

// Windows file attribute bits, as the log has always shown them.
constexpr uint32_t kAttrReadOnly = 0x1;
constexpr uint32_t kAttrHidden = 0x2;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrDevice = 0x40; // a pipe, socket or device: no file the player opens
// Returned when stat cannot read a path; every bit is set, so callers must compare against it
// before testing single bits.
constexpr uint32_t kAttrInvalid = 0xFFFFFFFF;

uint32_t fileAttributes(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return kAttrInvalid;
    uint32_t attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : S_ISREG(st.st_mode) ? kAttrArchive : kAttrDevice;
    if (::access(path.c_str(), W_OK) != 0)
        attributes |= kAttrReadOnly;
    // Searching from the second-to-last character skips a trailing "/", so "/home/u/.cache/" is
    // hidden just like "/home/u/.cache"; "/" itself reads the terminating character and is not
    // hidden.
    const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    if (path[slash == std::string::npos ? 0 : slash + 1] == '.')
        attributes |= kAttrHidden;
    return attributes;
}

bool testAttributes(const char* proc, std::u16string_view path, bool wantDirectory)
{
    Log(proc, u"Enter with \"" + std::u16string(path) + u"\"");
    Log(proc, u"Get file attribute code...");
    const uint32_t attributes = fileAttributes(Utf16ToFileName(path));
    Log(proc, WideFormat(u"Get file attribute code ok, got: %u", attributes));
    // A directory never carries the device bit, so for folders only the directory bit decides; a
    // file must be regular.
    const bool result = attributes != kAttrInvalid && ((attributes & kAttrDirectory) != 0) == wantDirectory &&
                        (attributes & kAttrDevice) == 0;
    Log(proc, result ? u"Leave with result: true" : u"Leave with result: false");
    return result;
}

struct Entry {
    std::string name;
    bool isDirectory;
    bool isRegular;
};

// The entries of a folder in name order, without "." and "..".
std::vector<Entry> listFolder(const std::string& folder)
{
    std::vector<Entry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return entries;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        // stat follows symbolic links, so a link to a folder counts as a folder and a broken link
        // as neither; this join needs Folder to end in "/".
        const bool found = ::stat((folder + name).c_str(), &st) == 0;
        entries.push_back({name, found && S_ISDIR(st.st_mode), found && S_ISREG(st.st_mode)});
    }
    ::closedir(dir);
    // Sorted by bytes, so upper-case names come before lower-case ones.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

std::string withSlash(std::string folder)
{
    // An empty folder becomes "/", the root.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool matchesMask(const std::string& mask, const std::string& name)
{
    // fnmatch would demand a dot for "*.*" and so skip "README"; both masks are therefore taken as
    // every name. Letters match in either case, and a backslash is an ordinary character.
    if (mask == "*.*" || mask == "*")
        return true;
    return ::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

void scan(const std::string& folder, const std::string& mask, bool recursive, std::vector<std::string>& list,
          std::set<std::pair<dev_t, ino_t>>& visited)
{
    struct stat st {};
    // Each folder is entered once per scan, keyed by device and inode after links are followed,
    // which ends link cycles; a folder that stat cannot read adds nothing.
    if (::stat(folder.c_str(), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second)
        return;
    const std::vector<Entry> entries = listFolder(folder);
    for (const auto& e : entries) {
        if (e.isRegular && matchesMask(mask, e.name))
            list.push_back(folder + e.name);
    }
    if (!recursive)
        return;
    for (const auto& e : entries) {
        if (e.isDirectory)
            scan(folder + e.name + '/', mask, recursive, list, visited);
    }
}

// Guards the texts; taken alone.
Mutex captionLock;
TKDVDCaptionTexts captionTexts GUARDED_BY(captionLock);

TKDVDCaptionTexts currentCaptionTexts()
{
    MutexLock guard(captionLock);
    // Returns a copy, so callers format from a snapshot without holding the lock.
    return captionTexts;
}

// The last path component, splitting at "/" and "\".
std::u16string_view lastPart(std::u16string_view path)
{
    const size_t at = path.find_last_of(u"/\\");
    return at == std::u16string_view::npos ? path : path.substr(at + 1);
}

std::u16string_view folderOf(std::u16string_view path)
{
    const size_t at = path.find_last_of(u"/\\");
    // Empty when there is no separator; "/x" also gives an empty folder.
    return at == std::u16string_view::npos ? std::u16string_view() : path.substr(0, at);
}

// ".ifo", ".vob", ...: the name's extension in lower case; empty without one.
std::u16string lowerExtension(std::u16string_view path)
{
    const std::u16string_view name = lastPart(path);
    const size_t dot = name.find_last_of(u'.');
    // Only the last component is searched, so "/a.b/c" has no extension; the dot is kept, as in
    // ".ifo".
    return dot == std::u16string_view::npos ? std::u16string() : WideLowerCase(name.substr(dot));
}

} // namespace

TFileKind FileKindOf(std::u16string_view path)
{
    struct stat st {};
    if (::stat(Utf16ToFileName(path).c_str(), &st) != 0)
        return TFileKind::Missing;
    return S_ISREG(st.st_mode) ? TFileKind::Regular : S_ISDIR(st.st_mode) ? TFileKind::Folder : TFileKind::Other;
}

bool KFileExists(std::u16string_view fileName) { return testAttributes("KFileExists", fileName, false); }

bool KDirectoryExists(std::u16string_view directory) { return testAttributes("KDirectoryExists", directory, true); }

std::string ExtractFileNameA(std::string_view path)
{
    const size_t at = path.find_last_of("/\\");
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::u16string IncludeTrailingBackslashW(std::u16string_view path)
{
    std::u16string out(path);
    // Only "/" is tested, so a path ending in "\" still gets a "/" added.
    if (out.empty() || out.back() != u'/')
        out += u'/';
    return out;
}

std::u16string AddTrailingBackslashW(std::u16string_view path)
{
    return path.empty() ? std::u16string() : IncludeTrailingBackslashW(path);
}

void ScanDirectory(const std::string& folder, const std::string& mask, bool recursive, std::vector<std::string>& list)
{
    // Each call starts a fresh set, so separate scans do not suppress each other's folders.
    std::set<std::pair<dev_t, ino_t>> visited;
    scan(withSlash(folder), mask, recursive, list, visited);
}

void ScanDirectoryW(const std::u16string& folder, const std::u16string& mask, bool recursive,
                    std::vector<std::u16string>& list)
{
    std::vector<std::string> found;
    ScanDirectory(Utf16ToFileName(folder), Utf16ToFileName(mask), recursive, found);
    for (const auto& f : found)
        list.push_back(FileNameToUtf16(f));
}

void ScanMediaFolder(const std::u16string& folder, std::vector<std::u16string>& list)
{
    std::vector<std::u16string> found;
    ScanDirectoryW(IncludeTrailingBackslashW(folder), u"*.*", true, found);
    // The disc part each VIDEO_TS folder keeps: its VIDEO_TS.IFO, else its first.
    std::map<std::u16string, std::u16string> kept;
    // Gives the VIDEO_TS folder of an .ifo or .vob file that lies directly inside one, ignoring
    // letter case; gives nothing for any other file.
    const auto discFolder = [](const std::u16string& name) {
        const std::u16string ext = lowerExtension(name);
        const std::u16string_view parent = folderOf(name);
        return (ext == u".ifo" || ext == u".vob") && WideLowerCase(lastPart(parent)) == u"video_ts"
                   ? std::optional<std::u16string>(parent)
                   : std::nullopt;
    };
    for (const std::u16string& name : found)
        if (const auto disc = discFolder(name)) {
            // The first disc file found in a folder is kept unless a VIDEO_TS.IFO follows; e.g.
            // "VTS_01_0.IFO" sorts before "video_ts.ifo", and the later lower-case name replaces
            // it.
            auto [at, added] = kept.emplace(*disc, name);
            if (!added && WideLowerCase(lastPart(name)) == u"video_ts.ifo")
                at->second = name;
        }
    for (std::u16string& name : found) {
        const auto disc = discFolder(name);
        // Every disc folder was entered in the first pass, so kept[] inserts nothing here; files
        // keep the order of the scan.
        if (!disc || kept[*disc] == name)
            list.push_back(std::move(name));
    }
}

void GetSubDirectories(const std::u16string& folder, std::vector<std::u16string>& list)
{
    const std::string base = withSlash(Utf16ToFileName(folder));
    for (const auto& e : listFolder(base)) {
        if (e.isDirectory)
            list.push_back(FileNameToUtf16(base + e.name));
    }
}

void SetDVDCaptionTexts(const TKDVDCaptionTexts& texts)
{
    MutexLock guard(captionLock);
    captionTexts = texts;
}

std::u16string GetCaptionFromFileName(std::u16string_view fileName)
{
    const std::u16string_view name = lastPart(fileName);
    const std::u16string ext = lowerExtension(name);
    // A name without a dot is returned whole, since npos takes the rest of the name.
    if (ext != u".ifo" && ext != u".vob")
        return std::u16string(name.substr(0, name.find_last_of(u'.')));

    const TKDVDCaptionTexts texts = currentCaptionTexts();
    const std::u16string_view folder = folderOf(fileName);
    // The checks run in order: a disc's VIDEO_TS.IFO, then any file in a VIDEO_TS folder, then the
    // rest; e.g. "/movies/Film/VIDEO_TS/VTS_01_1.VOB" gives "[ DVD Directory: Film ]".
    if (WideLowerCase(name) == u"video_ts.ifo" && IsCDDrive(fileName)) {
        std::u16string label = GetVolumeLabelW(fileName);
        // The label is the last component of the disc's mount folder; an empty label uses the
        // Untitled text.
        return WideFormat(texts.Disc, label.empty() ? texts.Untitled : label);
    }
    if (WideLowerCase(lastPart(folder)) == u"video_ts") {
        const std::u16string_view above = lastPart(folderOf(folder));
        return above.empty() ? texts.NoDirectory : WideFormat(texts.Directory, above);
    }
    return WideFormat(texts.File, name);
}

namespace {

// True for an empty name or a name of the running program.
bool isProgramFile(const std::string& fileName)
{
    if (fileName.empty())
        return true;
    struct stat self {};
    struct stat other {};
    // Compares device and inode with /proc/self/exe, so any path or hard link that leads to the
    // program's file matches.
    return ::stat("/proc/self/exe", &self) == 0 && ::stat(fileName.c_str(), &other) == 0 &&
           self.st_dev == other.st_dev && self.st_ino == other.st_ino;
}

} // namespace

std::string GetFileVersion(const std::string& fileName)
{
    return isProgramFile(fileName) ? KOLVARIN_FILE_VERSION : std::string();
}

std::string GetFileCopyright(const std::string& fileName)
{
    return isProgramFile(fileName) ? "Copyright \xA9 2004-2026 The Kolvarin developers" : std::string();
}

} // namespace kolvarin
