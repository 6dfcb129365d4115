#include "shell/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <optional>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "codepage/codepage.h"

namespace kolvarin::shell {

namespace {

// A trash folder and how its info files name the original place.
struct TTrash {
    std::string Folder;
    std::string Top; // the Path key is relative to it; empty: absolute
};

// A folder itself, not a link to one (which a shared trash must not be).
bool IsFolder(const std::string& path, struct stat* info = nullptr)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (info)
        *info = st;
    return true;
}

// The folder and its parents, made (private to the user) where missing.
bool MakeFolders(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string& path)
{
    const size_t cut = path.find_last_of('/');
    return cut == 0 || cut == std::string::npos ? std::string("/") : path.substr(0, cut);
}

// The top folder of the mount that holds a file on device `device`: its
// last parent on that device.
std::string MountTop(const std::string& file, dev_t device)
{
    std::string top = ParentOf(file);
    while (top != "/") {
        const std::string up = ParentOf(top);
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    return top;
}

// The trash of a file on another mount than the home trash: the shared
// $top/.Trash/$uid where the administrator made .Trash (sticky, not a
// link), else the user's own $top/.Trash-$uid. Nothing when neither can be
// used: a move there would be a copy.
std::optional<TTrash> TopTrash(const std::string& top)
{
    const std::string uid = std::to_string(::getuid());
    const std::string base = top == "/" ? std::string() : top;
    struct stat shared {};
    if (IsFolder(base + "/.Trash", &shared) && (shared.st_mode & S_ISVTX)) {
        const std::string folder = base + "/.Trash/" + uid;
        if (::mkdir(folder.c_str(), 0700) == 0 || IsFolder(folder))
            return TTrash{folder, top};
    }
    const std::string own = base + "/.Trash-" + uid;
    struct stat st {};
    if ((::mkdir(own.c_str(), 0700) == 0 || IsFolder(own)) && IsFolder(own, &st) && st.st_uid == ::getuid())
        return TTrash{own, top};
    return std::nullopt;
}

// The trash a file of that device goes to.
std::optional<TTrash> TrashFor(const std::string& file, dev_t device)
{
    // The home trash needs its data folder; without one there is no trash.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const std::string home = QFile::encodeName(data).toStdString() + "/Trash";
    if (data.isEmpty() || !MakeFolders(home))
        return std::nullopt;
    struct stat st {};
    if (::stat(home.c_str(), &st) == 0 && st.st_dev == device)
        return TTrash{home, {}};
    return TopTrash(MountTop(file, device));
}

std::string DeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = {};
    ::localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The name in the trash: the file's own, or with a number before its
// extension where the trash holds that name already. Its info file is made
// (exclusively, so no other trashing takes the name); nothing when no name is free.
std::optional<std::string> ClaimName(const TTrash& trash, const std::string& name, const std::string& info)
{
    constexpr int kTries = 10000;
    const size_t dot = name.find_last_of('.');
    const bool extension = dot != std::string::npos && dot > 0;
    for (int n = 1; n <= kTries; ++n) {
        const std::string candidate = n == 1 ? name
                                             : (extension ? name.substr(0, dot) : name) + "." + std::to_string(n) +
                                                   (extension ? name.substr(dot) : std::string());
        const std::string infoFile = trash.Folder + "/info/" + candidate + ".trashinfo";
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        struct stat st {};
        const bool taken = ::lstat((trash.Folder + "/files/" + candidate).c_str(), &st) == 0;
        const bool written = !taken && ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
        ::close(fd);
        if (written)
            return candidate;
        ::unlink(infoFile.c_str());
        if (!taken)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

bool MoveToTrash(const std::u16string& path)
{
    if (path.empty())
        return false;
    std::error_code error;
    const std::string file =
        std::filesystem::absolute(codepage::Utf16ToFileName(path), error).lexically_normal().string();
    struct stat st {};
    if (error || file.empty() || file.back() == '/' || ::lstat(file.c_str(), &st) != 0)
        return false;
    const std::optional<TTrash> trash = TrashFor(file, st.st_dev);
    if (!trash || !MakeFolders(trash->Folder + "/files") || !MakeFolders(trash->Folder + "/info"))
        return false;
    const std::string original = trash->Top.empty() ? file : file.substr(trash->Top.size() + (trash->Top != "/"));
    const std::string info =
        "[Trash Info]\nPath=" + codepage::PercentEncoded(original) + "\nDeletionDate=" + DeletionDate() + "\n";
    const std::optional<std::string> name = ClaimName(*trash, file.substr(file.find_last_of('/') + 1), info);
    if (!name)
        return false;
    if (::rename(file.c_str(), (trash->Folder + "/files/" + *name).c_str()) != 0) {
        ::unlink((trash->Folder + "/info/" + *name + ".trashinfo").c_str());
        return false;
    }
    return true;
}

std::u16string DisplayName(const std::u16string& path)
{
    const QFileInfo info(QString::fromStdU16String(path));
    if (path.empty() || !info.exists())
        return path;
    return info.fileName().toStdU16String();
}

std::u16string SpecialFolderPath(SpecialFolder folder)
{
    // Indexed by SpecialFolder.
    static constexpr QStandardPaths::StandardLocation locations[] = {
        QStandardPaths::DesktopLocation,     QStandardPaths::DocumentsLocation,    QStandardPaths::MusicLocation,
        QStandardPaths::MoviesLocation,      QStandardPaths::PicturesLocation,     QStandardPaths::HomeLocation,
        QStandardPaths::GenericDataLocation, QStandardPaths::GenericCacheLocation, QStandardPaths::FontsLocation,
    };
    return QStandardPaths::writableLocation(locations[std::size_t(folder)]).toStdU16String();
}

} // namespace kolvarin::shell
