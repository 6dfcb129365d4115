#pragma once

// File access of the tag readers and writers: files are named by UTF-16
// names, read and written at explicit offsets, and replaced whole through a
// temporary file so that a failed save leaves the old file as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kolvarin::tagfile {

// Whether the native name is a regular file (not a folder, a pipe or a
// device, which a reader must not open); its size goes to `size` if given.
bool IsRegularFile(const std::string& nativeName, int64_t* size = nullptr);

// An open regular file; closed on destruction. Nothing throws: a file that
// is missing, a folder or unreadable is simply not open.
class TagFile {
public:
    TagFile(const std::u16string& fileName, bool writable);
    // The part of the file from start of at most length bytes, read-only,
    // as a file of its own: a tag kept inside a chunk of a container.
    TagFile(const std::u16string& fileName, int64_t start, int64_t length);
    ~TagFile();
    TagFile(const TagFile&) = delete;
    TagFile& operator=(const TagFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The size when the file was opened.
    int64_t Size() const { return size_; }
    // Up to count bytes at offset; fewer at the end of the file, none for
    // an offset outside it.
    std::string ReadAt(int64_t offset, size_t count) const;
    bool WriteAt(int64_t offset, std::string_view bytes) const;
    bool Truncate(int64_t size) const;

private:
    int fd_ = -1;
    int64_t base_ = 0;
    int64_t size_ = 0;
};

// A file's bytes read at offsets through a small cache, so that a walk over
// many small structures (page and chunk headers) costs few reads; larger
// counts are read whole.
class ReadWindow {
public:
    explicit ReadWindow(const TagFile& file) : file_(file) {}
    // Up to count bytes at offset, fewer at the end of the file; valid until
    // the next call.
    std::string_view At(uint64_t offset, size_t count);
    uint64_t Size() const { return static_cast<uint64_t>(file_.Size()); }

private:
    static constexpr size_t kBlock = 4096;
    const TagFile& file_;
    std::string cache_;
    uint64_t cacheStart_ = 0;
};

// Clears the read-only state the way the tag editors expect: the owner may
// write afterwards. False when the file is missing, not a regular file or
// its mode cannot be changed.
bool MakeWritable(const std::u16string& fileName);

// Replaces the file by head followed by its own bytes from offset keepFrom
// to the end. The new content goes to a temporary file in the same folder,
// is flushed and takes the old file's mode (plus the owner's write right)
// before it is renamed over the old file. On failure the temporary file is
// removed, the old file is untouched and the result is false.
bool ReplaceFile(const std::u16string& fileName, std::string_view head, int64_t keepFrom);

// Edits a copy of the file and puts it in the file's place: the copy is
// made beside the file, `edit` gets its native name and changes it, and the
// copy, flushed and with the old file's mode, is renamed over the file. A
// reader that has the old file open keeps reading the old bytes. False, with
// the file untouched and the copy removed, when the copy cannot be made or
// `edit` returns false.
bool EditCopy(const std::u16string& fileName, const std::function<bool(const std::string&)>& edit);

// Writes bytes as the whole new content of the file the same way; an
// existing file keeps its mode, a new one gets 0666 less the umask.
bool WriteFileAtomically(const std::u16string& fileName, std::string_view bytes);

} // namespace kolvarin::tagfile
