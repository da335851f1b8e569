#include "c-api/HostAllocator.h"

namespace zaririrovi {

namespace {

constexpr uint8_t kAlignmentLog2Mask = 0x3F;

uint8_t alignmentLog2(size_t alignment) {
    uint8_t log2 = 0;
    while ((size_t{1} << log2) < alignment) ++log2;
    return log2 & kAlignmentLog2Mask;
}

}  // namespace

bool HostAllocator::usable(const TesseltAllocator* host) noexcept {
    return !host || (host->vtable && host->vtable->alloc && host->vtable->free);
}

HostAllocator::HostAllocator(const TesseltAllocator* host) noexcept {
    if (host && usable(host)) {
        table_ = *host;
        hostTable_ = true;
    }
}

// The host sees the caller of the C entry's allocation as the return address.
void* HostAllocator::allocate(size_t bytes, size_t alignment) noexcept {
    if (!hostTable_) return heapAllocator().allocate(bytes, alignment);
    return table_.vtable->alloc(table_.context, bytes, alignmentLog2(alignment),
                                reinterpret_cast<uint64_t>(__builtin_return_address(0)));
}

void HostAllocator::deallocate(void* memory, size_t bytes, size_t alignment) noexcept {
    if (!hostTable_) {
        heapAllocator().deallocate(memory, bytes, alignment);
        return;
    }
    table_.vtable->free(table_.context, memory, bytes, alignmentLog2(alignment),
                        reinterpret_cast<uint64_t>(__builtin_return_address(0)));
}

bool HostAllocator::resizeInPlace(void* memory, size_t bytes, size_t alignment,
                                  size_t newBytes) noexcept {
    if (!hostTable_ || table_.vtable->resize == nullptr) return false;
    return table_.vtable->resize(table_.context, memory, bytes, alignmentLog2(alignment), newBytes,
                                 reinterpret_cast<uint64_t>(__builtin_return_address(0)));
}

}  // namespace zaririrovi
