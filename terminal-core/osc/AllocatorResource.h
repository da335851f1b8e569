// The core's Allocator seen as a std::pmr::memory_resource, for the OSC command lists that are
// pmr vectors. A refused allocation throws std::bad_alloc, as pmr containers expect; the
// command parser catches it.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <new>

#include "base/Allocator.h"

namespace zaririrovi {

class AllocatorResource final : public std::pmr::memory_resource {
  public:
    explicit AllocatorResource(Allocator& allocator) : allocator_(allocator) {}

    Allocator& allocator() const { return allocator_; }

  private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        void* memory = allocator_.allocate(bytes, alignment);
        if (memory == nullptr) throw std::bad_alloc();
        return memory;
    }
    void do_deallocate(void* memory, std::size_t bytes, std::size_t alignment) override {
        allocator_.deallocate(memory, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return &other == this;
    }

    Allocator& allocator_;
};

}  // namespace zaririrovi
