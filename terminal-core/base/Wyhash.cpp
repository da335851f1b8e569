/*
 * Computes a 64-bit hash over input that may arrive in pieces. The constructor derives three equal
 * lanes from the seed, update feeds 48-byte blocks to round, and final folds the lanes together
 * with the bytes still buffered. The buffer holds back the last block even when it is full,
 * because final treats the tail differently. final changes no state, so more input may follow it.
 */
#include "base/Wyhash.h"

#include <algorithm>
#include <cstring>

namespace zaririrovi {

namespace {

constexpr uint64_t secret[4] = {0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull,
                                0x8EBC6AF09C88C6E3ull, 0x589965CC75374CC3ull};

// Replaces a with the low half and b with the high half of the 128-bit product.
void multiply(uint64_t& a, uint64_t& b) {
    Uint128 product = static_cast<Uint128>(a) * b;
    a = static_cast<uint64_t>(product);
    b = static_cast<uint64_t>(product >> 64);
}

uint64_t mix(uint64_t a, uint64_t b) {
    multiply(a, b);
    return a ^ b;
}

// Assembles the bytes as little-endian whatever the host's byte order, and p needs no alignment.
uint64_t read8(const std::byte* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | static_cast<uint64_t>(p[i]);
    }
    return v;
}

uint64_t read4(const std::byte* p) {
    uint64_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<uint64_t>(p[i]);
    }
    return v;
}

uint64_t finish(uint64_t seed, uint64_t a, uint64_t b, uint64_t length) {
    a ^= secret[1];
    b ^= seed;
    multiply(a, b);
    return mix(a ^ secret[0] ^ length, b ^ secret[1]);
}

// The last step for 1-16 bytes in total.
uint64_t finishSmall(uint64_t seed, const std::byte* p, size_t length) {
    uint64_t a = 0;
    uint64_t b = 0;
    if (length >= 4) {
        // Gives 0 for lengths 4-7, 4 for 8-15 and 8 for 16. The four reads overlap where needed so
        // that every byte counts: at 16 they start at 0, 8, 12 and 4.
        size_t quarter = (length >> 3) << 2;
        a = (read4(p) << 32) | read4(p + quarter);
        b = (read4(p + length - 4) << 32) | read4(p + length - 4 - quarter);
    } else if (length > 0) {
        // Length 1 uses the same byte three times; length 2 uses p[0], p[1], p[1].
        a = (static_cast<uint64_t>(p[0]) << 16) | (static_cast<uint64_t>(p[length >> 1]) << 8) |
            static_cast<uint64_t>(p[length - 1]);
    }
    return finish(seed, a, b, length);
}

}  // namespace

Wyhash::Wyhash(uint64_t seed) noexcept {
    uint64_t s = seed ^ mix(seed ^ secret[0], secret[1]);
    state_[0] = state_[1] = state_[2] = s;
}

void Wyhash::round(const std::byte* block) noexcept {
    state_[0] = mix(read8(block) ^ secret[1], read8(block + 8) ^ state_[0]);
    state_[1] = mix(read8(block + 16) ^ secret[2], read8(block + 24) ^ state_[1]);
    state_[2] = mix(read8(block + 32) ^ secret[3], read8(block + 40) ^ state_[2]);
    // final needs these bytes when fewer than 16 follow this block.
    std::memcpy(lastBlockTail_, block + 32, 16);
}

void Wyhash::update(std::span<const std::byte> bytes) noexcept {
    totalLength_ += bytes.size();
    // A full block is processed only once more input follows it: the last block is kept for
    // the final step.
    while (!bytes.empty()) {
        if (bufferLength_ == sizeof buffer_) {
            round(buffer_);
            bufferLength_ = 0;
        }
        if (bufferLength_ == 0) {
            // Strictly greater, so a 96-byte input runs one round here and leaves 48 bytes in the
            // buffer.
            while (bytes.size() > sizeof buffer_) {
                round(bytes.data());
                bytes = bytes.subspan(sizeof buffer_);
            }
        }
        size_t n = std::min(bytes.size(), sizeof buffer_ - bufferLength_);
        std::memcpy(buffer_ + bufferLength_, bytes.data(), n);
        bufferLength_ += n;
        bytes = bytes.subspan(n);
    }
}

uint64_t Wyhash::final() const noexcept {
    // With so little input no round has run, and the buffer holds all of it.
    if (totalLength_ <= 16) {
        return finishSmall(state_[0], buffer_, bufferLength_);
    }
    uint64_t seed = state_[0];
    if (totalLength_ > 48) {
        seed ^= state_[1] ^ state_[2];
    }
    const std::byte* p = buffer_;
    size_t i = bufferLength_;
    // Stops with 1-16 bytes left, which the last read covers: 48 buffered bytes take two mixes.
    while (i > 16) {
        seed = mix(read8(p) ^ secret[1], read8(p + 8) ^ seed);
        p += 16;
        i -= 16;
    }
    // The last 16 bytes of the input; fewer than 16 left in the buffer means the rest lies at
    // the end of the block processed last.
    std::byte last[16];
    if (bufferLength_ >= 16) {
        // May reach back over bytes already mixed: with 20 buffered, p is at 16 and i is 4, so
        // bytes 4-19 are read.
        std::memcpy(last, p + i - 16, 16);
    } else {
        // For 50 bytes in total the buffer holds 2, so input bytes 34-47 come from the saved tail
        // and 48-49 from the buffer.
        std::memcpy(last, lastBlockTail_ + bufferLength_, 16 - bufferLength_);
        std::memcpy(last + 16 - bufferLength_, buffer_, bufferLength_);
    }
    return finish(seed, read8(last), read8(last + 8), totalLength_);
}

uint64_t Wyhash::hash(uint64_t seed, std::span<const std::byte> bytes) noexcept {
    Wyhash hasher(seed);
    hasher.update(bytes);
    return hasher.final();
}

}  // namespace zaririrovi
