#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

// The growing payload of one APC string, bounded by a limit. A full buffer grows to
// needed + needed / 2 + 128 bytes (saturating, never past what the limit needs).
// Invariant: length <= limit and length <= capacity.
class ApcPayload final {
public:
    ApcPayload() noexcept = default;
    ~ApcPayload() { release(); }
    ApcPayload(const ApcPayload&) = delete;
    ApcPayload& operator=(const ApcPayload&) = delete;
    ApcPayload(ApcPayload&& other) noexcept { *this = static_cast<ApcPayload&&>(other); }
    ApcPayload& operator=(ApcPayload&& other) noexcept;

    // Empties the buffer and binds it to an allocator and a limit.
    void reset(Allocator& allocator, uint64_t limit) noexcept;

    // OutOfMemory when the bytes would pass the limit or the buffer cannot grow; nothing is
    // appended then.
    Status append(std::string_view bytes) noexcept;
    Status append(uint8_t byte) noexcept {
        const char c = static_cast<char>(byte);
        return append(std::string_view(&c, 1));
    }
    // The length becomes n (n <= length), as after an in-place decode.
    void truncate(size_t n) noexcept { length_ = n < length_ ? n : length_; }
    // Frees the buffer.
    void release() noexcept;

    std::string_view view() const noexcept { return {data_, length_}; }
    char* data() noexcept { return data_; }
    size_t size() const noexcept { return length_; }
    bool empty() const noexcept { return length_ == 0; }
    uint64_t limit() const noexcept { return limit_; }

private:
    Allocator* allocator_ = nullptr;
    char* data_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
    uint64_t limit_ = 0;
};

}  // namespace zaririrovi
