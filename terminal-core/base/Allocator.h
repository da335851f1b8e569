#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace zaririrovi {

// Where the core takes memory. allocate returns null on failure (never throws); deallocate is
// given back the exact length and alignment the block was allocated with. Tests substitute
// allocators that fail on demand.
class Allocator {
public:
    virtual ~Allocator() = default;
    virtual void* allocate(size_t bytes, size_t alignment) noexcept = 0;
    virtual void deallocate(void* memory, size_t bytes, size_t alignment) noexcept = 0;
    // Grows or shrinks a block without moving it; false (the block unchanged) when that cannot
    // be done. Allocators that cannot resize in place keep this default.
    virtual bool resizeInPlace(void* memory, size_t bytes, size_t alignment,
                               size_t newBytes) noexcept {
        (void)memory, (void)bytes, (void)alignment, (void)newBytes;
        return false;
    }

    // Uninitialised storage for count values of T; null on failure or overflow.
    template <typename T>
    T* allocateArray(size_t count) noexcept {
        if (count > std::numeric_limits<size_t>::max() / sizeof(T)) {
            return nullptr;
        }
        return static_cast<T*>(allocate(count * sizeof(T), alignof(T)));
    }
    template <typename T>
    void deallocateArray(T* memory, size_t count) noexcept {
        if (memory != nullptr) {
            deallocate(memory, count * sizeof(T), alignof(T));
        }
    }
};

// The C library heap.
Allocator& heapAllocator() noexcept;

// The process page allocator: whole zero-filled blocks of anonymous memory aligned to 4096
// bytes (the length is rounded up to 4096), carved from large regions (PageArena.h). Page
// memory must come from an allocator with these properties: a page is laid out on memory that
// is all zero.
Allocator& pageAllocator() noexcept;

inline constexpr size_t systemPageSize = 4096;

// The whole system pages inside [memory, memory + length): where they start and how many bytes
// they span (0 when none); bytes on pages shared with memory outside the range are left out.
struct SystemPageSpan {
    std::byte* start = nullptr;
    size_t length = 0;
};
inline SystemPageSpan wholeSystemPages(const void* memory, size_t length) noexcept {
    const auto from = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t first = (from + systemPageSize - 1) & ~uintptr_t{systemPageSize - 1};
    const uintptr_t end = (from + length) & ~uintptr_t{systemPageSize - 1};
    return end > first ? SystemPageSpan{reinterpret_cast<std::byte*>(first), end - first}
                       : SystemPageSpan{};
}

}  // namespace zaririrovi
