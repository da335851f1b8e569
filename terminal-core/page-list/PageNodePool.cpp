#include "page-list/PageNodePool.h"

#include <cstring>
#include <new>

#include "page/PagePool.h"

namespace zaririrovi {

PageNodePool::~PageNodePool() {
    for (size_t i = 0; i < freeCount_; ++i) {
        free_[i]->~PageNode();
        allocator_.deallocate(free_[i], sizeof(PageNode), alignof(PageNode));
    }
    allocator_.deallocateArray(free_, freeCapacity_);
}

Result<PageNode*> PageNodePool::make() noexcept {
    if (freeCapacity_ < created_ + 1) {
        const size_t capacity = poolListCapacityFor(created_);
        auto** list = allocator_.allocateArray<PageNode*>(capacity);
        if (list == nullptr) {
            return CoreError::outOfMemory;
        }
        if (freeCount_ != 0) {
            std::memcpy(list, free_, freeCount_ * sizeof *list);
        }
        allocator_.deallocateArray(free_, freeCapacity_);
        free_ = list;
        freeCapacity_ = capacity;
    }
    void* memory = allocator_.allocate(sizeof(PageNode), alignof(PageNode));
    if (memory == nullptr) {
        return CoreError::outOfMemory;
    }
    created_ += 1;
    return new (memory) PageNode();
}

Status PageNodePool::preheat(size_t count) noexcept {
    while (freeCount_ < count) {
        Result<PageNode*> node = make();
        if (!node) {
            return node.error();
        }
        free_[freeCount_++] = *node;
    }
    return Status::success();
}

Result<PageNode*> PageNodePool::take() noexcept {
    if (freeCount_ > 0) {
        PageNode* node = free_[--freeCount_];
        *node = PageNode();
        return node;
    }
    return make();
}

void PageNodePool::giveBack(PageNode* node) noexcept {
    // The list has room for every node made (see make).
    free_[freeCount_++] = node;
}

}  // namespace zaririrovi
