// A growable array of trivially copyable values in memory from a core Allocator. The search keeps
// its texts, cell maps and match lists in these so that every allocation can fail as a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

template <typename T>
class SearchArray final {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    explicit SearchArray(Allocator& allocator) noexcept : allocator_(&allocator) {}
    ~SearchArray() { release(); }

    SearchArray(SearchArray&& other) noexcept
        : allocator_(other.allocator_), data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0)) {}
    SearchArray& operator=(SearchArray&& other) noexcept {
        if (this != &other) {
            release();
            allocator_ = other.allocator_;
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    SearchArray(const SearchArray&) = delete;
    SearchArray& operator=(const SearchArray&) = delete;

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    size_t size() const noexcept { return size_; }
    size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    T& operator[](size_t i) noexcept { return data_[i]; }
    const T& operator[](size_t i) const noexcept { return data_[i]; }
    T& back() noexcept { return data_[size_ - 1]; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size_; }

    // Room for at least count values; OutOfMemory (nothing changed) on failure or overflow.
    Status reserve(size_t count) noexcept {
        if (count <= capacity_) return Status::success();
        T* grown = allocator_->allocateArray<T>(count);
        if (grown == nullptr) return CoreError::outOfMemory;
        if (size_ != 0) std::memcpy(static_cast<void*>(grown), data_, size_ * sizeof(T));
        allocator_->deallocateArray(data_, capacity_);
        data_ = grown;
        capacity_ = count;
        return Status::success();
    }
    // Room for count more values, at least doubling.
    Status reserveMore(size_t count) noexcept {
        if (count > SIZE_MAX / sizeof(T) - size_) return CoreError::outOfMemory;
        const size_t needed = size_ + count;
        if (needed <= capacity_) return Status::success();
        size_t grown = capacity_ < 8 ? 8 : capacity_;
        while (grown < needed) grown = grown > SIZE_MAX / 2 ? needed : grown * 2;
        return reserve(grown);
    }
    Status push(const T& value) noexcept {
        if (Status s = reserveMore(1); !s) return s;
        data_[size_++] = value;
        return Status::success();
    }
    Status append(const T* values, size_t count) noexcept {
        if (count == 0) return Status::success();
        if (Status s = reserveMore(count); !s) return s;
        std::memcpy(static_cast<void*>(data_ + size_), values, count * sizeof(T));
        size_ += count;
        return Status::success();
    }
    // Within capacity (callers reserved first).
    void pushReserved(const T& value) noexcept { data_[size_++] = value; }
    // Takes in count values the caller wrote past the end, within capacity.
    void extendReserved(size_t count) noexcept { size_ += count; }
    void truncate(size_t count) noexcept {
        if (count < size_) size_ = count;
    }
    // Removes the first count values, moving the rest to the front.
    void dropFront(size_t count) noexcept {
        if (count >= size_) {
            size_ = 0;
            return;
        }
        std::memmove(static_cast<void*>(data_), data_ + count, (size_ - count) * sizeof(T));
        size_ -= count;
    }
    void clear() noexcept { size_ = 0; }
    void release() noexcept {
        allocator_->deallocateArray(data_, capacity_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

  private:
    Allocator* allocator_;
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace zaririrovi
