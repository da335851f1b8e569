#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/CoreError.h"
#include "snapshot/RecordWriter.h"

namespace zaririrovi {

// The sink in front of a host's write callback: bytes collect in a 4,096-byte buffer and reach
// the callback in stream order, in chunks of at most 4,096 bytes, except that a single write
// larger than the buffer goes to the callback whole after what was buffered. The callback never
// sees an empty chunk. Once a delivery failed (the callback returned false, there is no
// callback, or the byte total would wrap) every write fails with WriteFailed.
class CallbackSink final : public SnapshotSink {
public:
    static constexpr size_t bufferSize = 4096;
    using Callback = bool (*)(void* userdata, const uint8_t* bytes, size_t length);

    CallbackSink(Callback callback, void* userdata) noexcept
        : callback_(callback), userdata_(userdata) {}

    Status write(std::span<const std::byte> bytes) noexcept override;
    // Delivers what is buffered.
    Status flush() noexcept;

    bool callbackFailed() const noexcept { return callbackFailed_; }
    // No callback to call, or the total passed 2^64 - 1.
    bool overflowed() const noexcept { return overflow_; }
    uint64_t delivered() const noexcept { return total_; }

private:
    Status deliver(const std::byte* bytes, size_t length) noexcept;

    Callback callback_;
    void* userdata_;
    std::array<std::byte, bufferSize> buffer_{};
    size_t fill_ = 0;
    uint64_t total_ = 0;
    bool callbackFailed_ = false;
    bool overflow_ = false;
};

}  // namespace zaririrovi
