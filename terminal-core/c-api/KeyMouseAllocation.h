// Making and freeing the input encoders' C objects with the host's allocator table, or with the
// C heap when the host gives none.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "zaririrovi.h"

namespace zaririrovi {

// The allocator an object was made with, kept so the object can be freed with the same one.
struct KeyMouseAllocator {
    TesseltAllocator table{};
    bool hostTable = false;

    explicit KeyMouseAllocator(const TesseltAllocator* host);
    // A host table must provide alloc and free; the resize and remap routines may be null.
    static bool usable(const TesseltAllocator* host);
    void* allocate(uint64_t length, uint8_t alignmentLog2) const;
    void release(void* memory, uint64_t length, uint8_t alignmentLog2) const;
};

template <typename T>
constexpr uint8_t alignmentLog2Of() {
    uint8_t log2 = 0;
    while ((std::size_t{1} << log2) < alignof(T)) ++log2;
    return log2;
}

// Allocates and constructs a T that keeps its allocator in a member named allocator.
// TESSELT_INVALID_VALUE for a null out pointer or an unusable table, TESSELT_OUT_OF_MEMORY
// when allocation fails.
template <typename T>
TesseltResult createKeyMouseObject(const TesseltAllocator* host, T** out) noexcept {
    static_assert(std::is_nothrow_constructible_v<T, KeyMouseAllocator>);
    if (!out) return TESSELT_INVALID_VALUE;
    if (!KeyMouseAllocator::usable(host)) {
        *out = nullptr;
        return TESSELT_INVALID_VALUE;
    }
    const KeyMouseAllocator allocator(host);
    void* memory = allocator.allocate(sizeof(T), alignmentLog2Of<T>());
    if (!memory) {
        *out = nullptr;
        return TESSELT_OUT_OF_MEMORY;
    }
    *out = new (memory) T(allocator);
    return TESSELT_SUCCESS;
}

template <typename T>
void destroyKeyMouseObject(T* object) noexcept {
    if (!object) return;
    const KeyMouseAllocator allocator = object->allocator;
    object->~T();
    allocator.release(object, sizeof(T), alignmentLog2Of<T>());
}

}  // namespace zaririrovi
