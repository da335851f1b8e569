#pragma once

#include <cstddef>
#include <cstdint>

#include "apc/KittyCommand.h"
#include "base/Allocator.h"

namespace zaririrovi {

// One animation frame's pixels (8-bit RGBA of the image's size): owned bytes, or (borrowed)
// only a byte count, when the frame has no pixels. gap: its display time in milliseconds.
struct KittyImageFrame {
    std::byte* data = nullptr;
    uint64_t length = 0;
    bool borrowed = false;
    uint32_t gap = 0;
};

enum class AnimationState : uint8_t { stopped = 0, loading = 1, running = 2 };

// The animation frames of an image (frame n >= 2 is items[n - 2]; frame 1 is the image's own
// pixels) with the animation's state: an owned array of frames in an owned record.
struct FrameStore {
    KittyImageFrame* items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    // Cleared whenever the shown frame changes or is rewritten; the renderer advances it.
    uint64_t timing[2] = {0, 0};
    uint32_t rootGap = 0;
    uint32_t current = 0;  // the shown frame - 1
    uint32_t loops = 0;
    uint32_t loopCount = 0;
    AnimationState state = AnimationState::stopped;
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
    FrameStore* frames = nullptr;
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
    // The pixels of frame n (1 the image's own), or null when there is no such frame or it has
    // no pixels.
    std::byte* frameData(uint32_t n) const noexcept;
    uint32_t frameCount() const noexcept { return frames == nullptr ? 0 : frames->count; }

    // Frees the owned data, each frame's data, the frame array and the frame record.
    void deinit(Allocator& allocator) noexcept;
};

// An image whose chunks are still arriving, with the bytes received so far, and what the first
// command of its transmission asked for.
struct LoadingImage {
    KittyImage image;
    std::byte* buffer = nullptr;
    uint64_t bufferLength = 0;
    uint64_t bufferCapacity = 0;
    // The ids the transmission is answered with.
    uint32_t replyImageId = 0;
    uint32_t replyImageNumber = 0;
    uint32_t replyPlacementId = 0;
    // The quiet level a later chunk set (0 none set).
    uint8_t quiet = 0;
    // transmit_and_display: the placement made once the image is complete.
    bool displayRequested = false;
    Display display;
    // An animation frame of a stored image rather than an image of its own.
    bool isFrame = false;
    AnimationFrameLoad frame;
    uint64_t frameTargetGeneration = 0;

    // Releases the image, then the received-data buffer.
    void deinit(Allocator& allocator) noexcept;
};

}  // namespace zaririrovi
