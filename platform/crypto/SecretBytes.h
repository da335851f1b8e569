#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace OmbryCrypto {

// Overwrites memory in a way the compiler may not drop.
void cleanse(void* memory, std::size_t length) noexcept;

// An allocator that wipes every block before it is given back, so that bytes held in a container
// built on it (and in the blocks it outgrew) do not outlive the container.
template <typename T>
struct CleansingAllocator {
    using value_type = T;

    CleansingAllocator() = default;
    template <typename U>
    CleansingAllocator(const CleansingAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return std::allocator<T>{}.allocate(count); }
    void deallocate(T* pointer, std::size_t count) noexcept {
        cleanse(pointer, count * sizeof(T));
        std::allocator<T>{}.deallocate(pointer, count);
    }

    template <typename U>
    bool operator==(const CleansingAllocator<U>&) const noexcept {
        return true;
    }
};

// Bytes that are secret (keys, shared secrets, seeds): wiped when released.
using SecretBytes = std::vector<std::uint8_t, CleansingAllocator<std::uint8_t>>;

}  // namespace OmbryCrypto
