/*
 * Decodes one member's stored or deflated data, passing each decoded block to a sink while it
 * counts the bytes and runs a CRC-32, then compares both with the central header. The zlib
 * inflater is set up once in raw-deflate mode and only reset for later members, so one decoder
 * serves a whole run of members. The destructor ends the inflater only if it was ever set up.
 * Input comes through ReadExactAt, so decoding never moves the archive's Seek/Read position and
 * can run beside a directory reader.
 */
#include "ziplib/dzdecode.h"

#include <algorithm>

namespace kolvarin::ziplib {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

} // namespace

MemberDecoder::MemberDecoder() : in_(kBufferSize), out_(kBufferSize) {}

MemberDecoder::~MemberDecoder()
{
    if (inflating_) {
        inflateEnd(&stream_);
    }
}

DecodeStatus MemberDecoder::Decode(const ArchiveFile& archive, std::int64_t dataStart, const CentralHeader& h,
                                   const std::atomic<bool>& abort,
                                   const std::function<bool(const std::uint8_t*, std::size_t)>& sink)
{
    if (dataStart < 0) {
        return DecodeStatus::Damaged;
    }
    // zlib's Z_DEFLATED is 8, the same number the zip format gives deflate, so the header's Method
    // is compared with it directly.
    if (h.Method == Z_DEFLATED && !inflating_) {
        stream_ = z_stream{};
        // Negative window bits select raw deflate with no zlib header or trailer, which is how zip
        // stores it.
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
            return DecodeStatus::Damaged;
        }
        inflating_ = true;
    } else if (h.Method == Z_DEFLATED) {
        inflateReset(&stream_);
    }
    std::int64_t position = dataStart;
    std::uint64_t remaining = h.CompressedSize;
    std::uint64_t produced = 0;
    uLong crc = crc32(0, nullptr, 0);
    bool finished = false;
    // A reset stream may still count leftover input from the previous member; clearing it makes
    // the first pass read from dataStart.
    stream_.avail_in = 0;
    while (!finished) {
        if (abort.load()) {
            return DecodeStatus::Aborted;
        }
        if (stream_.avail_in == 0 && remaining > 0) {
            // Reads at most one buffer: 600 KiB of compressed data arrives as 256, 256 and 88 KiB.
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, in_.size()));
            // A short read leaves finished false, so the result is Damaged.
            if (!archive.ReadExactAt(position, in_.data(), want)) {
                break;
            }
            position += static_cast<std::int64_t>(want);
            remaining -= want;
            stream_.next_in = in_.data();
            stream_.avail_in = static_cast<uInt>(want);
        }
        std::size_t got = 0;
        const std::uint8_t* data = out_.data();
        // Stored data is passed straight from the input buffer, and it ends when the stated
        // compressed size is used up; with a size of zero the first pass finishes with nothing
        // produced.
        if (h.Method == 0) {
            data = stream_.next_in;
            got = stream_.avail_in;
            stream_.avail_in = 0;
            finished = remaining == 0;
        } else {
            const uInt inBefore = stream_.avail_in;
            stream_.next_out = out_.data();
            stream_.avail_out = static_cast<uInt>(out_.size());
            const int rc = inflate(&stream_, Z_NO_FLUSH);
            got = out_.size() - stream_.avail_out;
            finished = rc == Z_STREAM_END;
            const bool progress = got > 0 || stream_.avail_in != inBefore;
            // Z_BUF_ERROR alone is not fatal, but a pass that neither produced output nor consumed
            // input cannot advance: for example, input ran out before the stream ended.
            if ((rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) || (!finished && !progress)) {
                break;
            }
        }
        produced += got;
        // Checked before the CRC and the sink, so bytes beyond the stated size never reach the
        // sink.
        if (produced > h.UncompressedSize) {
            break;
        }
        crc = crc32(crc, data, static_cast<uInt>(got));
        if (got > 0 && !sink(data, got)) {
            return DecodeStatus::WriteFailed;
        }
    }
    if (!finished || produced != h.UncompressedSize) {
        return DecodeStatus::Damaged;
    }
    return crc == h.Crc32 ? DecodeStatus::Ok : DecodeStatus::BadCrc;
}

} // namespace kolvarin::ziplib
