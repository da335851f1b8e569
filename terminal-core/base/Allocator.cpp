/*
 * Provides the two process-wide allocators: one over the C heap, defined here, and the page arena,
 * which is only passed through.
 */
#include "base/Allocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "base/PageArena.h"

namespace zaririrovi {

namespace {

class HeapAllocator final : public Allocator {
public:
    void* allocate(size_t bytes, size_t alignment) noexcept override {
        // malloc(0) may return null, which callers would take for a failure.
        if (bytes == 0) {
            bytes = 1;
        }
        // malloc already aligns for max_align_t; only stricter alignments need posix_memalign,
        // whose blocks free also accepts.
        if (alignment <= alignof(std::max_align_t)) {
            return std::malloc(bytes);
        }
        void* memory = nullptr;
        return posix_memalign(&memory, alignment, bytes) == 0 ? memory : nullptr;
    }
    void deallocate(void* memory, size_t, size_t) noexcept override { std::free(memory); }
};

}  // namespace

Allocator& heapAllocator() noexcept {
    // Never destroyed: objects destroyed later at exit (other statics) still free through it.
    alignas(HeapAllocator) static std::byte storage[sizeof(HeapAllocator)];
    // Built by placement new on the first call, so no destructor is registered for exit.
    static HeapAllocator& allocator = *::new (storage) HeapAllocator;
    return allocator;
}

Allocator& pageAllocator() noexcept { return processPageArena(); }

}  // namespace zaririrovi
