#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

// An answer being assembled in the storage it was given. Without a growth allocator an append
// that does not fit fails the whole answer (WriteFailed): nothing partial is ever sent. With
// one the bytes move to a larger block taken from it (OutOfMemory when that fails). After the
// first failure appends do nothing.
class ReplyBuilder {
  public:
    ReplyBuilder(std::span<char> storage, Allocator* growth) noexcept
        : data_(storage.data()), capacity_(storage.size()), growth_(growth) {}
    ~ReplyBuilder();
    ReplyBuilder(const ReplyBuilder&) = delete;
    ReplyBuilder& operator=(const ReplyBuilder&) = delete;

    void append(std::string_view bytes) noexcept;
    void append(char byte) noexcept { append(std::string_view(&byte, 1)); }
    void appendDecimal(uint64_t value) noexcept;
    void appendSignedDecimal(int64_t value) noexcept;
    // Two upper-case hexadecimal digits per byte.
    void appendHexBytes(std::string_view bytes) noexcept;
    // Exactly `digits` upper-case hexadecimal digits of the low bits of value, zero-padded.
    void appendHexFixed(uint64_t value, unsigned digits) noexcept;

    Status status() const noexcept { return status_; }
    std::string_view view() const noexcept { return {data_, length_}; }
    size_t size() const noexcept { return length_; }

  private:
    bool reserve(size_t extra) noexcept;

    char* data_;
    size_t capacity_;
    size_t length_ = 0;
    Allocator* growth_;
    bool ownsData_ = false;
    Status status_;
};

// A builder with `InlineCapacity` bytes of its own (on the stack where it is a local).
template <size_t InlineCapacity>
class ReplyBuffer final : public ReplyBuilder {
  public:
    ReplyBuffer() noexcept : ReplyBuilder(std::span<char>(inline_), nullptr) {}
    explicit ReplyBuffer(Allocator* growth) noexcept
        : ReplyBuilder(std::span<char>(inline_), growth) {}

  private:
    char inline_[InlineCapacity];
};

}  // namespace zaririrovi
