#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Allocator.h"

namespace zaririrovi {

// One animation frame's pixels: owned bytes, or (borrowed) only a byte count.
struct KittyImageFrame {
    std::byte* data = nullptr;
    uint64_t length = 0;
    bool borrowed = false;
};

// The animation frames of an image: an owned array of frames in an owned record.
struct KittyImageFrames {
    KittyImageFrame* items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

// A kitty graphics image kept by a screen's image storage. The storage owns the pixel data
// unless `borrowed` is set, in which case only the byte count is known.
struct KittyImage {
    // Bits 0 and 1 of the packed word are flags; bits 2 to 31 count the placements.
    static constexpr uint32_t evictFirstFlag = 1u << 0;
    static constexpr uint32_t implicitIdFlag = 1u << 1;
    static constexpr uint32_t flagMask = evictFirstFlag | implicitIdFlag;
    static constexpr uint32_t placementUnit = 4;

    std::byte* data = nullptr;
    uint64_t length = 0;
    bool borrowed = false;
    // Both set when the image is stored; the second is its age for eviction.
    uint64_t generation = 0;
    uint64_t transmitTime = 0;
    KittyImageFrames* frames = nullptr;
    uint32_t id = 0;
    uint32_t number = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    uint32_t compression = 0;
    uint32_t packed = 0;

    uint32_t placementCount() const noexcept { return packed >> 2; }
    bool hasPlacements() const noexcept { return placementCount() != 0; }
    bool evictFirst() const noexcept { return (packed & evictFirstFlag) != 0; }

    // The pixel bytes plus every animation frame's bytes.
    uint64_t byteSize() const noexcept;

    // Frees the owned data, each frame's data, the frame array and the frame record.
    void deinit(Allocator& allocator) noexcept;
};

// An image whose chunks are still arriving, with the bytes received so far.
struct LoadingImage {
    KittyImage image;
    std::byte* buffer = nullptr;
    uint64_t bufferLength = 0;
    uint64_t bufferCapacity = 0;

    // Releases the image, then the received-data buffer.
    void deinit(Allocator& allocator) noexcept;
};

}  // namespace zaririrovi
