#pragma once

#include <cstdint>
#include <optional>

#include "page-list/Pin.h"

namespace zaririrovi {

// A placement's id with its kind (bit 0: 1 when the client gave the id, 0 when it was assigned;
// bits 1 to 32: the id), then its image's id.
struct PlacementKey {
    uint64_t placement = 0;
    uint32_t imageId = 0;

    static constexpr PlacementKey explicitId(uint32_t id, uint32_t image) noexcept {
        return {(static_cast<uint64_t>(id) << 1) | 1u, image};
    }
    static constexpr PlacementKey implicitId(uint32_t id, uint32_t image) noexcept {
        return {static_cast<uint64_t>(id) << 1, image};
    }

    friend constexpr bool operator==(const PlacementKey&, const PlacementKey&) = default;
};

// Where a placement is shown: on a tracked pin of the screen's page list, through placeholder
// cells, or relative to a parent placement.
enum class PlacementLocation : uint8_t { pin = 0, virtualCells = 1, relative = 2 };

// The grid a placement is measured against: its size in pixels and in cells.
struct ImageGridMetrics {
    uint32_t widthPx = 0;
    uint32_t heightPx = 0;
    uint16_t cols = 0;
    uint16_t rows = 0;

    // 0 when the grid is smaller in pixels than in cells.
    uint32_t cellWidth() const noexcept { return cols == 0 ? 0 : widthPx / cols; }
    uint32_t cellHeight() const noexcept { return rows == 0 ? 0 : heightPx / rows; }
};

struct PixelSize {
    uint32_t width = 0;
    uint32_t height = 0;
    friend constexpr bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct GridSize {
    uint32_t columns = 0;
    uint32_t rows = 0;
    friend constexpr bool operator==(const GridSize&, const GridSize&) = default;
};

struct GridRect {
    Pin topLeft;
    Pin bottomRight;
};

// One placement of an image. A placement on a pin owns a tracked pin record of the screen's page
// list; a relative one names its parent by key and is offset from it in cells.
struct ImagePlacement {
    PlacementLocation location = PlacementLocation::pin;
    Pin* pin = nullptr;   // location pin
    PlacementKey parent;  // location relative
    int32_t horizontalOffset = 0;
    int32_t verticalOffset = 0;
    // Pixels inside the first cell.
    uint32_t xOffset = 0;
    uint32_t yOffset = 0;
    // Source rectangle; a width or height of 0 means up to the image's edge.
    uint32_t sourceX = 0;
    uint32_t sourceY = 0;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    // Requested size in cells; 0 = derived from the pixel size.
    uint32_t columns = 0;
    uint32_t rows = 0;
    int32_t z = 0;

    PixelSize pixelSize(uint32_t imageWidth, uint32_t imageHeight,
                        const ImageGridMetrics& grid) const noexcept;
    GridSize gridSize(uint32_t imageWidth, uint32_t imageHeight,
                      const ImageGridMetrics& grid) const noexcept;
    // The cells covered, from the pin down; none when not on a pin, the pin is garbage or the
    // placement covers no cell.
    std::optional<GridRect> gridRect(uint32_t imageWidth, uint32_t imageHeight,
                                     const ImageGridMetrics& grid) const noexcept;

    // Cuts pushedOut of the placement's placementRows rows off its bottom; false when nothing is
    // left.
    bool cropBottomForScroll(uint32_t imageWidth, uint32_t imageHeight,
                             const ImageGridMetrics& grid, uint32_t pushedOut,
                             uint32_t placementRows) noexcept;
    // Cuts cut rows off the placement's top (placementRows rows in all); false when nothing is
    // left.
    bool cropTopForScroll(uint32_t imageWidth, uint32_t imageHeight, const ImageGridMetrics& grid,
                          uint32_t cut, uint32_t placementRows) noexcept;
};

}  // namespace zaririrovi
