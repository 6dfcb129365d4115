/*
 * Hands out 32-bit handles for shared objects kept in a slot vector: the top two bits hold the
 * kind, the next fourteen the slot's generation and the low sixteen the slot index. add reuses the
 * first empty slot and bumps its generation. find accepts a handle only when its kind, slot and
 * generation all match a live object. remove empties the slot but keeps its generation, so the
 * next object placed there gets a different handle. Example: kind Sync (2), slot 3, generation 1
 * gives 0x80010003.
 */
#pragma once

// Checked handles: slot index, generation and kind packed into 32 bits, so a
// freed or forged handle is recognised instead of reaching freed memory.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace kolvarin::audio {

enum class HandleKind : std::uint32_t { Channel = 1, Sync = 2, Fx = 3 };

// Not thread-safe: callers hold the engine lock.
template <typename T>
class HandleTable {
public:
    explicit HandleTable(HandleKind kind) : kind_(static_cast<std::uint32_t>(kind)) {}

    std::uint32_t add(std::shared_ptr<T> object)
    {
        std::size_t slot = 0;
        // Linear scan for the first empty slot, so freed slots are reused before the vector grows.
        while (slot < slots_.size() && slots_[slot].object)
            ++slot;
        if (slot == slots_.size()) {
            // 0x10000 slots is all a 16-bit index can address; 0 means the table is full, and no
            // issued handle is 0 because every kind is non-zero.
            if (slots_.size() >= kMaxSlots)
                return 0;
            slots_.push_back({});
        }
        Slot& s = slots_[slot];
        // The generation wraps within 14 bits and skips 0, e.g. 0x3FFF becomes 1.
        s.generation = (s.generation + 1) & kGenerationMask;
        if (s.generation == 0)
            s.generation = 1;
        s.object = std::move(object);
        return (kind_ << 30) | (s.generation << 16) | static_cast<std::uint32_t>(slot);
    }

    std::shared_ptr<T> find(std::uint32_t handle) const
    {
        if ((handle >> 30) != kind_)
            return nullptr;
        const std::size_t slot = handle & 0xFFFF;
        if (slot >= slots_.size())
            return nullptr;
        const Slot& s = slots_[slot];
        if (!s.object || s.generation != ((handle >> 16) & kGenerationMask))
            return nullptr;
        return s.object;
    }

    std::shared_ptr<T> remove(std::uint32_t handle)
    {
        std::shared_ptr<T> object = find(handle);
        // Only the object is released; keeping the generation makes the old handle fail in find
        // from now on.
        if (object)
            slots_[handle & 0xFFFF].object.reset();
        return object;
    }

    // Calls f with each object, allocating nothing (the mixer's way through).
    template <typename F>
    void forEach(F f) const
    {
        for (const Slot& s : slots_)
            if (s.object)
                f(*s.object);
    }
    template <typename P>
    bool any(P pred) const
    {
        return std::any_of(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.object && pred(*s.object); });
    }

    std::vector<std::shared_ptr<T>> all() const
    {
        std::vector<std::shared_ptr<T>> out;
        for (const Slot& s : slots_)
            if (s.object)
                out.push_back(s.object);
        return out;
    }

    // Drops every slot together with its generation.
    void clear() { slots_.clear(); }

private:
    static constexpr std::size_t kMaxSlots = 0x10000;
    static constexpr std::uint32_t kGenerationMask = 0x3FFF;
    struct Slot {
        std::uint32_t generation = 0;
        std::shared_ptr<T> object;
    };
    std::uint32_t kind_;
    std::vector<Slot> slots_;
};

} // namespace kolvarin::audio
