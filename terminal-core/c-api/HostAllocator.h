// The host's allocator table of the C interface (TesseltAllocator) as the core's Allocator, and
// the making and freeing of C objects with it. Without a table, the C heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "base/Allocator.h"
#include "zaririrovi.h"

namespace zaririrovi {

// Copied into each object it made, so the object is freed with the same table.
class HostAllocator final : public Allocator {
  public:
    // Null: the C heap. A table must be usable (see usable).
    explicit HostAllocator(const TesseltAllocator* host) noexcept;
    HostAllocator(const HostAllocator&) noexcept = default;
    HostAllocator& operator=(const HostAllocator&) noexcept = default;

    // A host table must provide alloc and free; the resize and remap routines may be null.
    static bool usable(const TesseltAllocator* host) noexcept;

    void* allocate(size_t bytes, size_t alignment) noexcept override;
    void deallocate(void* memory, size_t bytes, size_t alignment) noexcept override;
    // Through the table's resize routine when it has one.
    bool resizeInPlace(void* memory, size_t bytes, size_t alignment,
                       size_t newBytes) noexcept override;

  private:
    TesseltAllocator table_{};
    bool hostTable_ = false;
};

// Allocates and constructs a T that keeps its allocator in a member named allocator.
// TESSELT_INVALID_VALUE for a null out pointer or an unusable table, TESSELT_OUT_OF_MEMORY
// when allocation fails.
template <typename T>
TesseltResult createHostObject(const TesseltAllocator* host, T** out) noexcept {
    static_assert(std::is_nothrow_constructible_v<T, const HostAllocator&>);
    if (!out) return TESSELT_INVALID_VALUE;
    if (!HostAllocator::usable(host)) {
        *out = nullptr;
        return TESSELT_INVALID_VALUE;
    }
    HostAllocator allocator(host);
    void* memory = allocator.allocate(sizeof(T), alignof(T));
    if (!memory) {
        *out = nullptr;
        return TESSELT_OUT_OF_MEMORY;
    }
    *out = new (memory) T(allocator);
    return TESSELT_SUCCESS;
}

// The same with an allocator already taken from a table (objects made for another object).
template <typename T>
TesseltResult createHostObject(const HostAllocator& allocator, T** out) noexcept {
    static_assert(std::is_nothrow_constructible_v<T, const HostAllocator&>);
    HostAllocator copy = allocator;
    void* memory = copy.allocate(sizeof(T), alignof(T));
    if (!memory) {
        *out = nullptr;
        return TESSELT_OUT_OF_MEMORY;
    }
    *out = new (memory) T(copy);
    return TESSELT_SUCCESS;
}

template <typename T>
void destroyHostObject(T* object) noexcept {
    if (!object) return;
    HostAllocator allocator = object->allocator;
    object->~T();
    allocator.deallocate(object, sizeof(T), alignof(T));
}

}  // namespace zaririrovi
