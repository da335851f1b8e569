/*
 * Hands out page memory and takes it back, recycling standard blocks through a last-in, first-out
 * free list and passing larger requests straight to the page allocator. allocate and release
 * choose the path by size and by the block's standard flag. allocated_ counts standard blocks from
 * makeBlock until free and drives the list's growth, while warm_ names the one listed block whose
 * memory was not reclaimed.
 */
#include "page/PagePool.h"

#include <cstring>

#include "page/Page.h"
#include "page/PageMemory.h"

namespace zaririrovi {

PagePool::~PagePool() {
    for (size_t i = 0; i < freeCount_; ++i) {
        free(free_[i]);
    }
    freeCount_ = 0;
    arrays_.deallocateArray(free_, freeCapacity_);
}

Result<std::byte*> PagePool::makeBlock() noexcept {
    // List room is secured before the block is made, so a failed list allocation leaves no block
    // to undo. With allocated_ at 0 the capacity becomes 17 (0 + 1 + 0 + 16); at 17 blocks it
    // grows to 43 (18 + 9 + 16).
    if (freeCapacity_ < allocated_ + 1) {
        const size_t capacity = poolListCapacityFor(allocated_);
        auto** list = arrays_.allocateArray<std::byte*>(capacity);
        if (list == nullptr) {
            return CoreError::outOfMemory;
        }
        if (freeCount_ != 0) {
            std::memcpy(list, free_, freeCount_ * sizeof *list);
        }
        arrays_.deallocateArray(free_, freeCapacity_);
        free_ = list;
        freeCapacity_ = capacity;
    }
    auto* block = static_cast<std::byte*>(pages_.allocate(standardPageSize, systemPageSize));
    if (block == nullptr) {
        return CoreError::outOfMemory;
    }
    allocated_ += 1;
    return block;
}

Status PagePool::preheat(size_t count) noexcept {
    if (count > maxFreeBlocks) {
        count = maxFreeBlocks;
    }
    while (freeCount_ < count) {
        Result<std::byte*> block = makeBlock();
        if (!block) {
            return block.error();
        }
        free_[freeCount_++] = *block;
    }
    return Status::success();
}

Result<std::byte*> PagePool::take() noexcept {
    if (freeCount_ > 0) {
        std::byte* block = free_[--freeCount_];
        // The warm block skipped reclaiming, so it needs no reuseMemory. Clearing warm_ matters:
        // the next giveBackWarm would otherwise reclaim memory its taker is using.
        if (block == warm_) {
            warm_ = nullptr;
        } else {
            Page::reuseMemory(block, standardPageSize);
        }
        return block;
    }
    return makeBlock();
}

void PagePool::giveBack(std::byte* block) noexcept {
    if (freeCount_ < freeCapacity_) {
        free_[freeCount_++] = block;
    } else {
        free(block);
    }
}

void PagePool::release(std::byte* block) noexcept {
    if (freeCount_ >= maxFreeBlocks) {
        free(block);
        return;
    }
    std::memset(block, 0, standardPageSize);
    giveBackWarm(block);
}

void PagePool::giveBackWarm(std::byte* block) noexcept {
    if (warm_ != nullptr) {
        // A block the system refused to take back is still zeroed and usable.
        (void)reclaimPageMemory(warm_, standardPageSize, MemoryRelease::lazy);
    }
    warm_ = nullptr;
    giveBack(block);
    // giveBack frees the block when the list has no room, so it becomes warm only if it really is
    // on top.
    if (freeCount_ > 0 && free_[freeCount_ - 1] == block) {
        warm_ = block;
    }
}

void PagePool::free(std::byte* block) noexcept {
    pages_.deallocate(block, standardPageSize, systemPageSize);
    allocated_ -= 1;
}

Result<PageBlock> PagePool::allocate(uint64_t pageSize) noexcept {
    if (pageSize <= standardPageSize) {
        // Read before take, which lowers freeCount_. A preheated block comes from the list and so
        // is not reported as untouched.
        const bool untouched = freeCount_ == 0;
        Result<std::byte*> block = take();
        if (!block) {
            return block.error();
        }
        return PageBlock{*block, standardPageSize, true, untouched};
    }
    // Rounds up to whole system pages: 397,313 bytes become 98 pages of 4096, or 401,408 bytes.
    const uint64_t size = (pageSize + systemPageSize - 1) / systemPageSize * systemPageSize;
    auto* memory = static_cast<std::byte*>(pages_.allocate(size, systemPageSize));
    if (memory == nullptr) {
        return CoreError::outOfMemory;
    }
    return PageBlock{memory, size, false, true};
}

void PagePool::release(const PageBlock& block) noexcept {
    if (block.memory == nullptr) {
        return;
    }
    if (block.standard) {
        release(block.memory);
    } else {
        pages_.deallocate(block.memory, block.size, systemPageSize);
    }
}

}  // namespace zaririrovi
