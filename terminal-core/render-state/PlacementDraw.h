#pragma once

#include <cstddef>
#include <cstdint>

namespace zaririrovi {

// One kitty image placement the host draws this frame: which image, where in the viewport, how
// big, which part of the image, and in which layer. The host reads these records as they are
// (80 bytes, little-endian).
struct PlacementDraw {
    enum class Kind : uint32_t { relative = 1, pin = 2 };
    // Below cell backgrounds, below text, above text.
    enum class Layer : uint32_t { belowBackground = 0, belowText = 1, aboveText = 2 };

    uint64_t imageReference = 0;
    Kind kind = Kind::pin;
    uint32_t placementId = 0;  // 0 when the client gave none
    uint32_t imageId = 0;
    Layer layer = Layer::aboveText;
    int32_t z = 0;
    // Filled when the record goes to the draw list.
    int32_t viewportColumn = 0;
    int32_t viewportRow = 0;
    uint32_t gridColumns = 0;
    uint32_t gridRows = 0;
    // Pixels inside the first cell.
    uint32_t offsetX = 0;
    uint32_t offsetY = 0;
    // Displayed size in pixels.
    uint32_t width = 0;
    uint32_t height = 0;
    // Source rectangle in image pixels.
    uint32_t sourceX = 0;
    uint32_t sourceY = 0;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    uint32_t reserved = 0;

    static constexpr Layer layerOf(int32_t z) noexcept {
        return z < -1'073'741'824 ? Layer::belowBackground
               : z < 0            ? Layer::belowText
                                  : Layer::aboveText;
    }

    friend bool operator==(const PlacementDraw&, const PlacementDraw&) = default;
};

static_assert(sizeof(PlacementDraw) == 80);
static_assert(offsetof(PlacementDraw, layer) == 20);
static_assert(offsetof(PlacementDraw, viewportColumn) == 28);
static_assert(offsetof(PlacementDraw, gridColumns) == 36);
static_assert(offsetof(PlacementDraw, sourceX) == 60);
static_assert(offsetof(PlacementDraw, reserved) == 76);

}  // namespace zaririrovi
