#pragma once

// A local file opened for FFmpeg's demuxers. FFmpeg's Ogg demuxer holds each
// header packet whole, several times over, so an Ogg file whose comment or
// picture is huge is read through the header filter, which presents
// those packets empty; every other file is opened by its name, as FFmpeg
// opens it.

#include <memory>
#include <string>

#include "audio/byte_source_io.h"

struct AVFormatContext;

namespace kolvarin::audio {

class FileInput {
public:
    // avformat_open_input's result; fmt is the caller's to close, before
    // this is opened again or destroyed.
    int open(AVFormatContext*& fmt, const std::string& path);

private:
    std::unique_ptr<ByteSourceIo> io_;
};

} // namespace kolvarin::audio
