/*
 * Turns a placement's requested cells, source rectangle and offsets into a size in pixels, then in
 * cells, then into a rectangle on the grid, each step building on the one before. The two crop
 * methods go the other way: they rewrite the source rectangle and row count so that a placement
 * cut by a scroll shows only the part that remains. Arithmetic is widened to 64 bits and capped,
 * so huge requests saturate instead of wrapping.
 */
#include "screen/images/KittyPlacement.h"

#include <algorithm>
#include <limits>

#include "page-list/PageNode.h"

namespace zaririrovi {

namespace {

constexpr uint64_t u32Max = std::numeric_limits<uint32_t>::max();

uint32_t saturate(uint64_t value) noexcept {
    return static_cast<uint32_t>(std::min(value, u32Max));
}

uint32_t saturatingSub(uint32_t a, uint32_t b) noexcept { return a > b ? a - b : 0; }

// The source extent along one axis: the requested one when it is set and fits, else up to the
// image's edge.
uint32_t effectiveSource(uint32_t imageExtent, uint32_t start, uint32_t requested) noexcept {
    // A start at or past the edge leaves 0. With extent 100 and start 80, a request of 50 gives
    // 20.
    const uint32_t available = saturatingSub(imageExtent, start);
    return requested != 0 && requested < available ? requested : available;
}

// The offset inside the first cell that is honoured: below the cell's extent, and 0 when the
// grid is smaller in pixels than in cells.
uint32_t usedOffset(uint32_t offset, uint32_t cellExtent) noexcept {
    return cellExtent == 0 ? 0 : std::min(offset, cellExtent - 1);
}

uint32_t cellsFor(uint32_t offset, uint32_t pixels, uint32_t cellExtent) noexcept {
    if (cellExtent == 0) {
        return 0;
    }
    const uint64_t total = std::min<uint64_t>(uint64_t{usedOffset(offset, cellExtent)} + pixels, u32Max);
    // Rounds up, so a partly covered cell counts: offset 5 plus 96 pixels over cells of 10 takes
    // 11.
    return static_cast<uint32_t>((total + cellExtent - 1) / cellExtent);
}

}  // namespace

PixelSize ImagePlacement::pixelSize(uint32_t imageWidth, uint32_t imageHeight,
                                    const ImageGridMetrics& grid) const noexcept {
    const uint32_t srcWidth = effectiveSource(imageWidth, sourceX, sourceWidth);
    const uint32_t srcHeight = effectiveSource(imageHeight, sourceY, sourceHeight);
    if (columns == 0 && rows == 0) {
        return {srcWidth, srcHeight};
    }
    const uint32_t cellWidth = grid.cellWidth();
    const uint32_t cellHeight = grid.cellHeight();
    const uint32_t x = usedOffset(xOffset, cellWidth);
    const uint32_t y = usedOffset(yOffset, cellHeight);
    const auto widthFromColumns = [&] {
        // The offset comes out of the requested cells, so the image still ends at the last one: 10
        // columns of 10 pixels with offset 5 leave 95.
        return saturatingSub(saturate(uint64_t{columns} * cellWidth), x);
    };
    const auto heightFromRows = [&] {
        return saturatingSub(saturate(uint64_t{rows} * cellHeight), y);
    };
    if (columns != 0 && rows != 0) {
        return {widthFromColumns(), heightFromRows()};
    }
    if (columns != 0) {
        const uint32_t width = widthFromColumns();
        const uint32_t height =
            srcWidth == 0 ? 0
                          : saturate((uint64_t{srcHeight} * width + srcWidth / 2) / srcWidth);
        return {width, height};
    }
    const uint32_t height = heightFromRows();
    const uint32_t width =
        srcHeight == 0 ? 0 : saturate((uint64_t{srcWidth} * height + srcHeight / 2) / srcHeight);
    return {width, height};
}

GridSize ImagePlacement::gridSize(uint32_t imageWidth, uint32_t imageHeight,
                                  const ImageGridMetrics& grid) const noexcept {
    if (columns != 0 && rows != 0) {
        return {columns, rows};
    }
    const PixelSize pixels = pixelSize(imageWidth, imageHeight, grid);
    return {cellsFor(xOffset, pixels.width, grid.cellWidth()),
            cellsFor(yOffset, pixels.height, grid.cellHeight())};
}

std::optional<GridRect> ImagePlacement::gridRect(uint32_t imageWidth, uint32_t imageHeight,
                                                 const ImageGridMetrics& grid) const noexcept {
    if (location != PlacementLocation::pin || pin == nullptr || pin->garbage ||
        pin->node == nullptr) {
        return std::nullopt;
    }
    const GridSize size = gridSize(imageWidth, imageHeight, grid);
    // Zero rows must be caught here, or rows - 1 below would wrap.
    if (size.columns == 0 || size.rows == 0 || grid.cols == 0) {
        return std::nullopt;
    }
    Pin bottomRight = pin->down(size.rows - 1).pin;
    // The right edge stops at the last column: x 75 with 10 columns on an 80-column grid ends at
    // 79, not 84.
    bottomRight.x = static_cast<uint16_t>(
        std::min<uint64_t>(uint64_t{pin->x} + size.columns - 1, grid.cols - 1u));
    bottomRight.garbage = false;
    return GridRect{*pin, bottomRight};
}

// Works on local copies and returns false before any field is written, so a placement with nothing
// left to show is unchanged.
bool ImagePlacement::cropBottomForScroll(uint32_t imageWidth, uint32_t imageHeight,
                                         const ImageGridMetrics& grid, uint32_t pushedOut,
                                         uint32_t placementRows) noexcept {
    const uint32_t x = std::min(sourceX, imageWidth);
    const uint32_t y = std::min(sourceY, imageHeight);
    const uint32_t width = effectiveSource(imageWidth, x, sourceWidth);
    uint32_t height = effectiveSource(imageHeight, y, sourceHeight);
    if (height == 0 || placementRows == 0) {
        return false;
    }
    if (rows != 0) {
        // The source shrinks in proportion to the rows lost: 2 of 5 rows from a height of 100 drop
        // 40, leaving 60 and 3 rows.
        const uint64_t drop = uint64_t{pushedOut} * height / placementRows;
        if (drop >= height) {
            return false;
        }
        height -= static_cast<uint32_t>(drop);
        rows = saturatingSub(rows, pushedOut);
    } else {
        const uint32_t cellHeight = grid.cellHeight();
        const uint32_t keepRows = saturatingSub(placementRows, pushedOut);
        // Without a row count the remaining cells set the limit in pixels: 3 rows of 20 with
        // offset 4 keep at most 56.
        const uint32_t room = saturate(uint64_t{keepRows} * cellHeight);
        const uint32_t offset = usedOffset(yOffset, cellHeight);
        if (offset >= room) {
            return false;
        }
        height = std::min(height, room - offset);
    }
    sourceX = x;
    sourceY = y;
    // The effective extents are stored because a source extent of 0 means up to the image's edge,
    // which would undo the crop.
    sourceWidth = width;
    sourceHeight = height;
    return true;
}

bool ImagePlacement::cropTopForScroll(uint32_t imageWidth, uint32_t imageHeight,
                                      const ImageGridMetrics& grid, uint32_t cut,
                                      uint32_t placementRows) noexcept {
    const uint32_t x = std::min(sourceX, imageWidth);
    const uint32_t y = std::min(sourceY, imageHeight);
    const uint32_t width = effectiveSource(imageWidth, x, sourceWidth);
    const uint32_t height = effectiveSource(imageHeight, y, sourceHeight);
    if (placementRows == 0) {
        return false;
    }
    // With 4 rows over a height of 80, cutting 1 drops 20; without a row count each cut row drops
    // one cell height. A height of 0 also fails the test below.
    const uint64_t drop = rows != 0 ? uint64_t{cut} * height / rows
                                    : saturate(uint64_t{cut} * grid.cellHeight());
    if (drop >= height) {
        return false;
    }
    sourceX = x;
    // The start moves down by what the height loses, so the source's bottom edge stays put. The
    // pin is left as it is.
    sourceY = y + static_cast<uint32_t>(drop);
    sourceWidth = width;
    sourceHeight = height - static_cast<uint32_t>(drop);
    if (rows != 0) {
        rows = saturatingSub(rows, cut);
    }
    return true;
}

}  // namespace zaririrovi
