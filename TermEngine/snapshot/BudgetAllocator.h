#pragma once

#include <cstdint>

#include "zaririrovi.h"

namespace TermEngine {

// A core allocator table with a fixed memory budget, for core objects built from outside bytes
// (a restored snapshot) so that they cannot make the process allocate without bound.
//
// Invariants: every request costs max(size, 8) below an alignment exponent of 3, otherwise
// max(size, 2^exponent); the budget only shrinks (freeing returns memory to the system, not to
// the budget); once a request was refused every later one is refused too.
class BudgetAllocator final {
  public:
    explicit BudgetAllocator(std::uint64_t budget);
    BudgetAllocator(const BudgetAllocator&) = delete;
    BudgetAllocator& operator=(const BudgetAllocator&) = delete;

    // The table to hand to the core; valid while this object lives.
    const TesseltAllocator* table() const { return &table_; }
    bool failed() const { return failed_; }
    std::uint64_t remaining() const { return remaining_; }
    // Blocks handed out and not yet freed.
    std::int64_t liveBlocks() const { return liveBlocks_; }

  private:
    static void* allocate(void* context, std::uint64_t length, std::uint8_t alignmentLog2,
                          std::uint64_t returnAddress);
    static void release(void* context, void* memory, std::uint64_t length,
                        std::uint8_t alignmentLog2, std::uint64_t returnAddress);

    static const TesseltAllocatorVtable routines_;
    TesseltAllocator table_;
    std::uint64_t remaining_;
    bool failed_ = false;
    std::int64_t liveBlocks_ = 0;
};

}  // namespace TermEngine
