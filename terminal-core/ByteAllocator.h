#pragma once

#include <cstddef>
#include <cstdint>

namespace zaririrovi {

// The core's byte allocator: a context and an operation table, so the host can supply its own.
// `resize` grows or shrinks a block in place and reports whether it could; `free` gets the exact
// length the block was allocated (or resized) with.
struct ByteAllocator {
    void* context = nullptr;
    uint8_t* (*allocate)(void* context, size_t length) = nullptr;
    bool (*resize)(void* context, uint8_t* block, size_t oldLength, size_t newLength) = nullptr;
    void (*free)(void* context, uint8_t* block, size_t length) = nullptr;

    uint8_t* alloc(size_t length) const { return allocate(context, length); }
    bool resizeInPlace(uint8_t* block, size_t oldLength, size_t newLength) const {
        return resize != nullptr && resize(context, block, oldLength, newLength);
    }
    void release(uint8_t* block, size_t length) const {
        if (block != nullptr) free(context, block, length);
    }

    // The process heap (malloc and free; never resizes in place).
    static const ByteAllocator& heap();
};

}  // namespace zaririrovi
