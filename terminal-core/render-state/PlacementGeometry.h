#pragma once

#include <cstdint>
#include <optional>

#include "render-state/PlacementDraw.h"
#include "render-state/VirtualPlacementRun.h"
#include "screen/images/KittyImage.h"
#include "screen/images/KittyPlacement.h"

namespace zaririrovi {

// Where and how much of a kitty image is drawn: the draw record of an ordinary placement, and
// the slice of the image one run of placeholder cells shows. Pure functions of the placement,
// the image and the grid; every result stays inside the image and the 32-bit ranges, whatever
// the program asked for.
namespace PlacementGeometry {

// Grids of this many columns or rows are refused for placeholder runs.
inline constexpr uint32_t maxRunGrid = 65'536;

// Whether the image has all its pixels: not waiting for them, and its last frame complete.
bool drawable(const KittyImage& image) noexcept;
// How the host names the image in its records: the address of the stored image.
uint64_t referenceOf(const KittyImage& image) noexcept;

// The record of a placement of image (viewport position not yet filled), or none when it would
// draw nothing: pixels missing, a grid without cell size, or a displayed size of 0.
std::optional<PlacementDraw> drawRecord(const PlacementKey& key, const ImagePlacement& placement,
                                        const KittyImage& image, const ImageGridMetrics& grid,
                                        PlacementDraw::Kind kind) noexcept;

enum class RunFit : uint8_t { resolved, unresolved, gridTooLarge };

// Fits the image into its virtual placement's grid (aspect kept, centred) and stores in run
// the part its cells show; run stays unresolved when they show nothing.
RunFit fitRun(VirtualPlacementRun& run, const ImagePlacement& placement, const KittyImage& image,
              const ImageGridMetrics& grid) noexcept;

}  // namespace PlacementGeometry
}  // namespace zaririrovi
