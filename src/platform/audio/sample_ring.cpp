/*
 * Lays out all memory once, then passes whole blocks between one writer and one reader through two
 * ever-growing counters. Each side stores only its own counter, with release, after finishing a
 * block, and loads the other's with acquire, so the reader sees a block's samples complete.
 */
#include "audio/sample_ring.h"

#include <algorithm>
#include <bit>

namespace kolvarin::audio {

SampleRing::SampleRing(int channels, std::int64_t frames) : channels_(std::clamp(channels, 1, 8))
{
    // Whole blocks, at least two, rounded up to a power of two so the mask indexes: 3000 frames
    // gives 3 blocks, then 4, mask 3.
    const auto wanted = static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 1) + kBlockFrames - 1) / kBlockFrames;
    const std::uint64_t count = std::bit_ceil(std::max<std::uint64_t>(wanted, 2));
    mask_ = count - 1;
    samples_.resize(count * kBlockFrames * static_cast<std::uint64_t>(channels_));
    blocks_.resize(count);
    for (std::uint64_t i = 0; i < count; ++i)
        blocks_[i].samples = samples_.data() + i * kBlockFrames * static_cast<std::uint64_t>(channels_);
}

SampleRing::Block* SampleRing::writable()
{
    const std::uint64_t write = write_.load(std::memory_order_relaxed);
    // The counters never wrap back, so a difference of the block count means full.
    if (write - read_.load(std::memory_order_acquire) == blocks_.size())
        return nullptr;
    return &blocks_[write & mask_];
}

void SampleRing::commit() { write_.store(write_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

const SampleRing::Block* SampleRing::readable() const
{
    const std::uint64_t read = read_.load(std::memory_order_relaxed);
    if (read == write_.load(std::memory_order_acquire))
        return nullptr;
    return &blocks_[read & mask_];
}

void SampleRing::release() { read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

std::int64_t SampleRing::queuedBlocks() const
{
    // The two loads are separate, so the count may already be stale.
    return static_cast<std::int64_t>(write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire));
}

} // namespace kolvarin::audio
