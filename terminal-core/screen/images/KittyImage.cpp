#include "screen/images/KittyImage.h"

namespace zaririrovi {

uint64_t KittyImage::byteSize() const noexcept {
    uint64_t size = length;
    if (frames != nullptr) {
        for (uint32_t i = 0; i < frames->count; ++i) {
            const uint64_t frame = frames->items[i].length;
            size = size > UINT64_MAX - frame ? UINT64_MAX : size + frame;
        }
    }
    return size;
}

std::byte* KittyImage::frameData(uint32_t n) const noexcept {
    if (n == 1) {
        return borrowed ? nullptr : data;
    }
    if (n < 2 || n - 2 >= frameCount()) {
        return nullptr;
    }
    const KittyImageFrame& frame = frames->items[n - 2];
    return frame.borrowed ? nullptr : frame.data;
}

void KittyImage::deinit(Allocator& allocator) noexcept {
    if (!borrowed && length != 0) {
        allocator.deallocateArray(data, length);
    }
    data = nullptr;
    length = 0;
    if (frames != nullptr) {
        for (uint32_t i = 0; i < frames->count; ++i) {
            KittyImageFrame& frame = frames->items[i];
            if (!frame.borrowed && frame.length != 0) {
                allocator.deallocateArray(frame.data, frame.length);
            }
        }
        allocator.deallocateArray(frames->items, frames->capacity);
        allocator.deallocateArray(frames, 1);
        frames = nullptr;
    }
}

void LoadingImage::deinit(Allocator& allocator) noexcept {
    image.deinit(allocator);
    allocator.deallocateArray(buffer, bufferCapacity);
    buffer = nullptr;
    bufferLength = 0;
    bufferCapacity = 0;
}

}  // namespace zaririrovi
