/*
 * Separates ICY metadata from audio in an HTTP body and reads the numeric ICY headers. feed is a
 * state machine kept in the object across calls, so blocks may split anywhere: audio until
 * untilMeta_ reaches 0, then one length byte, then metaLeft_ metadata bytes, then audio again. The
 * header parsers share decimal, which accepts only plain digits.
 */
#include "audio/icy_parser.h"

#include <algorithm>

namespace kolvarin::audio {

namespace {

// A header's decimal value without the blanks around it; -1 when it is
// anything else or has more than nine digits.
std::int64_t decimal(std::string_view value)
{
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.remove_suffix(1);
    // Nine digits at most keeps n under one billion, so the loop cannot overflow.
    if (value.empty() || value.size() > 9)
        return -1;
    std::int64_t n = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

std::int64_t parseMetaInterval(std::string_view value)
{
    const std::int64_t n = decimal(value);
    // "16000" gives 16000; "0" or anything over 16777216 gives -1.
    return n >= 1 && n <= (1 << 24) ? n : -1;
}

int parseIcyBitrate(std::string_view value)
{
    // Only the part before the first comma counts: "128,128" gives 128; without a comma the whole
    // value is used.
    const std::int64_t n = decimal(value.substr(0, value.find(',')));
    return n >= 1 && n <= 100000 ? static_cast<int>(n) : 0;
}

void IcyParser::feed(const std::uint8_t* data, std::size_t size, std::string& audio, std::vector<std::string>& metadata)
{
    // Any interval of 0 or less passes the block through unchanged.
    if (interval_ <= 0) {
        audio.append(reinterpret_cast<const char*>(data), size);
        return;
    }
    while (size > 0) {
        if (metaLeft_ > 0) {
            const std::size_t n = std::min(metaLeft_, size);
            meta_.append(reinterpret_cast<const char*>(data), n);
            data += n;
            size -= n;
            metaLeft_ -= n;
            if (metaLeft_ == 0) {
                // The text is cut at its first NUL; with none, find's npos leaves it whole.
                meta_.resize(std::min(meta_.size(), meta_.find('\0')));
                if (!meta_.empty())
                    metadata.push_back(meta_);
                meta_.clear();
                untilMeta_ = interval_;
            }
        } else if (inLength_) {
            // The length counts 16-byte units: 2 means 32 bytes; 0 means no text, and audio
            // follows at once.
            metaLeft_ = static_cast<std::size_t>(*data) * 16;
            ++data;
            --size;
            inLength_ = false;
            if (metaLeft_ == 0)
                untilMeta_ = interval_;
        } else {
            // With interval 8192 and a 10000-byte block: 8192 audio bytes, then the length byte,
            // then metadata from the 1807 bytes left.
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::int64_t>(untilMeta_, static_cast<std::int64_t>(size)));
            audio.append(reinterpret_cast<const char*>(data), n);
            data += n;
            size -= n;
            untilMeta_ -= static_cast<std::int64_t>(n);
            if (untilMeta_ == 0)
                inLength_ = true;
        }
    }
}

} // namespace kolvarin::audio
