#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zaririrovi {

__extension__ typedef unsigned __int128 Uint128;

// Wyhash, final version, as a streaming hash: any split of the input gives the value of hashing
// it whole. Used for the page's hyperlink set and offset hash maps.
class Wyhash final {
public:
    explicit Wyhash(uint64_t seed = 0) noexcept;

    void update(std::span<const std::byte> bytes) noexcept;
    void update(const void* data, size_t length) noexcept {
        update(std::span<const std::byte>(static_cast<const std::byte*>(data), length));
    }
    uint64_t final() const noexcept;

    static uint64_t hash(uint64_t seed, std::span<const std::byte> bytes) noexcept;

    // The hash of a u32 key's four little-endian bytes with seed 0, computed directly.
    static constexpr uint64_t hashU32(uint32_t key) noexcept {
        uint64_t a = (static_cast<uint64_t>(key) << 32) | key;
        uint64_t b = a;
        a ^= 0xE7037ED1A0B428DBull;
        b ^= 0x1FF5C2923A788D2Cull;
        Uint128 product = static_cast<Uint128>(a) * b;
        a = static_cast<uint64_t>(product) ^ 0xA0761D6478BD642Bull;
        b = static_cast<uint64_t>(product >> 64) ^ 0xE7037ED1A0B428DBull;
        product = static_cast<Uint128>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    }

private:
    void round(const std::byte* block) noexcept;

    uint64_t state_[3];
    std::byte buffer_[48];
    std::byte lastBlockTail_[16] = {};
    size_t bufferLength_ = 0;
    uint64_t totalLength_ = 0;
};

}  // namespace zaririrovi
