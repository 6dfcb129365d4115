// The C library's own declarations of these calls, not the inline checks or
// 64-bit renames that would stand in the way of defining them.
#undef _FORTIFY_SOURCE
#undef _FILE_OFFSET_BITS

#include "opencount.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace ktest {
namespace {

std::mutex& Guard()
{
    static std::mutex guard;
    return guard;
}
std::string watched; // under Guard()
OpenCounts counts; // under Guard()

void Count(const char* path)
{
    if (!path)
        return;
    const std::lock_guard lock(Guard());
    if (watched.empty() || watched != path)
        return;
    if (::gettid() == ::getpid())
        ++counts.Main;
    else
        ++counts.Others;
}

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The mode is there only when the flags create a file.
mode_t ModeOf(int flags, va_list& args)
{
    return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

} // namespace

void WatchOpens(const std::string& path)
{
    const std::lock_guard lock(Guard());
    watched = path;
    counts = {};
}

OpenCounts WatchedOpens()
{
    const std::lock_guard lock(Guard());
    return counts;
}

} // namespace ktest

// The 64-bit names are the same calls here: each counts once, by alias.
extern "C" {

int openat(int dir, const char* path, int flags, ...)
{
    static const auto next = ktest::Next<int (*)(int, const char*, int, ...)>("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = ktest::ModeOf(flags, args);
    va_end(args);
    ktest::Count(path);
    return next(dir, path, flags, mode);
}
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ktest::ModeOf(flags, args);
    va_end(args);
    return openat(AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

FILE* fopen(const char* path, const char* mode)
{
    static const auto next = ktest::Next<FILE* (*)(const char*, const char*)>("fopen");
    ktest::Count(path);
    return next(path, mode);
}
FILE* fopen64(const char* path, const char* mode) __attribute__((alias("fopen")));

} // extern "C"
