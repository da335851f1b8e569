#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

// The compressed form of a page: its memory block as one LZ4 block, in a buffer of exactly the
// encoded length, owned together with the allocator it came from so that it is freed by that
// allocator exactly once. An empty value holds no page. While a node holds a non-empty value
// its page's memory block holds nothing valid: the page lives in these bytes.
class CompressedPage final {
  public:
    CompressedPage() noexcept = default;
    ~CompressedPage() { reset(); }

    CompressedPage(CompressedPage&& other) noexcept;
    CompressedPage& operator=(CompressedPage&& other) noexcept;
    CompressedPage(const CompressedPage&) = delete;
    CompressedPage& operator=(const CompressedPage&) = delete;

    // A copy of `encoded` in a buffer of exactly its length (alignment 1) from `owner`;
    // OutOfMemory when the buffer cannot be had. Empty input gives an empty value.
    static Result<CompressedPage> copyOf(std::span<const uint8_t> encoded,
                                         Allocator& owner) noexcept;

    // True while the value holds a page.
    bool holdsPage() const noexcept { return length_ != 0; }
    explicit operator bool() const noexcept { return holdsPage(); }

    std::span<const uint8_t> bytes() const noexcept { return {bytes_, length_}; }
    // Writable bytes, for tests that damage a compressed page on purpose.
    std::span<uint8_t> mutableBytes() noexcept { return {bytes_, length_}; }
    uint64_t size() const noexcept { return length_; }
    Allocator* owner() const noexcept { return owner_; }

    // Frees the bytes with their owner; the value is empty afterwards.
    void reset() noexcept;

  private:
    CompressedPage(uint8_t* bytes, uint64_t length, Allocator* owner) noexcept
        : bytes_(bytes), length_(length), owner_(owner) {}

    uint8_t* bytes_ = nullptr;
    uint64_t length_ = 0;
    Allocator* owner_ = nullptr;
};

}  // namespace zaririrovi
