#pragma once

#include <cstddef>

#include "base/Allocator.h"

namespace zaririrovi {

// Where a page list keeps the encoded copies of its compressed pages: short copies in its
// general allocator, long ones in page memory (the process's side arena when the list's pages
// are the process's, so copies never share a 2 MiB stretch with compressed pages and keep it
// resident). A long copy from the general heap is a mapping of its own written for the first
// time, a fault per 4 KiB, and unmapped when freed; in page memory a freed copy's memory stays
// resident for the next one while its stretch is in use. The general heap would round
// such a copy to 4096 bytes too, so this costs no memory. Copies a little shorter (those of
// colour-dense pages) fault the same way on a heap growing into fresh memory; in page memory
// they cost at most 4 KiB of rounding, a few percent of their length. Blocks go back to the
// allocator their length chose.
class CompressedCopyAllocator final : public Allocator {
public:
    // From this length on a copy is page memory.
    static constexpr size_t shortestPageMemoryCopy = size_t{64} << 10;

    CompressedCopyAllocator(Allocator& general, Allocator& pages) noexcept
        : general_(general), pages_(pages) {}

    void* allocate(size_t bytes, size_t alignment) noexcept override {
        return source(bytes, alignment).allocate(bytes, alignment);
    }
    void deallocate(void* memory, size_t bytes, size_t alignment) noexcept override {
        source(bytes, alignment).deallocate(memory, bytes, alignment);
    }

private:
    Allocator& source(size_t bytes, size_t alignment) const noexcept {
        return bytes >= shortestPageMemoryCopy && alignment <= systemPageSize ? pages_ : general_;
    }

    Allocator& general_;
    Allocator& pages_;
};

}  // namespace zaririrovi
