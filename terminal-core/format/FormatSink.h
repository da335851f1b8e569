// Where formatted bytes go. A formatter writes through a FormatSink and stops at the first write
// the sink refuses; the sinks here cover the three ways a host takes the output (its own buffer,
// a buffer allocated for it, a callback) and the counting pass that sizes a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "base/Allocator.h"

namespace zaririrovi {

class FormatSink {
  public:
    virtual ~FormatSink() = default;
    // Takes all bytes or none; false stops the formatter.
    virtual bool write(const uint8_t* bytes, size_t length) noexcept = 0;
};

// Counts the bytes and keeps none; never fails.
class CountingSink final : public FormatSink {
  public:
    bool write(const uint8_t*, size_t length) noexcept override {
        count_ += length;
        return true;
    }
    uint64_t count() const noexcept { return count_; }

  private:
    uint64_t count_ = 0;
};

// Writes into a caller's buffer; fails as soon as a write does not fit (the buffer then holds a
// prefix of the output).
class FixedSink final : public FormatSink {
  public:
    FixedSink(uint8_t* buffer, size_t capacity) noexcept
        : buffer_(buffer), capacity_(buffer == nullptr ? 0 : capacity) {}
    bool write(const uint8_t* bytes, size_t length) noexcept override;
    size_t length() const noexcept { return length_; }

  private:
    uint8_t* buffer_;
    size_t capacity_;
    size_t length_ = 0;
};

// One buffer from an allocator, grown by doubling; release() trims it to the exact length and
// hands it over. Fails only when memory runs out.
class GrowingSink final : public FormatSink {
  public:
    explicit GrowingSink(Allocator& allocator) noexcept : allocator_(allocator) {}
    ~GrowingSink() override;
    GrowingSink(const GrowingSink&) = delete;
    GrowingSink& operator=(const GrowingSink&) = delete;

    bool write(const uint8_t* bytes, size_t length) noexcept override;
    // The bytes in a block of exactly length() bytes (null for no output), now the caller's;
    // false when the exact block could not be allocated (the buffer is then freed).
    bool release(uint8_t*& out, size_t& length) noexcept;

  private:
    Allocator& allocator_;
    uint8_t* data_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
};

// The host's write function behind a 4096-byte staging buffer. A refusal (or a byte count past
// the 64-bit range) marks the sink failed and every later write fails without a call.
class CallbackSink final : public FormatSink {
  public:
    using WriteFn = bool (*)(void* userData, const uint8_t* bytes, size_t length);
    static constexpr size_t stagingBytes = 4096;
    enum class Failure : uint8_t { none, refused, countOverflow };

    CallbackSink(WriteFn fn, void* userData) noexcept : fn_(fn), userData_(userData) {}
    bool write(const uint8_t* bytes, size_t length) noexcept override;
    // Hands the staged rest to the host.
    bool finish() noexcept;
    Failure failure() const noexcept { return failure_; }

  private:
    bool deliver(const uint8_t* bytes, size_t length) noexcept;

    WriteFn fn_;
    void* userData_;
    uint64_t delivered_ = 0;
    size_t staged_ = 0;
    Failure failure_ = Failure::none;
    uint8_t staging_[stagingBytes];
};

}  // namespace zaririrovi
