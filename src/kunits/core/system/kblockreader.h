#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytereader.h"

namespace kolvarin {

// Reads a file front to back through a buffer of a few blocks, with
// ByteReader's calls: a parser of a large file then never holds it whole, and
// the bytes it reads are still in the processor's cache. The size is the one
// the file had when it was opened; a file that shrinks after that reads as
// cut off there. One thread at a time.
class TKBlockReader {
public:
    TKBlockReader() = default;
    ~TKBlockReader();
    TKBlockReader(const TKBlockReader&) = delete;
    TKBlockReader& operator=(const TKBlockReader&) = delete;

    // False when the file cannot be opened, is not a regular file or is
    // larger than MaxBytes (the bounds of ReadWholeFile).
    bool Open(const std::string& fileName, size_t maxBytes = size_t(1) << 31);

    size_t Size() const { return size_; }
    size_t Position() const { return position_; }
    size_t Remaining() const { return size_ - position_; }

    // As ByteReader's: false, and no move, when the field does not fit in
    // what remains (or cannot be read). A view stays valid until the next read.
    bool U32(uint32_t& value)
    {
        std::string_view bytes;
        if (!View(4, bytes))
            return false;
        value = Le32(reinterpret_cast<const uint8_t*>(bytes.data()));
        return true;
    }
    bool View(size_t count, std::string_view& out)
    {
        if (count > Remaining() || (count > end_ - begin_ && !fill(count)))
            return false;
        out = std::string_view(buffer_.get() + begin_, count);
        begin_ += count;
        position_ += count;
        return true;
    }

private:
    bool fill(size_t count);

    int fd_ = -1;
    size_t size_ = 0;
    size_t position_ = 0;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
    size_t begin_ = 0; // the first unread byte in the buffer
    size_t end_ = 0; // the end of what was read into it
};

} // namespace kolvarin
