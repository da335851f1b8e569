/*
 * Gathers small writes in a buffer and passes them to a callback through deliver, the one place
 * that calls it. A write that does not fit flushes first, which keeps the stream in order. The two
 * failure flags are never reset, so one failure ends the stream. The last bytes need a closing
 * flush.
 */
#include "snapshot/CallbackSink.h"

#include <cstring>

namespace zaririrovi {

Status CallbackSink::deliver(const std::byte* bytes, size_t length) noexcept {
    if (callbackFailed_ || overflow_) return CoreError::writeFailed;
    if (callback_ == nullptr) {
        overflow_ = true;
        return CoreError::writeFailed;
    }
    if (!callback_(userdata_, reinterpret_cast<const uint8_t*>(bytes), length)) {
        callbackFailed_ = true;
        return CoreError::writeFailed;
    }
    // Unsigned wrap shows as a smaller sum. The callback has already received this chunk by then.
    if (total_ + length < total_) {
        overflow_ = true;
        return CoreError::writeFailed;
    }
    total_ += length;
    return Status::success();
}

Status CallbackSink::flush() noexcept {
    if (fill_ == 0) return (callbackFailed_ || overflow_) ? CoreError::writeFailed : Status::success();
    const size_t length = fill_;
    // Emptied before delivery, so a failed chunk is not offered again.
    fill_ = 0;
    return deliver(buffer_.data(), length);
}

Status CallbackSink::write(std::span<const std::byte> bytes) noexcept {
    if (callbackFailed_ || overflow_) return CoreError::writeFailed;
    if (bytes.empty()) return Status::success();
    if (bytes.size() <= bufferSize - fill_) {
        std::memcpy(buffer_.data() + fill_, bytes.data(), bytes.size());
        fill_ += bytes.size();
        return Status::success();
    }
    if (Status flushed = flush(); !flushed) return flushed;
    if (bytes.size() > bufferSize) return deliver(bytes.data(), bytes.size());
    std::memcpy(buffer_.data(), bytes.data(), bytes.size());
    fill_ = bytes.size();
    return Status::success();
}

}  // namespace zaririrovi
