/*
 * Reads zip archives at 64-bit positions and parses their fixed records. ArchiveFile reads in two
 * ways: Seek and Read move the stdio position and suit a single reader walking the central
 * directory, while ReadExactAt uses pread on the descriptor, leaving that position alone so
 * several threads can read member data at once. ParseEndRecord and FindEndRecord work on a tail
 * already read into memory. ReadCentralHeader reads one header and its variable fields in
 * sequence, and DecodeText picks the code page for its name.
 */
#include "ziplib/dzformat.h"

#include "base/bytereader.h"
#include "codepage/codepage.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace kolvarin::ziplib {

ArchiveFile::~ArchiveFile() { Close(); }

bool ArchiveFile::Open(const std::string& utf8Name)
{
    Close();
    file_ = std::fopen(utf8Name.c_str(), "rb");
    if (file_ == nullptr) {
        return false;
    }
    // A folder opens for reading on Linux; only a regular file has a size.
    struct stat info {};
    // The size is taken once by seeking to the end, and the position is returned to 0 so Read
    // starts at the first byte.
    if (fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode) || fseeko(file_, 0, SEEK_END) != 0 ||
        (size_ = ftello(file_)) < 0 || fseeko(file_, 0, SEEK_SET) != 0) {
        // Close also sets the size back to 0, so a failed open reports an empty file.
        Close();
        return false;
    }
    return true;
}

void ArchiveFile::Close()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    size_ = 0;
}

bool ArchiveFile::Seek(std::int64_t position)
{
    return file_ != nullptr && position >= 0 && fseeko(file_, position, SEEK_SET) == 0;
}

std::size_t ArchiveFile::Read(void* buffer, std::size_t count)
{
    return file_ == nullptr ? 0 : std::fread(buffer, 1, count, file_);
}

bool ArchiveFile::ReadExactAt(std::int64_t position, void* buffer, std::size_t count) const
{
    if (file_ == nullptr || position < 0) {
        return false;
    }
    auto* at = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        // pread does not move the file offset. EINTR is retried, and 0 means the file ended before
        // count bytes, which fails.
        const ssize_t n = pread(fileno(file_), at, count, position);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        at += n;
        count -= static_cast<std::size_t>(n);
        position += n;
    }
    return true;
}

EndRecord ParseEndRecord(const std::uint8_t* p)
{
    EndRecord r;
    ByteReader in(p, kEndRecordSize);
    // Skips the signature; the fields follow in their stored order.
    in.Skip(4);
    in.U16(r.ThisDisk);
    in.U16(r.CentralDisk);
    in.U16(r.EntriesHere);
    in.U16(r.TotalEntries);
    in.U32(r.CentralSize);
    in.U32(r.CentralOffset);
    in.U16(r.CommentLength);
    return r;
}

std::optional<std::size_t> FindEndRecord(const std::uint8_t* buffer, std::size_t size, std::size_t from)
{
    if (size < kEndRecordSize) {
        return std::nullopt;
    }
    // Clamps the start so a whole 22-byte record fits: with size 100 and from 90, the search
    // starts at 78.
    if (from > size - kEndRecordSize) {
        from = size - kEndRecordSize;
    }
    // Counts p from `from` down to 0 without unsigned wrap-around. The comment length sits at
    // offset 20: a record at 78 in 100 bytes is taken with length 0 (78+22+0 = 100) but not with
    // length 5.
    for (std::size_t p = from + 1; p-- > 0;) {
        if (Le32(buffer + p) == kEndSignature && p + kEndRecordSize + Le16(buffer + p + 20) <= size) {
            return p;
        }
    }
    return std::nullopt;
}

namespace {

bool ReadString(ArchiveFile& file, std::string& out, std::size_t length)
{
    // An empty field skips the read, so a zero length never fails at the end of the file.
    out.assign(length, '\0');
    return length == 0 || file.ReadExact(out.data(), length);
}

} // namespace

CentralRead ReadCentralHeader(ArchiveFile& file, CentralHeader& h)
{
    std::uint8_t b[kCentralHeaderSize];
    // On a short header nothing of h has been set yet.
    if (!file.ReadExact(b, sizeof b)) {
        return CentralRead::ShortHeader;
    }
    ByteReader in(b, sizeof b);
    std::uint32_t signature;
    in.U32(signature);
    if (signature != kCentralSignature) {
        return CentralRead::BadSignature;
    }
    // The buffer holds every fixed field.
    in.U8(h.MadeByVersion);
    in.U8(h.HostSystem);
    in.U16(h.VersionNeeded);
    in.U16(h.Flags);
    in.U16(h.Method);
    in.U32(h.DateTime);
    in.U32(h.Crc32);
    in.U32(h.CompressedSize);
    in.U32(h.UncompressedSize);
    in.U16(h.NameLength);
    in.U16(h.ExtraLength);
    in.U16(h.CommentLength);
    in.U16(h.StartDisk);
    in.U16(h.InternalAttributes);
    in.U32(h.ExternalAttributes);
    in.U32(h.LocalHeaderOffset);
    if (!ReadString(file, h.Name, h.NameLength)) {
        return CentralRead::ShortName;
    }
    if (!ReadString(file, h.Extra, h.ExtraLength)) {
        return CentralRead::ShortExtra;
    }
    if (!ReadString(file, h.Comment, h.CommentLength)) {
        return CentralRead::ShortComment;
    }
    return CentralRead::Ok;
}

std::u16string DecodeText(const std::string& raw, const CentralHeader& h)
{
    // Bit 11 of the general-purpose flags marks the name and comment as UTF-8.
    if ((h.Flags & 0x0800) != 0) {
        return codepage::Utf8ToUtf16(raw);
    }
    // MadeByVersion holds ten times the version, so 50 is 5.0.
    const bool oem = h.HostSystem == 0 || h.HostSystem == 6 || (h.HostSystem == 11 && h.MadeByVersion == 50);
    return oem ? codepage::OemToUtf16(raw) : codepage::AnsiToUtf16(raw);
}

// Both separators count, so "docs\\" names a folder, and so does an empty name.
bool HasFilePart(const std::u16string& name) { return !name.empty() && name.back() != u'/' && name.back() != u'\\'; }

} // namespace kolvarin::ziplib
