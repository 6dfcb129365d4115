/*
 * Implements two streams behind one virtual interface: a memory stream whose bytes live in one
 * buffer managed by grow and reallocate, and a stdio file stream. Helpers such as Assign,
 * CopyFrom, ReadLine, ReadString and PeekByte call only the virtual Read, Write, Seek, GetPosition
 * and GetSize, so they work on either. The file stream records whether its last stdio call read or
 * wrote, because stdio needs a seek between the two.
 */
#include "core/stream/lumostream.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/bytereader.h"

namespace kolvarin {

namespace {

// Rounds up to a multiple of 65,536: 1 gives 65,536, and 65,537 gives 131,072.
int64_t roundToStep(int64_t size)
{
    const int64_t step = TLumoStream::kCapacityStep;
    return (size + step - 1) / step * step;
}

} // namespace

// ---- memory stream ------------------------------------------------------

bool TLumoStream::reallocate(int64_t capacity, int32_t keep)
{
    try {
        // The new bytes are left uninitialized and only the first keep are copied; grow zeroes, or
        // Write fills, the rest when Size reaches them. A throw leaves data_ and capacity_ as they
        // were.
        auto data = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(capacity));
        if (keep > 0)
            std::memcpy(data.get(), data_.get(), static_cast<size_t>(keep));
        data_ = std::move(data);
    } catch (const std::bad_alloc&) {
        return false;
    }
    capacity_ = static_cast<int32_t>(capacity);
    return true;
}

bool TLumoStream::grow(int64_t size, bool overwritten)
{
    // Sizes past the 32-bit range fail before any allocation.
    if (size > INT32_MAX)
        return false;
    if (size <= size_)
        return true;
    if (size > Capacity()) {
        // Growing by whole steps only would make a long write quadratic.
        const int64_t wanted = std::max(roundToStep(size), roundToStep(int64_t(Capacity()) * 3 / 2));
        // The capacity is capped just under 2 GiB but never below size: capacity 65,536 and size
        // 70,000 give max(131,072, 131,072) = 131,072.
        if (!reallocate(std::max(std::min<int64_t>(wanted, roundToStep(INT32_MAX) - kCapacityStep), size), size_))
            return false;
    }
    // Bytes left behind by an earlier shrink must read as zero again.
    if (!overwritten)
        std::memset(data_.get() + size_, 0, static_cast<size_t>(size - size_));
    size_ = static_cast<int32_t>(size);
    return true;
}

void TLumoStream::Clear()
{
    data_.reset();
    capacity_ = 0;
    position_ = 0;
    size_ = 0;
}

