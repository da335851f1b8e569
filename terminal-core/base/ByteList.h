#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

// A growable list of bytes in blocks from one allocator. The block doubles when full.
class ByteList final {
  public:
    explicit ByteList(Allocator& allocator) noexcept : allocator_(&allocator) {}
    ~ByteList() { release(); }
    ByteList(const ByteList&) = delete;
    ByteList& operator=(const ByteList&) = delete;

    // OutOfMemory leaves the list as it was.
    Status append(std::string_view bytes) noexcept;
    // Empties the list and keeps its block.
    void clear() noexcept { length_ = 0; }
    // Empties the list and frees its block.
    void release() noexcept;

    std::string_view view() const noexcept { return {bytes_, length_}; }
    char* data() noexcept { return bytes_; }
    size_t size() const noexcept { return length_; }

  private:
    static constexpr size_t minimumCapacity = 64;

    Allocator* allocator_;
    char* bytes_ = nullptr;
    size_t capacity_ = 0;
    size_t length_ = 0;
};

}  // namespace zaririrovi
