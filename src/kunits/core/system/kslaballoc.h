#pragma once

#include <cstddef>

// The slab allocator behind objects that come by the hundred thousand and
// live as long as each other (XML items and their packed parameters,
// playlist entries): cheap to fill, cheap to free. Blocks are 16-byte
// aligned and may be released from any thread.
namespace kolvarin::slab {

void* Allocate(size_t size);
void Release(void* block);

} // namespace kolvarin::slab
