#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/Allocator.h"

namespace zaririrovi {

// A growable array of plain values for the render state. It holds no allocator: the owner passes
// its own to every call that may allocate or free. Emptying keeps the capacity, so a buffer that
// reached its working size never allocates again.
template <typename T>
class RenderBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    uint32_t size() const noexcept { return size_; }
    uint32_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    T& operator[](size_t i) noexcept { return data_[i]; }
    const T& operator[](size_t i) const noexcept { return data_[i]; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size_; }

    void clear() noexcept { size_ = 0; }

    // Makes room for at least `needed` values; when it must grow it takes `grown` (at least
    // needed). The values kept are moved over. False when memory runs out (nothing changes).
    bool reserve(Allocator& allocator, size_t needed, size_t grown) noexcept {
        if (needed <= capacity_) {
            return true;
        }
        if (grown < needed) {
            grown = needed;
        }
        if (grown > UINT32_MAX) {
            return false;
        }
        T* fresh = allocator.allocateArray<T>(grown);
        if (fresh == nullptr) {
            return false;
        }
        if (size_ != 0) {
            std::memcpy(static_cast<void*>(fresh), data_, size_t{size_} * sizeof(T));
        }
        allocator.deallocateArray(data_, capacity_);
        data_ = fresh;
        capacity_ = static_cast<uint32_t>(grown);
        return true;
    }

    // Appends one value, growing by half plus eight when full.
    bool push(Allocator& allocator, const T& value) noexcept {
        if (size_ == capacity_ &&
            !reserve(allocator, size_t{size_} + 1, size_t{size_} + size_ / 2 + 8)) {
            return false;
        }
        data_[size_++] = value;
        return true;
    }

    // Sets the size; the capacity must already hold it.
    void resize(uint32_t size) noexcept { size_ = size; }

    void release(Allocator& allocator) noexcept {
        allocator.deallocateArray(data_, capacity_);
        data_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }

private:
    T* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

}  // namespace zaririrovi
