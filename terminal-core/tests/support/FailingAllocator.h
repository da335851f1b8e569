#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>

#include "base/Allocator.h"

namespace zaririrovi::testing {

// Wraps an allocator: counts what is live, checks that every block is freed with the length and
// alignment it was allocated with, and fails allocations on demand (the next one, the n-th from
// now, or all).
class FailingAllocator final : public Allocator {
public:
    explicit FailingAllocator(Allocator& inner) : inner_(inner) {}

    // The allocation `n` calls from now fails (0 = the next one); later ones succeed again.
    void failAfter(size_t n) { failAt_ = allocations_ + n; }
    void failAll(bool on) { failAll_ = on; }
    // Every allocation from the n-th from now on fails (until failAll(false) or noFailures()).
    void failFrom(size_t n) { failFrom_ = allocations_ + n; }
    void noFailures() {
        failAll_ = false;
        failAt_ = failFrom_ = std::numeric_limits<size_t>::max();
    }

    void* allocate(size_t bytes, size_t alignment) noexcept override {
        size_t call = allocations_++;
        if (failAll_ || failAt_ == call || call >= failFrom_) {
            failures_ += 1;
            return nullptr;
        }
        void* memory = inner_.allocate(bytes, alignment);
        if (memory != nullptr) {
            live_[memory] = Block{bytes, alignment};
            liveBytes_ += bytes;
        }
        return memory;
    }

    void deallocate(void* memory, size_t bytes, size_t alignment) noexcept override {
        auto it = live_.find(memory);
        if (it == live_.end() || it->second.bytes != bytes || it->second.alignment != alignment) {
            mismatchedFrees_ += 1;
        }
        if (it != live_.end()) {
            liveBytes_ -= it->second.bytes;
            live_.erase(it);
        }
        inner_.deallocate(memory, bytes, alignment);
    }

    size_t liveBlocks() const { return live_.size(); }
    bool isLive(const void* memory) const { return live_.contains(const_cast<void*>(memory)); }
    size_t liveBytes() const { return liveBytes_; }
    size_t allocations() const { return allocations_; }
    size_t failures() const { return failures_; }
    size_t mismatchedFrees() const { return mismatchedFrees_; }

private:
    struct Block {
        size_t bytes;
        size_t alignment;
    };
    Allocator& inner_;
    std::map<void*, Block> live_;
    size_t liveBytes_ = 0;
    size_t allocations_ = 0;
    size_t failures_ = 0;
    size_t mismatchedFrees_ = 0;
    size_t failAt_ = std::numeric_limits<size_t>::max();  // no planned failure
    size_t failFrom_ = std::numeric_limits<size_t>::max();
    bool failAll_ = false;
};

}  // namespace zaririrovi::testing
