/*
 * Opens a local file for FFmpeg, either by its path or through a custom I/O context over the Ogg
 * header filter's source, which io_ keeps alive while fmt reads from it.
 */
#include "audio/file_input.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "audio/ogg_header_filter.h"

namespace kolvarin::audio {

int FileInput::open(AVFormatContext*& fmt, const std::string& path)
{
    io_.reset();
    std::unique_ptr<ByteSource> file = openFileSource(path, 0, 0);
    const ByteSource* plain = file.get();
    std::unique_ptr<ByteSource> read = withSmallOggHeaders(std::move(file));
    // The filter hands back the same source when it has nothing to change; that source is then
    // dropped and FFmpeg opens the path itself.
    if (read && read.get() != plain) {
        if (!fmt && !(fmt = avformat_alloc_context()))
            return AVERROR(ENOMEM);
        io_ = ByteSourceIo::make(std::move(read));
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

} // namespace kolvarin::audio
