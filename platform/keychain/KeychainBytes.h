#pragma once

#include <string.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace OmbryKeychain {

// An allocator that clears every block before giving it back, so secret bytes do not linger in
// freed memory.
template <typename T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return std::allocator<T>{}.allocate(count); }
    void deallocate(T* block, std::size_t count) noexcept {
        ::explicit_bzero(block, count * sizeof(T));
        std::allocator<T>{}.deallocate(block, count);
    }

    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

// Secret bytes: item data as it travels between the keyring and its owner.
using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

}  // namespace OmbryKeychain
