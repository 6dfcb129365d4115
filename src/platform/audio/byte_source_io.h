#pragma once

// FFmpeg's reads of a ByteSource: the AVIO context a demuxer opened with
// AVFMT_FLAG_CUSTOM_IO reads through. The format context must be closed
// before this is destroyed.

#include <memory>

#include "audio/byte_source.h"

struct AVIOContext;

namespace kolvarin::audio {

class ByteSourceIo {
public:
    // Null when FFmpeg has no memory for the context.
    static std::unique_ptr<ByteSourceIo> make(std::unique_ptr<ByteSource> source);
    ~ByteSourceIo();
    ByteSourceIo(const ByteSourceIo&) = delete;
    ByteSourceIo& operator=(const ByteSourceIo&) = delete;

    AVIOContext* context() const { return io_; }
    ByteSource& source() { return *source_; }
    // Its size is known: FFmpeg may seek in it.
    bool seekable() const { return source_->size() >= 0; }

private:
    explicit ByteSourceIo(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

    std::unique_ptr<ByteSource> source_;
    AVIOContext* io_ = nullptr;
};

} // namespace kolvarin::audio
