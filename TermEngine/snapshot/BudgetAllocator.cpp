// The budget allocator: posix_memalign under a byte budget that freeing does not refill.
#include "TermEngine/snapshot/BudgetAllocator.h"

#include <algorithm>
#include <cstdlib>

namespace TermEngine {
namespace {

// Exponents from here on cannot be honoured (and would overflow the cost).
constexpr std::uint8_t kAlignmentExponentLimit = 63;
// Below this exponent a request costs at least this much.
constexpr std::uint8_t kSmallAlignmentExponent = 3;
constexpr std::uint64_t kSmallestCost = 8;

}  // namespace

// No resize or remap: the core then moves a block through a new allocation, which the budget sees.
const TesseltAllocatorVtable BudgetAllocator::routines_{&BudgetAllocator::allocate, nullptr,
                                                        nullptr, &BudgetAllocator::release};

BudgetAllocator::BudgetAllocator(std::uint64_t budget)
    : table_{this, &routines_}, remaining_(budget) {}

void* BudgetAllocator::allocate(void* context, std::uint64_t length, std::uint8_t alignmentLog2,
                                std::uint64_t /*returnAddress*/) {
    auto* self = static_cast<BudgetAllocator*>(context);
    // A length with the sign bit set is a negative size to a caller that counts in signed bytes.
    if (self->failed_ || alignmentLog2 >= kAlignmentExponentLimit ||
        length > static_cast<std::uint64_t>(INT64_MAX)) {
        self->failed_ = true;
        return nullptr;
    }
    const std::uint64_t alignment = std::uint64_t{1} << alignmentLog2;
    const std::uint64_t cost = alignmentLog2 < kSmallAlignmentExponent
                                   ? std::max(length, kSmallestCost)
                                   : std::max(length, alignment);
    if (self->remaining_ < cost) {
        self->failed_ = true;
        return nullptr;
    }
    void* memory = nullptr;
    const std::size_t platformAlignment = std::max<std::size_t>(alignment, sizeof(void*));
    if (posix_memalign(&memory, platformAlignment, std::max<std::uint64_t>(length, 1)) != 0) {
        self->failed_ = true;
        return nullptr;
    }
    self->remaining_ -= cost;
    ++self->liveBlocks_;
    return memory;
}

void BudgetAllocator::release(void* context, void* memory, std::uint64_t /*length*/,
                              std::uint8_t /*alignmentLog2*/, std::uint64_t /*returnAddress*/) {
    if (memory == nullptr) return;
    auto* self = static_cast<BudgetAllocator*>(context);
    --self->liveBlocks_;
    std::free(memory);
}

}  // namespace TermEngine