int32_t TLumoStream::Read(void* buffer, int32_t count)
{
    if (position_ < 0 || count < 1)
        return 0;
    const int32_t n = std::min(count, size_ - position_);
    // n is 0 or less when Position sits at Size.
    if (n <= 0)
        return 0;
    std::memcpy(buffer, data_.get() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int32_t TLumoStream::ReadAt(int32_t pos, void* buffer, int32_t count)
{
    // The range check comes first so ReadAt never makes Seek grow the stream.
    if (pos < 0 || pos > GetSize() || Seek(pos) != pos)
        return 0;
    return Read(buffer, count);
}

int32_t TLumoStream::Write(const void* buffer, int32_t count)
{
    if (position_ < 0 || count < 1)
        return 0;
    // Computed in 64 bits, so Position + Count past INT32_MAX makes grow fail instead of wrapping.
    const int64_t end = int64_t(position_) + count;
    // Position never lies beyond Size, so the write covers every new byte.
    if (!grow(end, true))
        return 0;
    std::memcpy(data_.get() + position_, buffer, static_cast<size_t>(count));
    position_ = static_cast<int32_t>(end);
    return count;
}

int32_t TLumoStream::Seek(int32_t pos)
{
    pos = std::max(pos, 0);
    // A failed growth leaves Position where it was and returns it, so callers detect failure by
    // comparing the result with pos.
    if (pos > size_ && !grow(pos))
        return position_;
    position_ = pos;
    return position_;
}

int32_t TLumoStream::GetPosition() const { return position_; }

int32_t TLumoStream::GetSize() const { return size_; }

int32_t TLumoStream::Seek(int64_t offset, int origin)
{
    int64_t target = offset;
    if (origin == 1)
        target = int64_t(GetPosition()) + offset;
    else if (origin == 2)
        target = int64_t(GetSize()) - offset;
    // Clamped before narrowing, so a negative target lands at 0.
    return Seek(static_cast<int32_t>(std::clamp<int64_t>(target, 0, INT32_MAX)));
}

bool TLumoStream::SetSize(int32_t size)
{
    if (size < 0)
        return false;
    // Growing goes through grow for the zero fill; the second call then reallocates to exactly
    // roundToStep(size).
    if (size > size_)
        return grow(size) && SetSize(size); // then fit the capacity exactly
    if (!reallocate(roundToStep(size), size))
        return false;
    size_ = size;
    position_ = std::min(position_, size_);
    return true;
}

int32_t TLumoStream::CopyFrom(TLumoStream& other, int32_t count)
{
    // Copies in 4,096-byte blocks on the stack and stops early when Other runs out or this stream
    // takes fewer bytes than offered.
    uint8_t block[kCopyBlock];
    int32_t copied = 0;
    while (copied < count) {
        const int32_t got = other.Read(block, std::min(kCopyBlock, count - copied));
        if (got <= 0)
            break;
        const int32_t put = Write(block, got);
        copied += put;
        if (put != got)
            break;
    }
    return copied;
}

int32_t TLumoStream::Assign(TLumoStream& other)
{
    // Clear comes first so a memory stream copies into an empty buffer from position 0.
    Clear();
    if (Seek(0) != 0 || other.Seek(0) != 0)
        return 0;
    return CopyFrom(other, other.GetSize());
}

int32_t TLumoStream::Append(TLumoStream& other)
{
    if (other.Seek(0) != 0)
        return 0;
    return CopyFrom(other, other.GetSize());
}

uint8_t TLumoStream::ReadByte()
{
    uint8_t b = 0;
    return Read(&b, 1) == 1 ? b : 0;
}

uint16_t TLumoStream::ReadWord()
{
    // Zeroed arrays make a short read yield 0 in the missing bytes.
    uint8_t b[2]{};
    Read(b, 2);
    return Le16(b);
}

uint32_t TLumoStream::ReadDWord()
{
    uint8_t b[4]{};
    Read(b, 4);
    return Le32(b);
}

std::string TLumoStream::ReadLine()
{
    std::string line;
    uint8_t b = 0;
    while (Read(&b, 1) == 1) {
        if (b == '\n' || b == '\r') {
            uint8_t next = 0;
            const int32_t at = GetPosition();
            // The next byte is consumed only when it is the other end character: for a CR LF b the
            // LF is taken and the next line is b; for a CR CR b the second CR is put back, giving
            // a, an empty line, then b.
            if (Read(&next, 1) == 1 && !((next == '\n' || next == '\r') && next != b))
                Seek(at);
            return line;
        }
        line += static_cast<char>(b);
    }
    return line;
}

bool TLumoStream::ReadString(std::string& text)
{
    const int32_t start = GetPosition();
    if (int64_t(GetSize()) - start < 4)
        return false;
    const auto length = static_cast<int32_t>(ReadDWord());
    // The length is checked against the bytes left after it, so a large length can't allocate more
    // than the stream holds.
    if (length < 0 || length > GetSize() - GetPosition()) {
        Seek(start);
        return false;
    }
    std::string out(static_cast<size_t>(length), '\0');
    if (length > 0 && Read(out.data(), length) != length) {
        Seek(start);
        return false;
    }
    text = std::move(out);
    return true;
}

bool TLumoStream::WriteText(std::string_view text)
{
    if (text.empty())
        return true;
    if (text.size() > size_t(INT32_MAX))
        return false;
    const auto n = static_cast<int32_t>(text.size());
    return Write(text.data(), n) == n;
}

bool TLumoStream::WriteLine(std::string_view text) { return WriteText(text) && WriteText("\r\n"); }

std::string TLumoStream::GetText()
{
    std::string text;
    if (Seek(0) != 0)
        return text;
    text.resize(static_cast<size_t>(GetSize()));
    text.resize(static_cast<size_t>(std::max(Read(text.data(), GetSize()), 0)));
    return text;
}

void TLumoStream::SetText(std::string_view text)
{
    Clear();
    WriteText(text);
}

uint8_t TLumoStream::PeekByte(int32_t pos)
{
    const int32_t at = GetPosition();
    uint8_t b = 0;
    // ReadAt returns 0 for Pos outside 0 .. Size, so b stays 0 there, and Position is restored in
    // every case.
    if (ReadAt(pos, &b, 1) != 1)
        b = 0;
    Seek(at);
    return b;
}

void TLumoStream::PokeByte(int32_t pos, uint8_t value)
{
    const int32_t at = GetPosition();
    // On a memory stream Seek grows the stream to Pos, zero-filled, so poking past Size extends
    // it; a negative Pos fails the comparison and nothing is written.
    if (Seek(pos) == pos)
        Write(&value, 1);
    Seek(at);
}

// ---- file stream --------------------------------------------------------

TLumoFileStream::TLumoFileStream(const std::string& fileName, TLumoFileMode mode)
{
    if (mode == TLumoFileMode::CreateNew) {
        file_ = std::fopen(fileName.c_str(), "w+b");
        writable_ = file_ != nullptr;
        return;
    }
    file_ = std::fopen(fileName.c_str(), "rb");
    // Open creates a file only when the read open failed because the file was missing; any other
    // error leaves file_ null.
    if (!file_ && errno == ENOENT) {
        // O_EXCL: never truncate a file that appeared meanwhile.
        const int fd = ::open(fileName.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // fdopen takes the descriptor on success; on failure it is closed here so it isn't
            // leaked.
            file_ = ::fdopen(fd, "rb");
            if (!file_)
                ::close(fd);
        }
    }
}

TLumoFileStream::~TLumoFileStream() { Close(); }

bool TLumoFileStream::Close()
{
    if (!file_)
        return true;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

void TLumoFileStream::Clear()
{
    if (!file_ || !writable_)
        return;
    // Pending buffered bytes are flushed before the file is cut to zero; rewind then puts the
    // position at 0.
    std::fflush(file_);
    if (::ftruncate(::fileno(file_), 0) == 0)
        std::rewind(file_);
}

// stdio needs a positioning call between a read and a write on one file.
void TLumoFileStream::switchTo(bool writing)
{
    if ((writing && lastWasRead_) || (!writing && lastWasWrite_))
        std::fseek(file_, 0, SEEK_CUR);
    lastWasWrite_ = writing;
    lastWasRead_ = !writing;
}

int32_t TLumoFileStream::Read(void* buffer, int32_t count)
{
    if (!file_ || count < 1)
        return 0;
    switchTo(false);
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), file_);
    // Error and end-of-file flags are cleared either way, so a later read after the end or an
    // error tries again.
    if (got == 0 && std::ferror(file_)) {
        std::clearerr(file_);
        return 0;
    }
    std::clearerr(file_);
    return static_cast<int32_t>(got);
}

int32_t TLumoFileStream::ReadAt(int32_t pos, void* buffer, int32_t count)
{
    if (Seek(pos) != pos)
        return 0;
    return Read(buffer, count);
}

int32_t TLumoFileStream::Write(const void* buffer, int32_t count)
{
    if (!file_ || !writable_ || count < 1)
        return 0;
    // Keeps the position after the write inside the 32-bit range GetPosition reports.
    if (int64_t(GetPosition()) + count > INT32_MAX)
        return 0;
    switchTo(true);
    const size_t put = std::fwrite(buffer, 1, static_cast<size_t>(count), file_);
    if (put != static_cast<size_t>(count))
        std::clearerr(file_);
    return static_cast<int32_t>(put);
}

int32_t TLumoFileStream::Seek(int32_t pos)
{
    if (!file_)
        return 0;
    // An out-of-range Pos leaves the file where it is; an in-range seek resets both flags, since
    // fseek is itself the positioning call stdio needs.
    if (pos >= 0 && pos <= GetSize()) {
        lastWasRead_ = lastWasWrite_ = false;
        if (std::fseek(file_, pos, SEEK_SET) != 0)
            return 0;
    }
    return GetPosition();
}

int32_t TLumoFileStream::GetPosition() const
{
    if (!file_)
        return 0;
    const long pos = std::ftell(file_);
    return pos < 0 ? 0 : static_cast<int32_t>(std::min<long>(pos, INT32_MAX));
}

int32_t TLumoFileStream::GetSize() const
{
    if (!file_)
        return 0;
    // Pending writes are flushed so fstat counts them.
    if (lastWasWrite_)
        std::fflush(file_);
    struct stat st {};
    if (::fstat(::fileno(file_), &st) != 0)
        return 0;
    const int64_t size = st.st_size;
    return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

} // namespace kolvarin
