#pragma once

// Files opened for TagLib, which reads the tags of the formats our own
// ID3 and APE readers do not cover (Vorbis comments, MP4 atoms, ASF).

#include <memory>
#include <string>

namespace TagLib {
class File;
class FileRef;
} // namespace TagLib

namespace kolvarin::taglibfile {

// The most one read of TagLib's parsers may take. A block length a hostile
// file claims costs at most this much memory, whatever the file's size;
// real tags, cover pictures included, stay far below.
inline constexpr unsigned long kMaxBlock = 16UL << 20;
// What a file opened for reading may take in all, in bytes and in reads:
// a hostile file cannot make a parser read on for ever (an Ogg packet of
// millions of pages, a RIFF file of millions of chunks). Beyond either,
// every read gives nothing, which TagLib takes for the file's end. Writing
// copies and moves a whole file through the stream, and is not bounded.
inline constexpr unsigned long long kMaxTotalBytes = 64ULL << 20;
inline constexpr unsigned long kMaxReads = 1UL << 18;
// TagLib takes an Ogg file's comment packet page by page, whole, and keeps
// each field as a text four times its size: a reading of an Ogg file (by
// its type name's extension) takes at most this much, room for the largest
// cover kept in base64 and its texts, so a hostile comment of any size
// costs tens of MiB, not hundreds, and reads as a damaged file.
inline constexpr unsigned long long kMaxOggBytes = 12ULL << 20;

// A file opened for TagLib: `path` is the native name to open, `typeName`
// the name whose extension tells TagLib the format (the tagged file's own
// name when `path` is a copy of it). Only a regular file is opened. Every
// block read is bounded by kMaxBlock, a longer one reads as nothing, which
// TagLib takes for a damaged file; a file opened for reading takes at most
// kMaxTotalBytes in kMaxReads reads. Any one thread at a time.
class TKTagLibFile {
public:
    TKTagLibFile(const std::string& path, const std::string& typeName, bool writable);
    ~TKTagLibFile();
    TKTagLibFile(const TKTagLibFile&) = delete;
    TKTagLibFile& operator=(const TKTagLibFile&) = delete;

    // The file as TagLib's class for its format reads it; null when the
    // file cannot be opened or is of no format TagLib knows.
    TagLib::File* File() const;

private:
    class TBoundedStream;
    std::unique_ptr<TBoundedStream> stream_;
    std::unique_ptr<TagLib::FileRef> ref_;
};

} // namespace kolvarin::taglibfile
