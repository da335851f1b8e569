#pragma once

#include <cstddef>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "page-list/Pin.h"

namespace zaririrovi {

// Storage for tracked pin records: an arena of blocks (each twice the size of the previous, up
// to 64 records) and a free list threaded through released records. Records are freed only with
// the arena, never one by one.
class PinPool final {
public:
    explicit PinPool(Allocator& allocator) noexcept : allocator_(allocator) {}
    ~PinPool();

    PinPool(const PinPool&) = delete;
    PinPool& operator=(const PinPool&) = delete;

    // Makes records until the free list holds count.
    Status preheat(size_t count) noexcept;

    // A record holding value: a released one first, else a new one from the arena.
    Result<Pin*> take(const Pin& value) noexcept;
    void giveBack(Pin* record) noexcept;

    size_t freeCount() const noexcept { return freeCount_; }

private:
    struct Block;
    Status addBlock() noexcept;

    Allocator& allocator_;
    Block* blocks_ = nullptr;
    size_t nextBlockRecords_ = 2;
    void* freeList_ = nullptr;
    size_t freeCount_ = 0;
};

}  // namespace zaririrovi
