/*
 * Connects a ByteSource to FFmpeg's custom I/O through an AVIOContext. Its read and seek callbacks
 * get the source as the opaque pointer and turn its results into FFmpeg's return conventions. The
 * wrapper owns the source, the context and the context's buffer, and frees the buffer and context
 * in its destructor.
 */
#include "audio/byte_source_io.h"

#include <cstdio>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace kolvarin::audio {
namespace {

constexpr int kIoBufferSize = 32768;

int readPacket(void* opaque, std::uint8_t* buffer, int size)
{
    const int n = static_cast<ByteSource*>(opaque)->read(buffer, size);
    if (n < 0)
        return AVERROR(EIO);
    // FFmpeg expects AVERROR_EOF, not 0, when data runs out, and a negative source result becomes
    // an I/O error.
    return n == 0 ? AVERROR_EOF : n;
}

std::int64_t seekBytes(void* opaque, std::int64_t offset, int whence)
{
    auto* source = static_cast<ByteSource*>(opaque);
    const std::int64_t size = source->size();
    // AVSEEK_FORCE is masked off before the switch. AVSEEK_SIZE only asks for the total size. For
    // SEEK_CUR with offset -100 at position 500, the target is 400.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: break;
    case SEEK_CUR: offset += source->position(); break;
    case SEEK_END:
        if (size < 0)
            return -1;
        offset += size;
        break;
    default: return -1;
    }
    return source->seek(offset) ? offset : -1;
}

} // namespace

std::unique_ptr<ByteSourceIo> ByteSourceIo::make(std::unique_ptr<ByteSource> source)
{
    std::unique_ptr<ByteSourceIo> io(new ByteSourceIo(std::move(source)));
    // The destructor frees io_->buffer, not this pointer, because the context may swap its buffer.
    // If this allocation fails, io_ is still null and the destructor skips the free.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return nullptr;
    const bool seekable = io->seekable();
    io->io_ = avio_alloc_context(buffer, kIoBufferSize, 0, io->source_.get(), readPacket, nullptr,
                                 seekable ? seekBytes : nullptr);
    if (!io->io_) {
        av_free(buffer);
        return nullptr;
    }
    // With an unknown size, the context gets no seek callback and this flag is 0, so FFmpeg only
    // reads forward.
    io->io_->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
    return io;
}

ByteSourceIo::~ByteSourceIo()
{
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

} // namespace kolvarin::audio
