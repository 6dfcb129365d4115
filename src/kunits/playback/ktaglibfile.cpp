/*
 * Opens a file for TagLib through a stream that wraps TagLib's file stream. The stream caps every
 * single read at kMaxBlock and, when the file is opened for reading, also caps the total bytes and
 * the number of reads, taking the smaller Ogg byte cap when the type name's extension says Ogg.
 * TKTagLibFile first checks for a regular file, then builds the stream, and only then hands it to
 * a FileRef. File() gives that FileRef's file only when TagLib took it for a valid file.
 */
#include "playback/ktaglibfile_p.h"

#include <taglib/fileref.h>
#include <taglib/tfilestream.h>

#include "core/text/kfunctions.h"
#include "playback/ktagfile_p.h"

namespace kolvarin::taglibfile {

namespace {

bool IsOggName(const std::string& name)
{
    // The last dot or slash decides: a slash means the last path part has no extension, so
    // "/music/a.ogg/track" is not Ogg while "Song.OGG" is, once LowerAscii has lowered it.
    const size_t dot = name.find_last_of("./");
    if (dot == std::string::npos || name[dot] != '.')
        return false;
    const std::string ext = LowerAscii(name.substr(dot + 1));
    return ext == "ogg" || ext == "oga" || ext == "opus" || ext == "spx";
}

} // namespace

// TagLib's file stream with two changes: reads are bounded, and the name
// TagLib sees is the one that names the format.
class TKTagLibFile::TBoundedStream : public TagLib::IOStream {
public:
    TBoundedStream(const std::string& path, const std::string& typeName, bool writable)
        : file_(path.c_str(), !writable),
          typeName_(typeName),
          bounded_(!writable),
          mostBytes_(IsOggName(typeName) ? kMaxOggBytes : kMaxTotalBytes)
    {}

    TagLib::FileName name() const override { return typeName_.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override
    {
        // This cap holds for writable streams too, and an over-long block reads as empty.
        if (length > kMaxBlock)
            return TagLib::ByteVector();
        if (bounded_) {
            // The read is counted even when it is refused. With the 12 MiB Ogg cap and 11 MiB
            // already taken, a 2 MiB read gives nothing and adds no bytes.
            if (++reads_ > kMaxReads || bytes_ + length > mostBytes_)
                return TagLib::ByteVector();
            bytes_ += length;
        }
        return file_.readBlock(length);
    }
    void writeBlock(const TagLib::ByteVector& data) override { file_.writeBlock(data); }
    void insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) override
    {
        file_.insert(data, start, replace);
    }
    void removeBlock(unsigned long start, unsigned long length) override { file_.removeBlock(start, length); }
    bool readOnly() const override { return file_.readOnly(); }
    bool isOpen() const override { return file_.isOpen(); }
    void seek(long offset, Position p) override { file_.seek(offset, static_cast<TagLib::IOStream::Position>(p)); }
    void clear() override { file_.clear(); }
    long tell() const override { return file_.tell(); }
    long length() override { return file_.length(); }
    void truncate(long length) override { file_.truncate(length); }

private:
    TagLib::FileStream file_;
    std::string typeName_;
    bool bounded_;
    unsigned long long mostBytes_;
    unsigned long reads_ = 0;
    unsigned long long bytes_ = 0;
};

TKTagLibFile::TKTagLibFile(const std::string& path, const std::string& typeName, bool writable)
{
    // TagLib opens anything; a pipe would wait for a writer.
    if (!tagfile::IsRegularFile(path))
        return;
    stream_ = std::make_unique<TBoundedStream>(path, typeName, writable);
    // A stream that is read-only although a writable open was asked gets no FileRef, so File() is
    // null and the caller's save fails instead of writing nothing.
    if (stream_->isOpen() && (!writable || !stream_->readOnly()))
        ref_ = std::make_unique<TagLib::FileRef>(stream_.get(), false);
}

TKTagLibFile::~TKTagLibFile() = default;

TagLib::File* TKTagLibFile::File() const
{
    // A FileRef can hold a file whose format TagLib chose but could not parse; that case gives
    // null here, like a format TagLib does not know.
    if (!ref_ || ref_->isNull() || !ref_->file()->isValid())
        return nullptr;
    return ref_->file();
}

} // namespace kolvarin::taglibfile
