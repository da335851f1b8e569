/*
 * Grows, fills and frees the single block behind a payload. Callers reserve, write at tail and
 * then commit; reserve may move the block, so a tail pointer taken before it must not be used
 * afterwards.
 */
#include "snapshot/PayloadBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zaririrovi {

Status PayloadBuffer::reserve(size_t n) noexcept {
    if (capacity_ - length_ >= n) {
        return Status::success();
    }
    // Written as a subtraction so that the check itself cannot wrap, and so length_ + n below
    // cannot either.
    if (n > std::numeric_limits<size_t>::max() / 2 - length_) {
        return CoreError::outOfMemory;
    }
    const size_t needed = length_ + n;
    // An empty buffer asked for 10 bytes gets 4096, a full one of 4096 asked for 1 gets 8192, and
    // asked for 10000 it gets 14096.
    const size_t capacity = std::max({needed, capacity_ * 2, minimumCapacity});
    auto* grown = static_cast<std::byte*>(allocator_->allocate(capacity, 16));
    if (grown == nullptr) {
        return CoreError::outOfMemory;
    }
    if (length_ != 0) {
        std::memcpy(grown, bytes_, length_);
    }
    if (bytes_ != nullptr) {
        allocator_->deallocate(bytes_, capacity_, 16);
    }
    bytes_ = grown;
    capacity_ = capacity;
    return Status::success();
}

Status PayloadBuffer::append(std::span<const std::byte> bytes) noexcept {
    if (Status room = reserve(bytes.size()); !room) {
        return room;
    }
    if (!bytes.empty()) {
        std::memcpy(tail(), bytes.data(), bytes.size());
    }
    commit(bytes.size());
    return Status::success();
}

void PayloadBuffer::release() noexcept {
    if (bytes_ != nullptr) {
        allocator_->deallocate(bytes_, capacity_, 16);
    }
    bytes_ = nullptr;
    capacity_ = length_ = 0;
}

}  // namespace zaririrovi
