// The byte sinks of the formatter.
#include "format/FormatSink.h"

#include <cstring>

namespace zaririrovi {

// Copies a formatter's bytes into a fixed buffer, a growing buffer or a host callback. FixedSink
// and GrowingSink store each write at once and compare its length with the free space by
// subtraction, since a sum could overflow. CallbackSink gathers small writes in its staging array
// and sends them through deliver(), so finish() has to follow the last write or the staged tail
// never reaches the host.
bool FixedSink::write(const uint8_t* bytes, size_t length) noexcept {
    if (length > capacity_ - length_) return false;
    if (length != 0) std::memcpy(buffer_ + length_, bytes, length);
    length_ += length;
    return true;
}

GrowingSink::~GrowingSink() { allocator_.deallocateArray(data_, capacity_); }

bool GrowingSink::write(const uint8_t* bytes, size_t length) noexcept {
    if (length > capacity_ - length_) {
        // Keeping the total within half the size_t range lets the doubling below reach it without
        // wrapping. From an empty sink, a 1000-byte write goes 256, 512, 1024.
        if (length > std::numeric_limits<size_t>::max() / 2 - length_) return false;
        size_t grown = capacity_ < 256 ? 256 : capacity_ * 2;
        while (grown < length_ + length) grown *= 2;
        uint8_t* bigger = allocator_.allocateArray<uint8_t>(grown);
        if (bigger == nullptr) return false;
        if (length_ != 0) std::memcpy(bigger, data_, length_);
        allocator_.deallocateArray(data_, capacity_);
        data_ = bigger;
        capacity_ = grown;
    }
    std::memcpy(data_ + length_, bytes, length);
    length_ += length;
    return true;
}

bool GrowingSink::release(uint8_t*& out, size_t& length) noexcept {
    out = nullptr;
    length = 0;
    if (length_ == 0) return true;
    // Trimming in place avoids a copy; only when the allocator declines are the bytes moved to an
    // exact block. If that allocation fails, data_ is still owned here and the destructor frees
    // it.
    if (length_ != capacity_ && !allocator_.resizeInPlace(data_, capacity_, 1, length_)) {
        uint8_t* exact = allocator_.allocateArray<uint8_t>(length_);
        if (exact == nullptr) return false;
        std::memcpy(exact, data_, length_);
        allocator_.deallocateArray(data_, capacity_);
        data_ = exact;
    }
    out = data_;
    length = length_;
    data_ = nullptr;
    length_ = capacity_ = 0;
    return true;
}

bool CallbackSink::deliver(const uint8_t* bytes, size_t length) noexcept {
    if (length > std::numeric_limits<uint64_t>::max() - delivered_) {
        failure_ = Failure::countOverflow;
        return false;
    }
    if (!fn_(userData_, bytes, length)) {
        failure_ = Failure::refused;
        return false;
    }
    delivered_ += length;
    return true;
}

bool CallbackSink::write(const uint8_t* bytes, size_t length) noexcept {
    if (failure_ != Failure::none) return false;
    if (length <= stagingBytes - staged_) {
        std::memcpy(staging_ + staged_, bytes, length);
        staged_ += length;
        return true;
    }
    if (staged_ != 0) {
        if (!deliver(staging_, staged_)) return false;
        staged_ = 0;
    }
    // The staging array is empty by now, so a block larger than it can go straight to the host
    // without overtaking earlier bytes.
    if (length > stagingBytes) return deliver(bytes, length);
    std::memcpy(staging_, bytes, length);
    staged_ = length;
    return true;
}

bool CallbackSink::finish() noexcept {
    if (failure_ != Failure::none) return false;
    if (staged_ == 0) return true;
    const bool ok = deliver(staging_, staged_);
    staged_ = 0;
    return ok;
}

}  // namespace zaririrovi
