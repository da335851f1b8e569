/*
 * Sums and releases the memory behind an image: its pixels, its animation frames and, while it is
 * loading, the receive buffer.
 */
#include "screen/images/KittyImage.h"

namespace zaririrovi {

uint64_t KittyImage::byteSize() const noexcept {
    uint64_t size = length;
    if (frames != nullptr) {
        for (uint32_t i = 0; i < frames->count; ++i) {
            // Borrowed frames count too, although they hold no pixels here.
            size += frames->items[i].length;
        }
    }
    return size;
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
        // Arrays go back with their allocated capacity, not the count in use. Clearing the
        // pointers and length makes a second call on the same record free nothing.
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
