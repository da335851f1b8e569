#include "kitty/ImageBytes.h"

#include <algorithm>
#include <cstring>

#include "base/CoreLog.h"
#include "kitty/KittyLimits.h"

namespace zaririrovi::ImageBytes {

Status reserve(LoadingImage& loading, Allocator& allocator, uint64_t capacity) noexcept {
    if (capacity <= loading.bufferCapacity) {
        return Status::success();
    }
    if (loading.buffer != nullptr &&
        allocator.resizeInPlace(loading.buffer, loading.bufferCapacity, alignof(std::byte), capacity)) {
        loading.bufferCapacity = capacity;
        return Status::success();
    }
    auto* grown = allocator.allocateArray<std::byte>(capacity);
    if (grown == nullptr) {
        return CoreError::outOfMemory;
    }
    if (loading.bufferLength != 0) {
        std::memcpy(grown, loading.buffer, loading.bufferLength);
    }
    allocator.deallocateArray(loading.buffer, loading.bufferCapacity);
    loading.buffer = grown;
    loading.bufferCapacity = capacity;
    return Status::success();
}

Status append(LoadingImage& loading, Allocator& allocator, std::string_view bytes) noexcept {
    if (bytes.empty()) {
        return Status::success();
    }
    if (bytes.size() > KittyLimits::maxImageBytes - std::min(loading.bufferLength, KittyLimits::maxImageBytes)) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "image data too large max_size=",
                   KittyLimits::maxImageBytes);
        return CoreError::invalidData;
    }
    const uint64_t needed = loading.bufferLength + bytes.size();
    if (needed > loading.bufferCapacity) {
        const uint64_t grown = std::min(needed + needed / 2 + 128, KittyLimits::maxImageBytes);
        if (Status status = reserve(loading, allocator, grown); !status) {
            return status;
        }
    }
    std::memcpy(loading.buffer + loading.bufferLength, bytes.data(), bytes.size());
    loading.bufferLength = needed;
    return Status::success();
}

Result<std::byte*> takeExact(LoadingImage& loading, Allocator& allocator) noexcept {
    const uint64_t length = loading.bufferLength;
    if (loading.bufferCapacity != length) {
        if (loading.buffer != nullptr &&
            allocator.resizeInPlace(loading.buffer, loading.bufferCapacity, alignof(std::byte), length)) {
            loading.bufferCapacity = length;
        } else {
            auto* exact = allocator.allocateArray<std::byte>(length);
            if (exact == nullptr && length != 0) {
                return CoreError::outOfMemory;
            }
            if (length != 0) std::memcpy(exact, loading.buffer, length);
            allocator.deallocateArray(loading.buffer, loading.bufferCapacity);
            loading.buffer = exact;
            loading.bufferCapacity = length;
        }
    }
    std::byte* data = loading.buffer;
    loading.buffer = nullptr;
    loading.bufferLength = 0;
    loading.bufferCapacity = 0;
    return data;
}

void replace(LoadingImage& loading, Allocator& allocator, std::byte* data, uint64_t length,
             uint64_t capacity) noexcept {
    release(loading, allocator);
    loading.buffer = data;
    loading.bufferLength = length;
    loading.bufferCapacity = capacity;
}

void release(LoadingImage& loading, Allocator& allocator) noexcept {
    allocator.deallocateArray(loading.buffer, loading.bufferCapacity);
    loading.buffer = nullptr;
    loading.bufferLength = 0;
    loading.bufferCapacity = 0;
}

}  // namespace zaririrovi::ImageBytes
