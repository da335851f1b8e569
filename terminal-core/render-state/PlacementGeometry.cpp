// Draw records of ordinary placements and the image slices of placeholder runs.
#include "render-state/PlacementGeometry.h"

#include <algorithm>
#include <cmath>

namespace zaririrovi::PlacementGeometry {

namespace {

// Turns placements and placeholder runs into screen sizes and source rectangles for the host.
// Ordinary placements take their size from the placement itself and become a complete record. A
// run is instead fitted into its placement's grid: the image is scaled evenly and centred, the
// padding is converted to image pixels, and each axis is sliced separately. Fractions are kept in
// doubles until the end, where rounding helpers clamp them into integer range.
uint32_t clampedOffset(uint32_t offset, uint32_t cellExtent) noexcept {
    return std::min(offset, cellExtent - 1);
}

// The source extent from start: the requested one (the rest of the image when 0), within the
// image.
uint32_t sourceExtent(uint32_t imageExtent, uint32_t start, uint32_t requested) noexcept {
    // Needs start within the image, or the subtraction wraps; drawRecord clamps it first.
    const uint32_t available = imageExtent - start;
    return requested == 0 ? available : std::min(requested, available);
}

uint32_t roundedU32(double value) noexcept {
    // Written as a negation so that NaN also gives 0, along with zero and negative values.
    if (!(value > 0)) return 0;
    // Clamped before the cast, since converting an out-of-range double to an integer is undefined.
    return static_cast<uint32_t>(std::min(std::round(value), 4294967295.0));
}

int32_t roundedI32(double value) noexcept {
    // Only NaN differs from itself; clamp would let it through to the cast.
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(std::round(value), -2147483648.0, 2147483647.0));
}

// One axis of a run: which image pixels [source, source + size) its cells show and where they
// land in screen pixels. cover is the run's share of the padded extent, start its start,
// padding the padding on either side (image pixels), extent the image's extent, cellsPixels the
// run's extent on screen.
struct AxisSlice {
    double source = 0;
    double size = 0;
    double destination = 0;  // image pixels, scaled by the caller
    double shown = 0;        // screen pixels
};

// Positions are in padded image pixels, where the image occupies [padding, padded - padding). The
// four cases are a slice inside the image, one running past its end, one starting in the leading
// padding, and one that spans the whole image. A slice wholly in padding gets a size of zero or
// less, which the caller must reject.
AxisSlice sliceAxis(double start, double cover, double padding, double padded, double extent,
                    double scale, double cellsPixels) noexcept {
    AxisSlice slice;
    if (padding <= start) {
        slice.source = start - padding;
        if (start + cover <= padded - padding) {
            slice.size = cover;
            slice.shown = cellsPixels;
        } else {
            // Since source is start - padding, this equals padded - padding - start, the image
            // left after start. With start 100, padding 50 and padded 200 it is 50.
            slice.size = padded - padding - slice.source - padding;
            slice.shown = scale * slice.size;
        }
    } else {
        // The slice begins in the padding, so source stays 0 and the drawing is moved inward
        // instead.
        slice.destination = padding - start;
        slice.size = cover - (padding - start);
        if (slice.size <= extent) {
            slice.shown = cellsPixels - scale * (padding - start);
        } else {
            slice.size = extent;
            slice.shown = scale * extent;
        }
    }
    return slice;
}

}  // namespace

// Checks the image's own data and, if it has frames, the last frame too; borrowed data in either
// rules it out.
bool drawable(const KittyImage& image) noexcept {
    if (image.borrowed || image.data == nullptr) return false;
    const uint32_t frames = image.frameCount();
    return frames == 0 || !image.frames->items[frames - 1].borrowed;
}

// The reference is the object's address, so it identifies the image only while that object stays
// in place.
uint64_t referenceOf(const KittyImage& image) noexcept {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&image));
}

std::optional<PlacementDraw> drawRecord(const PlacementKey& key, const ImagePlacement& placement,
                                        const KittyImage& image, const ImageGridMetrics& grid,
                                        PlacementDraw::Kind kind) noexcept {
    if (!drawable(image)) return std::nullopt;
    const uint32_t cellWidth = grid.cellWidth();
    const uint32_t cellHeight = grid.cellHeight();
    // Also protects clampedOffset, which subtracts 1 from the cell size.
    if (cellWidth == 0 || cellHeight == 0) return std::nullopt;
    const PixelSize shown = placement.pixelSize(image.width, image.height, grid);
    if (shown.width == 0 || shown.height == 0) return std::nullopt;
    const GridSize cells = placement.gridSize(image.width, image.height, grid);

    PlacementDraw draw;
    draw.imageReference = referenceOf(image);
    draw.kind = kind;
    // The lowest bit says whether the rest is a client id: 7 gives 3, while 6 gives 0.
    draw.placementId = (key.placement & 1) != 0 ? static_cast<uint32_t>(key.placement >> 1) : 0;
    draw.imageId = image.id;
    draw.layer = PlacementDraw::layerOf(placement.z);
    draw.z = placement.z;
    draw.gridColumns = cells.columns;
    draw.gridRows = cells.rows;
    draw.offsetX = clampedOffset(placement.xOffset, cellWidth);
    draw.offsetY = clampedOffset(placement.yOffset, cellHeight);
    draw.width = shown.width;
    draw.height = shown.height;
    // Clamped before the extents are computed; a start at the image's edge leaves an extent of 0.
    draw.sourceX = std::min(placement.sourceX, image.width);
    draw.sourceY = std::min(placement.sourceY, image.height);
    draw.sourceWidth = sourceExtent(image.width, draw.sourceX, placement.sourceWidth);
    draw.sourceHeight = sourceExtent(image.height, draw.sourceY, placement.sourceHeight);
    return draw;
}

