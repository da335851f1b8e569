// The bytes of the control sequence (or UTF-8 sequence) still open at the end of the latest
// output, kept so that a snapshot can carry them to a restored terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "Allocator.h"

namespace zaririrovi {

class PendingTail final {
  public:
    explicit PendingTail(Allocator& allocator) noexcept : allocator_(allocator) {}
    ~PendingTail() { disable(); }

    PendingTail(const PendingTail&) = delete;
    PendingTail& operator=(const PendingTail&) = delete;

    bool enabled() const noexcept { return enabled_; }
    bool overflowed() const noexcept { return overflowed_; }
    uint64_t maximum() const noexcept { return enabled_ ? maximum_ : 0; }
    std::span<const uint8_t> bytes() const noexcept { return {buffer_, length_}; }

    // Switches recording on (or changes the maximum when it is on). midSequence: the stream is
    // inside a sequence whose start was not recorded. A failed first buffer leaves capacity 0.
    void enable(uint64_t maximum, bool midSequence) noexcept;
    void disable() noexcept;

    // After a write: idle when the parser is in ground with no UTF-8 sequence pending. Otherwise
    // keeps the bytes from the last ESC of input (or, with the parser in ground, from the last
    // UTF-8 lead byte), or appends input whole when it holds neither.
    void record(std::span<const uint8_t> input, bool idle, bool parserInGround) noexcept;

  private:
    bool reserve(uint64_t length) noexcept;
    void append(std::span<const uint8_t> bytes) noexcept;

    Allocator& allocator_;
    uint8_t* buffer_ = nullptr;
    uint64_t length_ = 0;
    uint64_t capacity_ = 0;
    uint64_t maximum_ = 0;
    bool enabled_ = false;
    bool overflowed_ = false;
};

}  // namespace zaririrovi
