// Makes one file behave as if it sat on a slow disk: every eighth read of it
// waits 150 ms. Preloaded (LD_PRELOAD) into a player, with the file's path in
// KOLVARIN_SLOW_FILE; reads of every other file pass straight through.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace {

struct Target {
    dev_t device = 0;
    ino_t inode = 0;
    bool set = false;
};

const Target& target()
{
    static const Target file = [] {
        Target t;
        struct stat st {};
        const char* path = std::getenv("KOLVARIN_SLOW_FILE");
        if (path && ::stat(path, &st) == 0)
            t = {st.st_dev, st.st_ino, true};
        return t;
    }();
    return file;
}

std::atomic<unsigned> reads{0};

void slowDown(int fd)
{
    const Target& t = target();
    struct stat st {};
    if (!t.set || ::fstat(fd, &st) != 0 || st.st_dev != t.device || st.st_ino != t.inode)
        return;
    if (++reads % 8 == 0) {
        const timespec wait{0, 150'000'000};
        ::nanosleep(&wait, nullptr);
    }
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    slowDown(fd);
    return real(fd, buffer, size);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    slowDown(fd);
    return real(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    slowDown(fd);
    return real(fd, buffer, size, offset);
}

} // extern "C"
