/*
 * Adapts a Decoder to the PcmSource interface. Format, length, reads and seeks pass straight to
 * the decoder, and after each read or seek the byte source's position is copied into an atomic, so
 * filePosition can answer from another thread without touching the decoder.
 */
#include <atomic>

#include "audio/decoder.h"
#include "audio/pcm_source.h"

namespace kolvarin::audio {
namespace {

class DecoderSource final : public PcmSource {
public:
    explicit DecoderSource(std::unique_ptr<Decoder> decoder)
        : decoder_(std::move(decoder)), size_(decoder_->bytes().size()), position_(decoder_->bytes().position())
    {}

    PcmFormat format() const override
    {
        return {decoder_->rate(), decoder_->channels(), decoder_->ctype(), decoder_->bits(), decoder_->bitrate()};
    }
    std::int64_t length() const override { return decoder_->length(); }
    std::int64_t read(float* out, std::int64_t frames, ReadStatus& status) override
    {
        const std::int64_t n = decoder_->read(out, frames);
        // The decoder returns fewer frames than asked only at the end or after an error, so any
        // short read is reported as the end.
        status = n < frames ? ReadStatus::Ended : ReadStatus::Ok;
        position_.store(decoder_->bytes().position(), std::memory_order_relaxed);
        return n;
    }
    bool seek(std::int64_t frame) override
    {
        const bool done = decoder_->seek(frame);
        position_.store(decoder_->bytes().position(), std::memory_order_relaxed);
        return done;
    }
    std::int64_t filePosition(DWORD mode) const override
    {
        switch (mode) {
        case bass::kFilePosCurrent: return position_.load(std::memory_order_relaxed);
        case bass::kFilePosDownload:
        // The size is read once at construction, and both modes report it, so download and end
        // always give the same total.
        case bass::kFilePosEnd: return size_;
        default: return -1;
        }
    }

private:
    std::unique_ptr<Decoder> decoder_;
    const std::int64_t size_;
    // The bytes' position as of the last read or seek, for other threads.
    std::atomic<std::int64_t> position_;
};

} // namespace

std::unique_ptr<PcmSource> makeDecoderSource(std::unique_ptr<Decoder> decoder)
{
    return std::make_unique<DecoderSource>(std::move(decoder));
}

} // namespace kolvarin::audio
