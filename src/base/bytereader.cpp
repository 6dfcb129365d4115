/*
 * Implements ByteReader's reads on one private Take, which checks a count against the bytes
 * remaining, hands back a pointer to them and advances the position. Every typed, copying and
 * viewing read goes through Take, so a failed read leaves the position unchanged. The signed reads
 * reuse the unsigned ones and convert the result.
 */
#include "base/bytereader.h"

#include <cstring>

namespace kolvarin {

bool ByteReader::Seek(size_t position)
{
    if (position > size_)
        return false;
    position_ = position;
    return true;
}

bool ByteReader::Skip(size_t count)
{
    const uint8_t* at;
    return Take(count, at);
}

bool ByteReader::Take(size_t count, const uint8_t*& at)
{
    // Comparing with Remaining rather than adding count to position_ cannot wrap. For example,
    // count = SIZE_MAX is simply refused.
    if (count > Remaining())
        return false;
    at = data_ + position_;
    position_ += count;
    return true;
}

bool ByteReader::U8(uint8_t& value)
{
    const uint8_t* at;
    if (!Take(1, at))
        return false;
    value = *at;
    return true;
}

bool ByteReader::U16(uint16_t& value) { return Field<Le16>(value); }

bool ByteReader::U32(uint32_t& value) { return Field<Le32>(value); }

bool ByteReader::U64(uint64_t& value) { return Field<Le64>(value); }

bool ByteReader::U16Be(uint16_t& value) { return Field<Be16>(value); }

bool ByteReader::U32Be(uint32_t& value) { return Field<Be32>(value); }

bool ByteReader::U64Be(uint64_t& value) { return Field<Be64>(value); }

bool ByteReader::I16(int16_t& value)
{
    uint16_t raw;
    if (!U16(raw))
        return false;
    // The conversion is modular, so the raw value 0xFFFF gives -1.
    value = static_cast<int16_t>(raw);
    return true;
}

bool ByteReader::I32(int32_t& value)
{
    uint32_t raw;
    if (!U32(raw))
        return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool ByteReader::I64(int64_t& value)
{
    uint64_t raw;
    if (!U64(raw))
        return false;
    value = static_cast<int64_t>(raw);
    return true;
}

bool ByteReader::Bytes(void* out, size_t count)
{
    const uint8_t* at;
    if (!Take(count, at))
        return false;
    // An empty reader has a null data pointer. The guard keeps a zero-byte read from passing it to
    // memcpy.
    if (count > 0)
        std::memcpy(out, at, count);
    return true;
}

bool ByteReader::View(size_t count, std::string_view& out)
{
    const uint8_t* at;
    if (!Take(count, at))
        return false;
    out = std::string_view(reinterpret_cast<const char*>(at), count);
    return true;
}

bool ByteReader::View(size_t count, std::span<const uint8_t>& out)
{
    const uint8_t* at;
    if (!Take(count, at))
        return false;
    out = std::span<const uint8_t>(at, count);
    return true;
}

bool ByteReader::CString(std::string_view& out)
{
    // At the end, Here() may be null or one past the data, so memchr is not called there.
    const void* zero = AtEnd() ? nullptr : std::memchr(Here(), 0, Remaining());
    if (zero == nullptr)
        return false;
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - Here());
    // This View cannot fail, since the zero byte lies inside what remains. The increment then
    // steps over it. For example, "ab\0c" read from 0 gives "ab" and leaves the position at 3.
    View(length, out);
    ++position_;
    return true;
}

} // namespace kolvarin
