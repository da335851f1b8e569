/*
 * Collects bytes in a heap buffer that grows on demand up to a limit. reset() has to bind an
 * allocator before append() accepts anything but an empty run; release() keeps that binding, so
 * appending can go on afterwards.
 */
#include "apc/ApcPayload.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace zaririrovi {

ApcPayload& ApcPayload::operator=(ApcPayload&& other) noexcept {
    if (this != &other) {
        release();
        allocator_ = other.allocator_;
        data_ = std::exchange(other.data_, nullptr);
        length_ = std::exchange(other.length_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        limit_ = other.limit_;
    }
    return *this;
}

void ApcPayload::reset(Allocator& allocator, uint64_t limit) noexcept {
    // Must precede the new binding, because the old block goes back to the allocator it came from.
    release();
    allocator_ = &allocator;
    limit_ = limit;
}

Status ApcPayload::append(std::string_view bytes) noexcept {
    if (bytes.empty()) {
        return Status::success();
    }
    // The subtraction cannot wrap while length_ <= limit_ holds.
    if (allocator_ == nullptr || bytes.size() > limit_ - length_) {
        return CoreError::outOfMemory;
    }
    const size_t needed = length_ + bytes.size();
    if (needed > capacity_) {
        constexpr size_t maxSize = std::numeric_limits<size_t>::max();
        // 100 needed bytes ask for 278; a limit of 200 cuts that to 200, still enough since needed
        // has passed the limit check.
        size_t grown = needed > maxSize - needed / 2 - 128 ? maxSize : needed + needed / 2 + 128;
        grown = static_cast<size_t>(std::min<uint64_t>(grown, limit_));
        char* bigger = allocator_->allocateArray<char>(grown);
        if (bigger == nullptr) {
            return CoreError::outOfMemory;
        }
        if (length_ != 0) {
            std::memcpy(bigger, data_, length_);
        }
        // The old block is freed before the new bytes are copied, so they must not be a view of
        // this payload.
        allocator_->deallocateArray(data_, capacity_);
        data_ = bigger;
        capacity_ = grown;
    }
    std::memcpy(data_ + length_, bytes.data(), bytes.size());
    length_ = needed;
    return Status::success();
}

void ApcPayload::release() noexcept {
    if (allocator_ != nullptr) {
        allocator_->deallocateArray(data_, capacity_);
    }
    data_ = nullptr;
    length_ = 0;
    capacity_ = 0;
}

}  // namespace zaririrovi
