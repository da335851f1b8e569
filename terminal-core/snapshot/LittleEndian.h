#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zaririrovi::le {

// Unaligned little-endian loads and stores (the core runs on little-endian processors only).
template <typename T>
inline T load(const std::byte* p) noexcept {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline std::byte* store(std::byte* p, T v) noexcept {
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
}

}  // namespace zaririrovi::le
