/*
 * Reads a byte range through the ByteSource interface, either a window of a regular file or a
 * block of memory the caller keeps. Both readers track their place in the SizedSource base (size_,
 * pos_), copy at most what remains of the range and return 0 at its end. openFileSource checks the
 * file and window before the FileSource takes over the descriptor and closes it when destroyed.
 * openMemorySource keeps only the pointer, so the memory must outlive the source.
 */
#include "audio/byte_source.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/sized_source.h"

namespace kolvarin::audio {
namespace {

class FileSource final : public SizedSource {
public:
    FileSource(int fd, std::int64_t begin, std::int64_t size) : SizedSource(size), fd_(fd), begin_(begin) {}
    ~FileSource() override { ::close(fd_); }

    int read(std::uint8_t* buffer, int size) override
    {
        const std::int64_t left = size_ - pos_;
        if (left <= 0 || size <= 0)
            return 0;
        const std::int64_t want = std::min<std::int64_t>(left, size);
        // pread reads at an absolute offset and leaves the descriptor's own offset alone: with
        // begin 1000, pos 200 and 300 wanted of 500 left, it reads bytes 1200 to 1499. A short
        // read moves pos_ only by what came.
        const ssize_t got = ::pread(fd_, buffer, static_cast<std::size_t>(want), begin_ + pos_);
        if (got < 0)
            return -1;
        pos_ += got;
        return static_cast<int>(got);
    }

private:
    int fd_;
    std::int64_t begin_;
};

class MemorySource final : public SizedSource {
public:
    MemorySource(const std::uint8_t* data, std::int64_t size) : SizedSource(size), data_(data) {}
    int read(std::uint8_t* buffer, int size) override
    {
        // A negative request counts as zero. With size_ 10, pos_ 8 and 4 asked, 2 bytes are
        // copied.
        const std::int64_t n = std::min<std::int64_t>(size_ - pos_, size < 0 ? 0 : size);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, data_ + pos_, static_cast<std::size_t>(n));
        pos_ += n;
        return static_cast<int>(n);
    }

private:
    const std::uint8_t* data_;
};

} // namespace

std::unique_ptr<ByteSource> openFileSource(const std::string& path, std::int64_t offset, std::int64_t length)
{
    // Not blocking: a pipe would wait for a writer before the check below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Pipes and devices are refused, as are negative values and an offset past the end. An offset
    // equal to the file size passes with nothing available.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || offset < 0 || length < 0 || offset > st.st_size) {
        ::close(fd);
        return nullptr;
    }
    const std::int64_t available = st.st_size - offset;
    if (length > available) {
        ::close(fd);
        return nullptr;
    }
    // A length of 0 means up to the file's end: a 5000-byte file at offset 1000 gives a 4000-byte
    // window.
    return std::make_unique<FileSource>(fd, offset, length == 0 ? available : length);
}

std::unique_ptr<ByteSource> openMemorySource(const void* data, std::int64_t size)
{
    // Unlike the file case, an empty range gives no source.
    if (!data || size <= 0)
        return nullptr;
    return std::make_unique<MemorySource>(static_cast<const std::uint8_t*>(data), size);
}

} // namespace kolvarin::audio
