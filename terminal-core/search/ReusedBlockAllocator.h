// An allocator that keeps the last block given back and hands it out again for a request of the
// same size and alignment. The search decodes compressed pages into page-sized copies one after
// another: reusing one block spares the system a fresh mapping (and its faults) per page.
#pragma once

#include <cstddef>

#include "base/Allocator.h"

namespace zaririrovi {

class ReusedBlockAllocator final : public Allocator {
  public:
    explicit ReusedBlockAllocator(Allocator& backing) noexcept : backing_(backing) {}
    ~ReusedBlockAllocator() override { releaseCached(); }

    ReusedBlockAllocator(const ReusedBlockAllocator&) = delete;
    ReusedBlockAllocator& operator=(const ReusedBlockAllocator&) = delete;

    void* allocate(size_t bytes, size_t alignment) noexcept override {
        if (cached_ != nullptr && bytes == cachedBytes_ && alignment == cachedAlignment_) {
            void* block = cached_;
            cached_ = nullptr;
            return block;
        }
        return backing_.allocate(bytes, alignment);
    }
    void deallocate(void* memory, size_t bytes, size_t alignment) noexcept override {
        if (memory == nullptr) return;
        releaseCached();
        cached_ = memory;
        cachedBytes_ = bytes;
        cachedAlignment_ = alignment;
    }
    // Gives the kept block back to the backing allocator.
    void releaseCached() noexcept {
        if (cached_ != nullptr) backing_.deallocate(cached_, cachedBytes_, cachedAlignment_);
        cached_ = nullptr;
    }

  private:
    Allocator& backing_;
    void* cached_ = nullptr;
    size_t cachedBytes_ = 0;
    size_t cachedAlignment_ = 0;
};

}  // namespace zaririrovi
