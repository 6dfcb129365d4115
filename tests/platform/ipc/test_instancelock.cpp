/*
 * Tests an exclusive file lock and the per-folder channel path. A lock granted to one holder is
 * refused to a forked process and to a second object in the same process until the holder is
 * destroyed. A path inside a missing directory reports Failed rather than just not owned.
 * InstanceChannelName is checked to give one path per user folder, whatever its spelling, and to
 * fall back to a per-user folder under /tmp when the given session folder is unusable.
 */
#include "ipc/instancelock.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "temphome.h"

using kolvarin::ipc::TInstanceLock;

TEST(InstanceLock, OneOwnerAtATimeAndReleasedWithTheProcess)
{
    ktest::TempDir dir;
    const std::string file = (dir.path() / "kolvarin.lock").string();
    {
        TInstanceLock first(file);
        EXPECT_TRUE(first.Owned());
        // The child reports through its exit code: 1 if it got the lock, 0 if not. _exit ends it
        // without running the destructors and handlers copied from the parent.
        pid_t child = ::fork();
        if (child == 0) {
            TInstanceLock second(file);
            ::_exit(second.Owned() ? 1 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "another process must not get the lock";
    }
    // The first lock went out of scope at the closing brace, so a fresh object must own the file
    // again.
    TInstanceLock again(file);
    EXPECT_TRUE(again.Owned());

    // The directory does not exist, so the file cannot be opened. Failed tells this apart from a
    // lock that is merely held elsewhere.
    TInstanceLock broken((dir.path() / "missing" / "kolvarin.lock").string());
    EXPECT_FALSE(broken.Owned());
    EXPECT_TRUE(broken.Failed());
}

TEST(InstanceLock, WaitsForTheHolderToLetGo)
{
    ktest::TempDir dir;
    const auto file = dir.path() / "kolvarin.lock";
    auto first = std::make_unique<TInstanceLock>(file.string());
    ASSERT_TRUE(first->Owned());
    TInstanceLock second(file.string()); // flock locks per open file, in one process too
    EXPECT_FALSE(second.Failed());
    EXPECT_FALSE(second.Owned());
    // The first lock is still held, so a 50 ms wait runs out and returns false.
    EXPECT_FALSE(second.WaitOwned(50));
    // Destroying `first` after 100 ms releases the lock while `second` is waiting. The 10000 ms
    // wait below leaves ample room for this.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        first.reset();
    });
    EXPECT_TRUE(second.WaitOwned(10000));
    release.join();
}

// The lock and the socket of a user folder lie in the session's private
// folder, named by the user folder itself: however it is spelt, one name;
// another folder, another name. A session folder others may write, or one
// whose socket path would not fit an address, is passed over.
TEST(InstanceLock, TheChannelIsInThePrivateSessionFolderNamedByTheUserFolder)
{
    namespace fs = std::filesystem;
    ktest::TempDir dir;
    const fs::path runtime = dir.path() / "runtime", shared = dir.path() / "shared";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all);
    fs::create_directories(dir.path() / "home");
    fs::create_directory_symlink(dir.path() / "home", dir.path() / "link");
    const std::string home = (dir.path() / "home").string() + "/";
    using kolvarin::ipc::InstanceChannelName;

    const std::string name = InstanceChannelName(home, runtime.c_str());
    ASSERT_TRUE(name.starts_with(runtime.string() + "/kolvarin-")) << name;
    // The runtime folder, a slash, the 9 characters of "kolvarin-", then 16 characters that stand
    // for the user folder.
    EXPECT_EQ(name.size(), runtime.string().size() + 1 + 9 + 16);
    // A symlink to the folder and a trailing "." both resolve to the same folder, so both give the
    // same name.
    EXPECT_EQ(InstanceChannelName((dir.path() / "link").string() + "/", runtime.c_str()), name);
    EXPECT_EQ(InstanceChannelName((dir.path() / "home" / ".").string() + "/", runtime.c_str()), name);
    fs::create_directories(dir.path() / "other");
    EXPECT_NE(InstanceChannelName((dir.path() / "other").string() + "/", runtime.c_str()), name);

    const std::string fallback = "/tmp/kolvarin-" + std::to_string(::getuid()) + "/";
    // A 100-character folder name makes the socket path too long for a socket address.
    const std::string tooLong = (dir.path() / std::string(100, 'r')).string();
    fs::create_directories(tooLong);
    fs::permissions(tooLong, fs::perms::owner_all);
    // Null, empty, relative, world-writable and over-long session folders all fall back to
    // /tmp/kolvarin-<uid>/. The file name stays the same, since it depends only on the user
    // folder.
    for (const char* passedOver : {static_cast<const char*>(nullptr), "", "relative", shared.c_str(), tooLong.c_str()})
        EXPECT_EQ(InstanceChannelName(home, passedOver), fallback + name.substr(runtime.string().size() + 1))
            << (passedOver ? passedOver : "(unset)");
}
