/*
 * Keeps bytes in one block that is replaced by a larger one on demand, so an append that grows the
 * list invalidates earlier views and data pointers.
 */
#include "base/ByteList.h"

#include <cstring>

namespace zaririrovi {

Status ByteList::append(std::string_view bytes) noexcept {
    if (bytes.empty()) return Status::success();
    if (bytes.size() > capacity_ - length_) {
        // Keeps the needed size within half of SIZE_MAX, so the doubling below cannot wrap around.
        if (bytes.size() > SIZE_MAX / 2 - length_) return CoreError::outOfMemory;
        size_t capacity = capacity_ == 0 ? minimumCapacity : capacity_;
        while (capacity < length_ + bytes.size()) capacity *= 2;
        char* grown = allocator_->allocateArray<char>(capacity);
        if (grown == nullptr) return CoreError::outOfMemory;
        // The old block is freed only after the new one exists and holds its bytes.
        if (length_ > 0) std::memcpy(grown, bytes_, length_);
        allocator_->deallocateArray(bytes_, capacity_);
        bytes_ = grown;
        capacity_ = capacity;
    }
    std::memcpy(bytes_ + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
    return Status::success();
}

void ByteList::release() noexcept {
    allocator_->deallocateArray(bytes_, capacity_);
    bytes_ = nullptr;
    capacity_ = 0;
    length_ = 0;
}

}  // namespace zaririrovi
