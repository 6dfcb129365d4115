#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include <zlib.h>

#include "ziplib/dzformat.h"

namespace kolvarin::ziplib {

enum class DecodeStatus {
    Ok,
    Damaged, // cannot be read or inflated, or not of its stated size
    BadCrc,
    WriteFailed, // the sink refused the bytes
    Aborted,
};

// Decodes members' data, stored or deflated: the inflater and buffers are
// kept from one member to the next. One per thread.
class MemberDecoder {
public:
    MemberDecoder();
    ~MemberDecoder();
    MemberDecoder(const MemberDecoder&) = delete;
    MemberDecoder& operator=(const MemberDecoder&) = delete;

    // Reads the member's data from DataStart, hands the decoded bytes to
    // Sink as they come (false: they could not be taken) and checks the size
    // and CRC the header states. Abort is looked at before every block.
    DecodeStatus Decode(const ArchiveFile& archive, std::int64_t dataStart, const CentralHeader& header,
                        const std::atomic<bool>& abort,
                        const std::function<bool(const std::uint8_t*, std::size_t)>& sink);

private:
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> out_;
    z_stream stream_{};
    bool inflating_ = false;
};

} // namespace kolvarin::ziplib