// Writes to the run only after the last check, so any result other than resolved leaves it as it
// was.
RunFit fitRun(VirtualPlacementRun& run, const ImagePlacement& placement, const KittyImage& image,
              const ImageGridMetrics& grid) noexcept {
    const uint32_t cellWidth = grid.cellWidth();
    const uint32_t cellHeight = grid.cellHeight();
    if (cellWidth == 0 || cellHeight == 0) return RunFit::unresolved;
    // Without a column count, the image width is rounded up to whole cells: 100 pixels in 8-pixel
    // cells take 13. The 64-bit sum cannot wrap.
    const uint64_t columns = placement.columns != 0
                                 ? placement.columns
                                 : (uint64_t{image.width} + cellWidth - 1) / cellWidth;
    const uint64_t rows = placement.rows != 0
                              ? placement.rows
                              : (uint64_t{image.height} + cellHeight - 1) / cellHeight;
    if (columns >= maxRunGrid || rows >= maxRunGrid) return RunFit::gridTooLarge;
    if (columns == 0 || rows == 0) return RunFit::unresolved;

    const double width = image.width;
    const double height = image.height;
    const double gridWidth = static_cast<double>(columns) * cellWidth;
    const double gridHeight = static_cast<double>(rows) * cellHeight;
    double scale = 0;
    double padX = 0;
    double padY = 0;
    // Compares aspect ratios without dividing. A 100x100 image in a 40x20 grid gives 2000 <= 4000,
    // so height limits the scale to 0.2 and padX is 10.
    if (width * gridHeight <= height * gridWidth) {
        scale = gridHeight / std::max(height, 1.0);
        padX = (gridWidth - scale * width) / 2;
    } else {
        scale = gridWidth / std::max(width, 1.0);
        padY = (gridHeight - scale * height) / 2;
    }
    // Back to image pixels, the unit sliceAxis works in: padX 10 at scale 0.2 becomes 50, and the
    // padded width 200.
    const double px = padX / scale;
    const double py = padY / scale;
    const double paddedWidth = width + 2 * px;
    const double paddedHeight = height + 2 * py;

    const double rowHeight = paddedHeight / static_cast<double>(rows);
    const AxisSlice vertical =
        sliceAxis(run.imageRow * rowHeight, rowHeight, py, paddedHeight, height, scale, cellHeight);
    // In that example with 4 columns, a run of 2 cells from column 0 covers 100 padded pixels.
    // Half is padding, so it shows source pixels 0 to 50, drawn 10 pixels in and 10 wide.
    const double runWidth = run.cells / static_cast<double>(columns) * paddedWidth;
    const double left = run.imageColumn / static_cast<double>(columns) * paddedWidth;
    const AxisSlice horizontal = sliceAxis(left, runWidth, px, paddedWidth, width, scale,
                                           static_cast<double>(run.cells) * cellWidth);

    // Rejects runs that lie wholly in padding or outside the grid; an image row past the last one
    // ends up here with a negative size. The negated form also catches NaN.
    if (!(horizontal.size > 0) || !(vertical.size > 0)) return RunFit::unresolved;
    const int32_t shownWidth = roundedI32(horizontal.shown);
    const int32_t shownHeight = roundedI32(vertical.shown);
    if (shownWidth <= 0 || shownHeight <= 0) return RunFit::unresolved;

    // Rounding may push the slice a pixel past the image: the host never reads outside it.
    const uint32_t sourceX = std::min(roundedU32(horizontal.source), image.width);
    const uint32_t sourceY = std::min(roundedU32(vertical.source), image.height);
    run.sourceX = sourceX;
    run.sourceY = sourceY;
    // Limited by what remains after the rounded start, so start plus size cannot pass the image
    // edge.
    run.sourceWidth = std::min(roundedU32(horizontal.size), image.width - sourceX);
    run.sourceHeight = std::min(roundedU32(vertical.size), image.height - sourceY);
    run.destinationX = roundedI32(horizontal.destination * scale);
    run.destinationY = roundedI32(vertical.destination * scale);
    run.destinationWidth = shownWidth;
    run.destinationHeight = shownHeight;
    run.imageReference = referenceOf(image);
    run.state = VirtualPlacementRun::State::resolved;
    return RunFit::resolved;
}

}  // namespace zaririrovi::PlacementGeometry
