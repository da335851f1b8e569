#include "page-list/PinPool.h"

#include <algorithm>
#include <new>

namespace zaririrovi {

namespace {

// A released record's first word links to the next free one.
struct FreeRecord {
    void* next;
};
static_assert(sizeof(FreeRecord) <= sizeof(Pin));

constexpr size_t maxBlockRecords = 64;

}  // namespace

struct PinPool::Block {
    Block* next;
    size_t records;

    Pin* record(size_t i) noexcept {
        return reinterpret_cast<Pin*>(reinterpret_cast<std::byte*>(this) + headerSize()) + i;
    }
    static constexpr size_t headerSize() noexcept {
        return (sizeof(Block) + alignof(Pin) - 1) / alignof(Pin) * alignof(Pin);
    }
    static constexpr size_t bytesFor(size_t records) noexcept {
        return headerSize() + records * sizeof(Pin);
    }
};

PinPool::~PinPool() {
    while (blocks_ != nullptr) {
        Block* next = blocks_->next;
        allocator_.deallocate(blocks_, Block::bytesFor(blocks_->records), alignof(Block));
        blocks_ = next;
    }
}

Status PinPool::addBlock() noexcept {
    const size_t records = nextBlockRecords_;
    void* memory = allocator_.allocate(Block::bytesFor(records), alignof(Block));
    if (memory == nullptr) {
        return CoreError::outOfMemory;
    }
    auto* block = new (memory) Block{blocks_, records};
    blocks_ = block;
    nextBlockRecords_ = std::min(records * 2, maxBlockRecords);
    for (size_t i = records; i-- > 0;) {
        giveBack(block->record(i));
    }
    return Status::success();
}

Status PinPool::preheat(size_t count) noexcept {
    while (freeCount_ < count) {
        if (Status added = addBlock(); !added) {
            return added;
        }
    }
    return Status::success();
}

Result<Pin*> PinPool::take(const Pin& value) noexcept {
    if (freeList_ == nullptr) {
        if (Status added = addBlock(); !added) {
            return added.error();
        }
    }
    auto* free = static_cast<FreeRecord*>(freeList_);
    freeList_ = free->next;
    freeCount_ -= 1;
    return new (static_cast<void*>(free)) Pin(value);
}

void PinPool::giveBack(Pin* record) noexcept {
    auto* free = new (static_cast<void*>(record)) FreeRecord{freeList_};
    freeList_ = free;
    freeCount_ += 1;
}

}  // namespace zaririrovi
