/*
 * Finds a place for the single-instance lock and socket, and holds the lock. InstanceChannelName
 * picks the first private folder that will fit a socket path and names the channel from a digest
 * of the user folder. TInstanceLock opens the lock file and takes an exclusive flock without
 * blocking, and WaitOwned retries it until a deadline.
 */
#include "ipc/instancelock.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kolvarin::ipc {

namespace {

// A folder of this user's that nobody else may write.
bool PrivateFolder(const std::string& folder)
{
    // lstat does not follow a symlink, so a link to a folder someone else controls fails the
    // S_ISDIR test.
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// FNV-1a, 64 bits.
uint64_t Digest(std::string_view bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

} // namespace

std::string InstanceChannelName(const std::string& userPath, const char* runtimeDir)
{
    char resolved[PATH_MAX];
    // Resolving the path gives two spellings of one folder the same name. If it cannot be
    // resolved, the path is used as given.
    const std::string key = ::realpath(userPath.c_str(), resolved) ? std::string(resolved) : userPath;
    char name[32];
    // "kolvarin-" plus 16 hex digits is 25 characters and its zero, within the 32-byte buffer.
    std::snprintf(name, sizeof name, "kolvarin-%016llx", static_cast<unsigned long long>(Digest(key)));
    // The socket's whole path, ".pipe" and its zero included, must fit its address.
    const auto fits = [&](const std::string& folder) {
        // For "/run/user/1000", 14 + 1 + 25 + 6 = 46 bytes, well within Linux's 108-byte sun_path.
        return folder.size() + 1 + std::strlen(name) + 6 <= sizeof(sockaddr_un::sun_path);
    };
    if (runtimeDir && *runtimeDir == '/' && fits(runtimeDir) && PrivateFolder(runtimeDir))
        return std::string(runtimeDir) + "/" + name;
    const std::string shared = "/tmp/kolvarin-" + std::to_string(::getuid());
    ::mkdir(shared.c_str(), 0700);
    if (PrivateFolder(shared))
        return shared + "/" + name;
    return userPath + "kolvarin";
}

TInstanceLock::TInstanceLock(const std::string& fileName)
{
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC); // flock needs no write access
    if (fd_ < 0)
        return;
    // LOCK_NB makes a lock held elsewhere fail at once instead of blocking the constructor.
    owned_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

bool TInstanceLock::WaitOwned(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // At least one try is made even with a timeout of 0 or less, since the deadline is checked
    // only after flock.
    while (fd_ >= 0 && !owned_) {
        owned_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
        if (owned_ || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return owned_;
}

TInstanceLock::~TInstanceLock()
{
    // Closing the descriptor releases the flock.
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace kolvarin::ipc
