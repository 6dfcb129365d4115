#pragma once

// Decoded frames on their way from a stream's producer thread to the render:
// blocks of up to kBlockFrames interleaved float frames at the source's own
// rate and channel count, one writer and one reader, no lock. Each block
// carries the generation of the seek it was decoded after, so the reader
// drops what an older seek left in the ring.

#include <atomic>
#include <cstdint>
#include <vector>

namespace kolvarin::audio {

class SampleRing {
public:
    static constexpr int kBlockFrames = 1024;
    struct Block {
        std::uint32_t generation = 0;
        std::int64_t first = 0; // the source frame of samples[0]
        int frames = 0;
        bool last = false; // the source ended (or failed) after these frames
        float* samples = nullptr;
    };

    // Room for at least `frames` frames of `channels` channels; all memory
    // is taken here.
    SampleRing(int channels, std::int64_t frames);
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    int channels() const { return channels_; }
    std::int64_t capacityFrames() const { return static_cast<std::int64_t>(blocks_.size()) * kBlockFrames; }

    // Writer: the next block to fill, or null while the ring is full; it is
    // the reader's once committed.
    Block* writable();
    void commit();
    // Reader: the oldest block, or null while the ring is empty; release
    // hands it back to the writer.
    const Block* readable() const;
    void release();
    // Either side: blocks written and not yet released.
    std::int64_t queuedBlocks() const;

private:
    int channels_;
    std::vector<float> samples_;
    std::vector<Block> blocks_;
    std::uint64_t mask_;
    alignas(64) std::atomic<std::uint64_t> write_{0};
    alignas(64) std::atomic<std::uint64_t> read_{0};
};

} // namespace kolvarin::audio
