/*
 * Keeps the tail of a write that ended inside a sequence or character. record replaces the stored
 * bytes when the write holds the start of what is pending, appends when it does not, and empties
 * them when the stream is at rest. A record that did not fit stays unusable until a replacement
 * fits or the stream comes to rest. Writing the canonical form replays the bytes through a scanner
 * and leaves the stored record untouched.
 */
#include "stream/PendingSequence.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "parser/SequenceScanner.h"

namespace zaririrovi {
namespace {

// n + n / 2 + 128, saturating.
size_t grownCapacity(size_t n) noexcept {
    constexpr size_t top = std::numeric_limits<size_t>::max();
    const size_t half = n / 2;
    if (n > top - half - 128) return top;
    return n + half + 128;
}

}  // namespace

void PendingSequence::release() noexcept {
    if (data_ != nullptr) allocator_->deallocateArray(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
    length_ = 0;
}

void PendingSequence::setMaximum(uint64_t maximum, bool streamAtRest) noexcept {
    if (maximum == 0) {
        release();
        maximum_ = 0;
        overflow_ = false;
        enabled_ = false;
        return;
    }
    if (enabled_) {
        maximum_ = maximum;
        if (length_ > maximum_) fail();
        return;
    }
    maximum_ = maximum;
    enabled_ = true;
    length_ = 0;
    const size_t window = static_cast<size_t>(std::min<uint64_t>(maximum, initialWindow));
    // A maximum of 4096 or more gives 4096 + 2048 + 128 = 6272 bytes at once.
    const size_t initial = grownCapacity(window);
    data_ = allocator_->allocateArray<char>(initial);
    // A failed allocation is not an overflow: with capacity 0, reserve tries again when the first
    // bytes arrive.
    capacity_ = data_ != nullptr ? initial : 0;
    overflow_ = !streamAtRest;
}

bool PendingSequence::reserve(size_t needed) noexcept {
    if (needed <= capacity_) return true;
    const size_t capacity = grownCapacity(needed);
    char* grown = allocator_->allocateArray<char>(capacity);
    if (grown == nullptr) return false;
    if (length_ > 0) std::memcpy(grown, data_, length_);
    if (data_ != nullptr) allocator_->deallocateArray(data_, capacity_);
    data_ = grown;
    capacity_ = capacity;
    return true;
}

void PendingSequence::replace(std::string_view bytes) noexcept {
    if (bytes.size() > maximum_) return fail();
    // Emptied before reserve, so that growing does not copy bytes about to be overwritten.
    length_ = 0;
    if (!reserve(bytes.size())) return fail();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    length_ = bytes.size();
    overflow_ = false;
}

void PendingSequence::append(std::string_view bytes) noexcept {
    if (overflow_) return;
    // length_ stays within maximum_, because setMaximum and replace fail anything longer, so the
    // subtraction cannot wrap.
    if (bytes.size() > maximum_ - length_) return fail();
    if (!reserve(length_ + bytes.size())) return fail();
    if (!bytes.empty()) std::memcpy(data_ + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
}

void PendingSequence::record(std::string_view written, bool inSequence, bool inCharacter) noexcept {
    if (!enabled_) return;
    if (inSequence) {
        // Text before the last ESC is dropped: "ab" ESC "[3" is kept as ESC "[3", and a following
        // write of "1" is appended to it. A write without ESC is appended whole, and
        // writeCanonicalPending later cuts it at an 8-bit introducer if there is one.
        const void* esc = written.empty() ? nullptr : memrchr(written.data(), 0x1B, written.size());
        if (esc != nullptr) {
            const size_t from = static_cast<size_t>(static_cast<const char*>(esc) - written.data());
            replace(written.substr(from));
        } else {
            append(written);
        }
        return;
    }
    if (inCharacter) {
        const size_t n = written.size();
        for (size_t back = 1; back <= 3 && back <= n; ++back) {
            if (static_cast<uint8_t>(written[n - back]) >= 0xC0) {
                replace(written.substr(n - back));
                return;
            }
        }
        append(written);
        return;
    }
    // Coming to rest also ends an overflow; the buffer is kept for the next record.
    length_ = 0;
    overflow_ = false;
}

Status PendingSequence::writeCanonical(ReplyBuilder& out) const noexcept {
    if (!enabled_) return CoreError::continuationDisabled;
    if (overflow_) return CoreError::continuationUnavailable;
    return writeCanonicalPending(bytes(), out);
}

Status writeCanonicalPending(std::string_view pending, ReplyBuilder& out) noexcept {
    // The last 8-bit introducer that entered its state starts the canonical form.
    char letter = 0;
    size_t start = 0;
    {
        SequenceScanner scanner;
        for (size_t i = 0; i < pending.size(); ++i) {
            scanner.next(static_cast<uint8_t>(pending[i]));
            if (scanner.introducer() != 0) {
                letter = scanner.introducer();
                start = i + 1;
            }
        }
    }
    // A second scanner starts afresh and is fed the 7-bit introducer first, so the remaining bytes
    // are judged from the state that introducer leads to.
    SequenceScanner scanner;
    if (letter != 0) {
        const char introducer[2] = {'\x1b', letter};
        scanner.next(0x1B);
        scanner.next(static_cast<uint8_t>(letter));
        out.append(std::string_view(introducer, 2));
    }
    for (size_t i = start; i < pending.size(); ++i) {
        if (scanner.next(static_cast<uint8_t>(pending[i])) != SequenceScanner::Step::unchanged) {
            out.append(pending[i]);
        }
    }
    return out.status();
}

}  // namespace zaririrovi
