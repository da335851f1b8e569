#include "terminal/TerminalText.h"

#include <cstring>
#include <limits>

namespace zaririrovi {

namespace {

// Room for `needed` bytes and half as much again, so that a text growing a little at a time
// does not reallocate on every change; 0 when that does not fit a size_t.
size_t grownCapacity(size_t needed) noexcept {
    const size_t extra = needed / 2 + 128;
    if (needed > std::numeric_limits<size_t>::max() - extra) return 0;
    return needed + extra;
}

}  // namespace

Status TerminalText::assign(std::string_view text) noexcept {
    if (text.empty()) {
        clear();
        return Status::success();
    }
    if (text.size() == std::numeric_limits<size_t>::max()) {
        return CoreError::outOfMemory;
    }
    const size_t needed = text.size() + 1;
    if (needed > capacity_) {
        const size_t capacity = grownCapacity(needed);
        if (capacity == 0) return CoreError::outOfMemory;
        const bool resized =
            data_ != nullptr && allocator_->resizeInPlace(data_, capacity_, alignof(char), capacity);
        if (!resized) {
            char* grown = allocator_->allocateArray<char>(capacity);
            if (grown == nullptr) {
                return CoreError::outOfMemory;
            }
            // The old text is copied over as the storage moves; the new one replaces it below.
            if (length_ != 0) std::memcpy(grown, data_, length_);
            allocator_->deallocateArray(data_, capacity_);
            data_ = grown;
        }
        capacity_ = capacity;
    }
    std::memmove(data_, text.data(), text.size());
    data_[text.size()] = '\0';
    length_ = needed;
    return Status::success();
}

void TerminalText::release() noexcept {
    allocator_->deallocateArray(data_, capacity_);
    data_ = nullptr;
    length_ = 0;
    capacity_ = 0;
}

}  // namespace zaririrovi
