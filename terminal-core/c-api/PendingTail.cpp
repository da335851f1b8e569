/*
 * Keeps a bounded copy of the unfinished sequence at the end of a byte stream. Each write is
 * reported through record, which clears the buffer when nothing is open, restarts it at a new
 * sequence or extends it. When the maximum is passed or memory runs out, the buffer is emptied and
 * marked overflowed, and further bytes are dropped until a restart or an idle write, so a sequence
 * is held whole or not at all.
 */
#include "PendingTail.h"

#include <algorithm>
#include <cstring>

namespace zaririrovi {

namespace {

constexpr uint64_t firstBufferCap = 4096;

// Half as much again plus 128: 4096 gives 6272.
uint64_t grownCapacity(uint64_t length) { return length + length / 2 + 128; }

}  // namespace

void PendingTail::enable(uint64_t maximum, bool midSequence) noexcept {
    if (enabled_) {
        maximum_ = maximum;
        if (length_ > maximum_) {
            length_ = 0;
            overflowed_ = true;
        }
        return;
    }
    enabled_ = true;
    maximum_ = maximum;
    length_ = 0;
    // Starting inside a sequence counts as overflow, since its first bytes are gone and the rest
    // alone is no use.
    overflowed_ = midSequence;
    const uint64_t capacity = grownCapacity(std::min(maximum, firstBufferCap));
    buffer_ = static_cast<uint8_t*>(allocator_.allocate(capacity, 1));
    capacity_ = buffer_ == nullptr ? 0 : capacity;
}

void PendingTail::disable() noexcept {
    if (buffer_ != nullptr) allocator_.deallocate(buffer_, capacity_, 1);
    buffer_ = nullptr;
    length_ = capacity_ = maximum_ = 0;
    enabled_ = overflowed_ = false;
}

bool PendingTail::reserve(uint64_t length) noexcept {
    if (length <= capacity_) return true;
    const uint64_t capacity = std::min(grownCapacity(length), grownCapacity(maximum_));
    auto* grown = static_cast<uint8_t*>(allocator_.allocate(capacity, 1));
    if (grown == nullptr) return false;
    if (length_ != 0) std::memcpy(grown, buffer_, length_);
    if (buffer_ != nullptr) allocator_.deallocate(buffer_, capacity_, 1);
    buffer_ = grown;
    capacity_ = capacity;
    return true;
}

void PendingTail::append(std::span<const uint8_t> bytes) noexcept {
    if (overflowed_) return;
    const uint64_t needed = length_ + bytes.size();
    if (needed > maximum_ || !reserve(needed)) {
        length_ = 0;
        overflowed_ = true;
        return;
    }
    if (!bytes.empty()) std::memcpy(buffer_ + length_, bytes.data(), bytes.size());
    length_ = needed;
}

void PendingTail::record(std::span<const uint8_t> input, bool idle, bool parserInGround) noexcept {
    if (!enabled_) return;
    if (idle) {
        length_ = 0;
        overflowed_ = false;
        return;
    }
    size_t start = input.size();
    while (start > 0) {
        const uint8_t byte = input[start - 1];
        if (byte == 0x1B || (parserInGround && byte >= 0xC0)) break;
        --start;
    }
    if (start > 0) {
        // A new sequence began in this input: what came before it is complete.
        length_ = 0;
        overflowed_ = false;
        // start is one past the byte found: for the three bytes a, ESC, [ it stops at 2, and index
        // 1, the ESC, is the first byte kept.
        append(input.subspan(start - 1));
    } else {
        append(input);
    }
}

}  // namespace zaririrovi
