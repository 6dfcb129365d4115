#pragma once

// A bounded queue from one thread to another without a lock: the writer
// only stores its index, the reader only its own, so neither ever waits for
// the other, and nothing is allocated after construction. Several writers
// (or readers) must take a lock of their own around their side.

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace kolvarin::audio {

template <typename T, std::size_t Capacity>
class SpscQueue {
    static_assert((Capacity & (Capacity - 1)) == 0, "a power of two");
    static_assert(std::is_trivially_copyable_v<T>);

public:
    // Writer: false, and nothing queued, when the queue is full.
    bool push(const T& item)
    {
        const std::size_t write = write_.load(std::memory_order_relaxed);
        if (write - read_.load(std::memory_order_acquire) == Capacity)
            return false;
        items_[write & (Capacity - 1)] = item;
        write_.store(write + 1, std::memory_order_release);
        return true;
    }
    // Reader: the oldest item without taking it; false when empty.
    bool front(T& item) const
    {
        const std::size_t read = read_.load(std::memory_order_relaxed);
        if (read == write_.load(std::memory_order_acquire))
            return false;
        item = items_[read & (Capacity - 1)];
        return true;
    }
    // Reader: false when the queue is empty.
    bool pop(T& item)
    {
        if (!front(item))
            return false;
        read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return true;
    }
    // Either side: whether nothing is queued as of now.
    bool empty() const { return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire); }

private:
    std::array<T, Capacity> items_{};
    alignas(64) std::atomic<std::size_t> write_{0};
    alignas(64) std::atomic<std::size_t> read_{0};
};

} // namespace kolvarin::audio
