/*
 * Turns an HTTP download into sources: a forward-only byte stream, and a decoded PCM source behind
 * a read-ahead that neither seeks nor knows its length. The decoded source answers file positions,
 * bit rate and tags straight from the download, so those queries need not wait on a read that is
 * blocked on the server. makeNetSource sizes the download's buffer from the decoder's bit rate and
 * sets how full that buffer must be before playback is ready.
 */
#include "audio/net_source.h"

#include <algorithm>

#include "audio/read_ahead_source.h"

namespace kolvarin::audio {
namespace {

constexpr int kBufferSeconds = 5; // the download buffer, at the stream's bit rate
constexpr int kDefaultBitrate = 128000;
constexpr std::size_t kMinBuffer = 65536;

class DownloadBytes final : public ByteSource {
public:
    explicit DownloadBytes(std::shared_ptr<HttpDownload> download) : download_(std::move(download)) {}
    int read(std::uint8_t* buffer, int size) override { return download_->read(buffer, size); }
    // A download is read forward only, so seeking always fails and the size is reported as unknown
    // (-1).
    bool seek(std::int64_t) override { return false; }
    std::int64_t position() const override { return download_->consumed(); }
    std::int64_t size() const override { return -1; }

private:
    std::shared_ptr<HttpDownload> download_;
};

// The decoder of a download, with the download's file positions and tags,
// which answer at once while a read waits for the server.
class NetDecoderSource final : public PcmSource {
public:
    NetDecoderSource(std::shared_ptr<HttpDownload> download, std::unique_ptr<Decoder> decoder)
        : download_(std::move(download)), decoded_(makeDecoderSource(std::move(decoder)))
    {}
    // Stopping here ends the transfer when the source goes, even though the read-ahead's readiness
    // check still shares the download.
    ~NetDecoderSource() override { download_->stop(); }
    PcmFormat format() const override
    {
        PcmFormat format = decoded_->format();
        // When the decoder gives no bit rate, the ICY header's value in kbit/s is used, scaled to
        // bit/s.
        if (format.bitrate <= 0)
            format.bitrate = download_->icyBitrate() * 1000;
        return format;
    }
    std::int64_t length() const override { return -1; }
    std::int64_t read(float* out, std::int64_t frames, ReadStatus& status) override
    {
        return decoded_->read(out, frames, status);
    }
    bool seek(std::int64_t) override { return false; }
    // Freeing the stream must not wait for a read that waits for the server.
    void interrupt() override { download_->abort(); }

    std::int64_t filePosition(DWORD mode) const override
    {
        switch (mode) {
        case bass::kFilePosCurrent: return download_->consumed();
        case bass::kFilePosDownload: return download_->downloaded();
        case bass::kFilePosEnd: {
            const std::int64_t length = download_->contentLength();
            // Without a Content-Length, the end is put one full buffer beyond the bytes consumed
            // so far.
            return length >= 0 ? length : download_->consumed() + static_cast<std::int64_t>(download_->capacity());
        }
        default: return -1;
        }
    }

    bool tag(DWORD type, std::string& out) const override
    {
        if (type == bass::kTagHttp || type == bass::kTagIcy) {
            out = download_->headerList();
            return !out.empty();
        }
        if (type == bass::kTagMeta)
            return download_->metadata(out);
        return false;
    }

private:
    std::shared_ptr<HttpDownload> download_;
    std::unique_ptr<PcmSource> decoded_;
};

} // namespace

std::unique_ptr<ByteSource> makeDownloadBytes(std::shared_ptr<HttpDownload> download)
{
    return std::make_unique<DownloadBytes>(std::move(download));
}

std::unique_ptr<PcmSource> makeNetSource(std::shared_ptr<HttpDownload> download, std::unique_ptr<Decoder> decoder,
                                         int prebufPercent)
{
    // Read before the decoder is moved into the source below.
    const int bitrate = decoder->bitrate() > 0 ? decoder->bitrate() : kDefaultBitrate;
    // The buffer holds five seconds at the stream's bit rate, but never less than 64 KiB. At the
    // default 128000 bit/s that is 16000 bytes × 5 = 80000 bytes.
    download->setCapacity(std::max<std::size_t>(kMinBuffer, static_cast<std::size_t>(bitrate) / 8 * kBufferSeconds));
    const std::int64_t prebuffer =
        static_cast<std::int64_t>(download->capacity()) * std::clamp(prebufPercent, 0, 100) / 100;
    auto inner = std::make_unique<NetDecoderSource>(download, std::move(decoder));
    // The readiness lambda shares ownership of the download, so it stays valid for as long as the
    // read-ahead asks it.
    return makeReadAheadSource(std::move(inner), {.seekable = false, .rebuffer = true, .ready = [download, prebuffer] {
                                                      // A finished download counts as ready however little
                                                      // it holds, so a stream shorter than the prebuffer
                                                      // still starts.
                                                      return download->buffered() >= prebuffer || download->finished();
                                                  }});
}

} // namespace kolvarin::audio
