#include "core/system/kblockreader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kolvarin {

namespace {

// Small enough to stay in the second-level cache, large enough that a read
// costs little beside the copy.
constexpr size_t kBlockBytes = 128 * 1024;

} // namespace

TKBlockReader::~TKBlockReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TKBlockReader::Open(const std::string& fileName, size_t maxBytes)
{
    // Not blocking: a pipe would wait for a writer before the check below.
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > maxBytes)
        return false;
    size_ = static_cast<size_t>(st.st_size);
    capacity_ = std::min(size_, kBlockBytes);
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    return true;
}

// Makes Count bytes (no more than remain) lie whole in the buffer.
bool TKBlockReader::fill(size_t count)
{
    const size_t held = end_ - begin_;
    if (count > capacity_) {
        // A field larger than the buffer: the buffer grows to it, which the
        // file's size bounds.
        auto larger = std::make_unique_for_overwrite<char[]>(count);
        std::memcpy(larger.get(), buffer_.get() + begin_, held);
        buffer_ = std::move(larger);
        capacity_ = count;
    } else {
        std::memmove(buffer_.get(), buffer_.get() + begin_, held);
    }
    begin_ = 0;
    end_ = held;
    // Never past the size the file had when it was opened.
    const size_t unread = size_ - position_ - held;
    const size_t want = std::min(capacity_ - end_, unread);
    size_t got = 0;
    while (end_ < count) {
        const ssize_t n = ::read(fd_, buffer_.get() + end_, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
        end_ += static_cast<size_t>(n);
    }
    return true;
}

} // namespace kolvarin
