#include "base/Allocator.h"

#include <sys/mman.h>

#include <cstdlib>

namespace zaririrovi {

namespace {

class HeapAllocator final : public Allocator {
public:
    void* allocate(size_t bytes, size_t alignment) noexcept override {
        if (bytes == 0) {
            bytes = 1;
        }
        if (alignment <= alignof(std::max_align_t)) {
            return std::malloc(bytes);
        }
        void* memory = nullptr;
        return posix_memalign(&memory, alignment, bytes) == 0 ? memory : nullptr;
    }
    void deallocate(void* memory, size_t, size_t) noexcept override { std::free(memory); }
};

class PageAllocator final : public Allocator {
public:
    void* allocate(size_t bytes, size_t alignment) noexcept override {
        if (bytes == 0 || alignment > systemPageSize) {
            return nullptr;
        }
        void* memory = mmap(nullptr, roundUp(bytes), PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return memory == MAP_FAILED ? nullptr : memory;
    }
    void deallocate(void* memory, size_t bytes, size_t) noexcept override {
        if (memory != nullptr) {
            munmap(memory, roundUp(bytes));
        }
    }

private:
    static size_t roundUp(size_t bytes) {
        return (bytes + systemPageSize - 1) & ~(systemPageSize - 1);
    }
};

}  // namespace

Allocator& heapAllocator() noexcept {
    static HeapAllocator allocator;
    return allocator;
}

Allocator& pageAllocator() noexcept {
    static PageAllocator allocator;
    return allocator;
}

}  // namespace zaririrovi
