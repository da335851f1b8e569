/*
 * Backs the core's byte allocator with malloc and free.
 */
#include "ByteAllocator.h"

#include <cstdlib>

namespace zaririrovi {

namespace {
uint8_t* heapAllocate(void*, size_t length) {
    // malloc(0) may return null, which would read as a failure, so zero asks for one byte.
    return static_cast<uint8_t*>(std::malloc(length == 0 ? 1 : length));
}
void heapFree(void*, uint8_t* block, size_t) { std::free(block); }
}  // namespace

const ByteAllocator& ByteAllocator::heap() {
    static const ByteAllocator allocator{nullptr, heapAllocate, nullptr, heapFree};
    return allocator;
}

}  // namespace zaririrovi
