#pragma once

#include <string>

namespace kolvarin::ipc {

// Where the single-instance lock and socket of a user folder are: the name
// to which ".lock" and ".pipe" are appended. They are kept apart from the
// user folder, so that a read-only or full one still lets a second start
// find the running one: in runtimeDir (the session's XDG_RUNTIME_DIR, null
// or empty when unset) when it is a folder of this user's that only this
// user may write; else in /tmp/kolvarin-<uid> (made 0700, used on the same
// terms); else, as a last resort, in the user folder (userPath ends in '/').
// The name is "kolvarin-" and a digest of the user folder's resolved path,
// so each user folder has an instance of its own, and short enough for a
// socket address.
std::string InstanceChannelName(const std::string& userPath, const char* runtimeDir);

// The single-instance lock: an exclusive flock on a file (see
// InstanceChannelName), held for the life of the object. The kernel drops it when the process ends,
// so a crashed run never leaves a stale lock behind.
class TInstanceLock {
public:
    // Tries to take the lock without waiting. Check Owned() afterwards. A
    // lock file that exists in a folder that cannot be written is still used.
    explicit TInstanceLock(const std::string& fileName);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // True when this process holds the lock; false when another one does.
    bool Owned() const { return owned_; }
    // Waits up to timeoutMs for the other holder to let go; Owned() then.
    bool WaitOwned(int timeoutMs);
    // True when the lock file could not be opened at all (counts as first instance).
    bool Failed() const { return fd_ < 0; }

private:
    int fd_ = -1;
    bool owned_ = false;
};

} // namespace kolvarin::ipc
