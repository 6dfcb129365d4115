#pragma once

#include "audio/byte_source.h"

namespace kolvarin::audio {

// A source of known size: position and seeking within it.
class SizedSource : public ByteSource {
public:
    explicit SizedSource(std::int64_t size) : size_(size) {}
    bool seek(std::int64_t position) override
    {
        if (position < 0 || position > size_)
            return false;
        pos_ = position;
        return true;
    }
    std::int64_t position() const override { return pos_; }
    std::int64_t size() const override { return size_; }

protected:
    std::int64_t size_;
    std::int64_t pos_ = 0;
};

} // namespace kolvarin::audio
