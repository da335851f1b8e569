/*
 * Assembles a reply in caller-supplied storage and optionally moves it to larger blocks from an
 * allocator. Each append, whether text, decimal or hexadecimal, goes through reserve, which either
 * guarantees room or records the first error in status_. Once that error is set, later appends
 * that carry bytes change nothing, so a caller can chain appends and check the status once at the
 * end.
 */
#include "base/ReplyBuffer.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace zaririrovi {
namespace {
constexpr char upperHexDigits[] = "0123456789ABCDEF";
}

ReplyBuilder::~ReplyBuilder() {
    if (ownsData_) growth_->deallocateArray(data_, capacity_);
}

bool ReplyBuilder::reserve(size_t extra) noexcept {
    if (!status_.ok()) return false;
    if (extra <= capacity_ - length_) return true;
    if (growth_ == nullptr) {
        status_ = CoreError::writeFailed;
        return false;
    }
    // Keeps length_ + extra within half the size_t range, so the doubling below cannot wrap to
    // zero and loop forever.
    if (extra > std::numeric_limits<size_t>::max() / 2 - length_) {
        status_ = CoreError::outOfMemory;
        return false;
    }
    // With length_ 50, capacity_ 64 and extra 100, 128 leaves 78 bytes, so the capacity becomes
    // 256.
    size_t capacity = capacity_ < 64 ? 64 : capacity_;
    while (capacity - length_ < extra) capacity *= 2;
    char* grown = growth_->allocateArray<char>(capacity);
    if (grown == nullptr) {
        status_ = CoreError::outOfMemory;
        return false;
    }
    if (length_ > 0) std::memcpy(grown, data_, length_);
    // The first storage belongs to the caller and is not freed; only blocks taken here are.
    if (ownsData_) growth_->deallocateArray(data_, capacity_);
    data_ = grown;
    capacity_ = capacity;
    ownsData_ = true;
    return true;
}

void ReplyBuilder::append(std::string_view bytes) noexcept {
    if (bytes.empty() || !reserve(bytes.size())) return;
    std::memcpy(data_ + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
}

void ReplyBuilder::appendDecimal(uint64_t value) noexcept {
    char digits[20];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    append(std::string_view(digits, static_cast<size_t>(end - digits)));
}

void ReplyBuilder::appendSignedDecimal(int64_t value) noexcept {
    // The longest value, the minimum int64_t, takes a sign and 19 digits.
    char digits[21];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    append(std::string_view(digits, static_cast<size_t>(end - digits)));
}

void ReplyBuilder::appendHexBytes(std::string_view bytes) noexcept {
    if (bytes.size() > std::numeric_limits<size_t>::max() / 2 || !reserve(bytes.size() * 2)) {
        // Sets the error only when the size check failed; a failed reserve has already recorded
        // its own code.
        if (status_.ok()) status_ = CoreError::outOfMemory;
        return;
    }
    char* out = data_ + length_;
    for (char c : bytes) {
        // A plain char may be signed, and a negative value would index outside the digit table.
        const auto b = static_cast<uint8_t>(c);
        *out++ = upperHexDigits[b >> 4];
        *out++ = upperHexDigits[b & 0xF];
    }
    length_ += bytes.size() * 2;
}

void ReplyBuilder::appendHexFixed(uint64_t value, unsigned digits) noexcept {
    char text[16];
    if (digits > sizeof text) digits = sizeof text;
    for (unsigned i = 0; i < digits; ++i) {
        // Fills from the right: 0x1AF gives "01AF" for 4 digits and "AF" for 2.
        text[digits - 1 - i] = upperHexDigits[(value >> (4 * i)) & 0xF];
    }
    append(std::string_view(text, digits));
}

}  // namespace zaririrovi
