/*
 * Keeps an owned, zero-terminated copy of a text, reusing its buffer until a longer text needs a
 * new one.
 */
#include "TerminalText.h"

#include <cstring>
#include <limits>

namespace zaririrovi {

Status TerminalText::assign(std::string_view text) noexcept {
    if (text.size() == std::numeric_limits<size_t>::max()) {
        return CoreError::OutOfMemory;
    }
    const size_t needed = text.size() + 1;
    if (needed > capacity_) {
        // Allocated before the old buffer is released, so a failure leaves the previous text
        // intact.
        char* grown = allocator_->allocateArray<char>(needed);
        if (grown == nullptr) {
            return CoreError::OutOfMemory;
        }
        release();
        data_ = grown;
        capacity_ = needed;
    }
    if (!text.empty()) {
        std::memmove(data_, text.data(), text.size());
    }
    data_[text.size()] = '\0';
    // The length counts the terminator: an empty text has length 1, a released one 0.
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
