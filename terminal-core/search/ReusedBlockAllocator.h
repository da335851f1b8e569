// An allocator that keeps blocks given back to it and hands them out again for requests of the
// same size and alignment. Memory the system has to map afresh is slow to touch the first time:
// the search decodes compressed pages into page-sized copies one after another, and refills
// match lists of fixed-size blocks at every new needle, so reusing blocks spares a fresh
// mapping (and its faults) per page and per block.
// Invariants: every kept block has the kept size and alignment; at most maxKept are kept; the
// kept blocks form a list threaded through their own first bytes.
#pragma once

#include <cstddef>
#include <new>

#include "base/Allocator.h"

namespace zaririrovi {

class ReusedBlockAllocator final : public Allocator {
  public:
    // keptBytes 0 keeps blocks of whatever size comes back first while none is kept.
    explicit ReusedBlockAllocator(Allocator& backing, size_t maxKept = 1,
                                  size_t keptBytes = 0) noexcept
        : backing_(backing), maxKept_(maxKept), fixedSize_(keptBytes != 0), keptBytes_(keptBytes) {}
    ~ReusedBlockAllocator() override { releaseKept(); }

    ReusedBlockAllocator(const ReusedBlockAllocator&) = delete;
    ReusedBlockAllocator& operator=(const ReusedBlockAllocator&) = delete;

    void* allocate(size_t bytes, size_t alignment) noexcept override {
        if (kept_ != nullptr && bytes == keptBytes_ && alignment == keptAlignment_) {
            Kept* block = kept_;
            kept_ = block->next;
            --keptCount_;
            return block;
        }
        return backing_.allocate(bytes, alignment);
    }
    void deallocate(void* memory, size_t bytes, size_t alignment) noexcept override {
        if (memory == nullptr) return;
        if (kept_ == nullptr && !fixedSize_) keptBytes_ = bytes, keptAlignment_ = alignment;
        if (kept_ == nullptr && fixedSize_ && bytes == keptBytes_) keptAlignment_ = alignment;
        const bool keep = bytes == keptBytes_ && alignment == keptAlignment_ &&
                          bytes >= sizeof(Kept) && alignment >= alignof(Kept) &&
                          keptCount_ < maxKept_;
        if (!keep) {
            backing_.deallocate(memory, bytes, alignment);
            return;
        }
        kept_ = new (memory) Kept{kept_};
        ++keptCount_;
    }
    // Gives every kept block back to the backing allocator.
    void releaseKept() noexcept {
        while (kept_ != nullptr) {
            Kept* block = kept_;
            kept_ = block->next;
            backing_.deallocate(block, keptBytes_, keptAlignment_);
        }
        keptCount_ = 0;
    }

  private:
    struct Kept {
        Kept* next;
    };

    Allocator& backing_;
    const size_t maxKept_;
    const bool fixedSize_;
    size_t keptBytes_;
    size_t keptAlignment_ = 0;
    Kept* kept_ = nullptr;
    size_t keptCount_ = 0;
};

}  // namespace zaririrovi
