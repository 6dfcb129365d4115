#pragma once

#include <cstddef>

// The slab allocator behind objects that come by the hundred thousand and
// live as long as each other (XML items and their packed parameters,
// playlist entries): cheap to fill, cheap to free. Blocks are 16-byte
// aligned and may be released from any thread.
namespace kolvarin::slab {

void* Allocate(size_t size);
void Release(void* block);

// While one lives, the thread's releases are counted per run of blocks from
// one slab and settled with one atomic subtraction per run: a tree's blocks
// are freed in long runs, and a subtraction per block was a quarter of
// freeing it. Batches nest; the outermost settles what is left.
class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
};

} // namespace kolvarin::slab
