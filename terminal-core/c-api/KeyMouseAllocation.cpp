/*
 * Allocates and frees raw memory through a copied host table or the C heap, a choice fixed at
 * construction. Run the usable check first, because the constructor falls back to the heap for a
 * table that fails it. Release needs the same choice, length and alignment as the allocation.
 */
#include "KeyMouseAllocation.h"

#include <algorithm>
#include <cstdlib>

namespace zaririrovi {

namespace {

constexpr uint8_t kMaxMallocAlignmentLog2 = 4;  // malloc aligns to 16 bytes
constexpr uint64_t kMinimumAllocation = 16;

uint64_t returnAddress() {
    return reinterpret_cast<uint64_t>(__builtin_return_address(0));
}

}  // namespace

bool KeyMouseAllocator::usable(const TesseltAllocator* host) {
    return !host || (host->vtable && host->vtable->alloc && host->vtable->free);
}

KeyMouseAllocator::KeyMouseAllocator(const TesseltAllocator* host) {
    if (host && usable(host)) {
        table = *host;
        hostTable = true;
    }
}

void* KeyMouseAllocator::allocate(uint64_t length, uint8_t alignmentLog2) const {
    // Keeps the shift below 64 bits, so 68 becomes 4.
    alignmentLog2 &= 0x3F;
    if (hostTable)
        return table.vtable->alloc(table.context, length, alignmentLog2, returnAddress());
    // A zero length still asks for 16 bytes, so a null result means failure alone.
    const uint64_t size = std::max(length, kMinimumAllocation);
    if (alignmentLog2 <= kMaxMallocAlignmentLog2) return std::malloc(size);
    void* memory = nullptr;
    if (posix_memalign(&memory, std::size_t{1} << alignmentLog2, size) != 0) return nullptr;
    return memory;
}

void KeyMouseAllocator::release(void* memory, uint64_t length, uint8_t alignmentLog2) const {
    if (hostTable) {
        table.vtable->free(table.context, memory, length, alignmentLog2 & 0x3F, returnAddress());
    } else {
        std::free(memory);
    }
}

}  // namespace zaririrovi
