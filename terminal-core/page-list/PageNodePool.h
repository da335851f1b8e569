#pragma once

#include <cstddef>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "page-list/PageNode.h"

namespace zaririrovi {

// Page nodes recycled through a free list. The list's array always has room for every node the
// pool made, so giving a node back never allocates. Nodes handed out are their taker's; the pool
// frees only what it holds.
class PageNodePool final {
public:
    explicit PageNodePool(Allocator& allocator) noexcept : allocator_(allocator) {}
    ~PageNodePool();

    PageNodePool(const PageNodePool&) = delete;
    PageNodePool& operator=(const PageNodePool&) = delete;

    // Makes nodes until the free list holds count; OutOfMemory keeps those made so far.
    Status preheat(size_t count) noexcept;

    // A node reset to its defaults: a pooled one first, else a new one.
    Result<PageNode*> take() noexcept;
    void giveBack(PageNode* node) noexcept;

    size_t freeCount() const noexcept { return freeCount_; }
    size_t createdCount() const noexcept { return created_; }

private:
    Result<PageNode*> make() noexcept;

    Allocator& allocator_;
    PageNode** free_ = nullptr;
    size_t freeCount_ = 0;
    size_t freeCapacity_ = 0;
    size_t created_ = 0;
};

}  // namespace zaririrovi
