/*
 * Opens a file for FFmpeg either straight by path or, when audio::withSmallOggHeaders returns a
 * source other than the plain file, through a custom I/O context over that returned source.
 */
#include "media/filters/fileinput.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "audio/ogg_header_filter.h"

namespace kolvarin::media {

int FileInput::Open(AVFormatContext*& fmt, const std::string& path)
{
    io_.reset();
    std::unique_ptr<audio::ByteSource> file = audio::openFileSource(path, 0, 0);
    const audio::ByteSource* plain = file.get();
    std::unique_ptr<audio::ByteSource> read = audio::withSmallOggHeaders(std::move(file));
    // io_ must outlive fmt, which reads through it; a context allocated here is freed again when
    // the I/O object cannot be made.
    if (read && read.get() != plain) {
        if (!fmt && !(fmt = avformat_alloc_context()))
            return AVERROR(ENOMEM);
        io_ = audio::ByteSourceIo::make(std::move(read));
        if (!io_) {
            avformat_free_context(fmt);
            fmt = nullptr;
            return AVERROR(ENOMEM);
        }
        fmt->pb = io_->context();
        fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
        return avformat_open_input(&fmt, nullptr, nullptr, nullptr);
    }
    return avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
}

} // namespace kolvarin::media
