/*
 * Turns a delete request into removals in the active screen's image storage. Each target selects
 * placements by image, number, position or z index, except for animation frames, which are handed
 * to KittyAnimation. Geometric targets compare zero-based cells with a placement's rectangle in
 * active-area rows. When image data is to go as well, an allocator pointer is passed along, and
 * null means the images stay. After any target, relative placements that lost their parent are
 * removed, and the counters are bumped if the number of images or placements changed.
 */
#include "kitty/KittyDelete.h"

#include <optional>

#include "base/CoreLog.h"
#include "kitty/KittyAnimation.h"
#include "page-list/PageList.h"
#include "terminal/Terminal.h"

namespace zaririrovi::KittyDelete {

namespace {

// The cell rectangle of an anchored placement in active-area coordinates (rows may lie above
// the active area, then negative), or none.
struct CellRect {
    // All four edges are inclusive, so a placement on a single cell has equal top and bottom and
    // equal left and right.
    int64_t top;
    int64_t bottom;
    uint32_t left;
    uint32_t right;
};

// Gives none when the image is gone, the placement has no grid rectangle, or a corner cannot be
// located. Callers treat none as no match, so such placements survive the geometric targets.
std::optional<CellRect> rectOf(const ImageStorage& storage, PageList& list, const ImageGridMetrics& grid,
                               const PlacementKey& key, const ImagePlacement& placement) noexcept {
    const KittyImage* image = storage.findImage(key.imageId);
    if (image == nullptr) return std::nullopt;
    const std::optional<GridRect> rect = placement.gridRect(image->width, image->height, grid);
    if (!rect) return std::nullopt;
    const std::optional<Point> top = list.pointFromPin(PointTag::screen, rect->topLeft);
    const std::optional<Point> bottom = list.pointFromPin(PointTag::screen, rect->bottomRight);
    if (!top || !bottom) return std::nullopt;
    // Rows above the active area. With 100 rows in total and 24 active it is 76, so screen row 80
    // becomes active row 4 and row 70 becomes -6, which lets a partly scrolled image still match
    // by its visible rows.
    const int64_t history = static_cast<int64_t>(list.totalRows()) - list.rows();
    return CellRect{static_cast<int64_t>(top->y) - history, static_cast<int64_t>(bottom->y) - history,
                    rect->topLeft.x, rect->bottomRight.x};
}

// Expects zero-based x and y, with x already within 16 bits because it is narrowed for the pin.
// With no z given, placements at every depth match.
void deleteIntersecting(Terminal& terminal, Allocator* freeImages, uint32_t x, uint32_t y,
                        std::optional<int32_t> z) noexcept {
    Screen& screen = terminal.screen();
    ImageStorage& storage = screen.images();
    PageList& list = screen.pages();
    const ImageGridMetrics grid = terminal.imageGrid();
    // A cell outside the active area has no pin, and then nothing is deleted.
    if (!list.pin(Point{PointTag::active, static_cast<uint16_t>(x), y})) return;
    storage.deletePlacementsWhere(list, freeImages, [&](const PlacementKey& key, const ImagePlacement& p) {
        if (z && p.z != *z) return false;
        const std::optional<CellRect> rect = rectOf(storage, list, grid, key, p);
        // The row is widened to a signed type because top can be negative; an unsigned comparison
        // would turn such a top into a huge number.
        return rect && rect->left <= x && x <= rect->right && rect->top <= int64_t{y} &&
               int64_t{y} <= rect->bottom;
    });
}

// Placement id 0 stands for all placements of the image. A nonzero id that does not exist returns
// early, which also leaves the image data alone.
void deleteImagePlacements(ImageStorage& storage, PageList& list, Allocator* freeImages,
                           uint32_t imageId, uint32_t placementId, Allocator& allocator) noexcept {
    if (placementId != 0) {
        const PlacementKey key = PlacementKey::explicitId(placementId, imageId);
        if (!storage.getPlacement(key.placement, key.imageId)) return;
        storage.deletePlacement(list, key);
    } else {
        // Null is passed even when images are to be freed, since the call at the end deals with
        // this one image. That call is reached even if the image had no placements.
        storage.deletePlacementsWhere(list, nullptr,
                                      [&](const PlacementKey& key, const ImagePlacement&) {
                                          return key.imageId == imageId;
                                      });
    }
    if (freeImages != nullptr) storage.deleteImage(allocator, imageId);
}

}  // namespace

void run(Terminal& terminal, const DeleteRequest& request) noexcept {
    Screen& screen = terminal.screen();
    ImageStorage& storage = screen.images();
    PageList& list = screen.pages();
    Allocator& allocator = terminal.allocator();
    // The pointer doubles as the switch for deleting image data.
    Allocator* freeImages = request.deleteData ? &allocator : nullptr;
    const ImageGridMetrics grid = terminal.imageGrid();
    // Counted before anything is removed, for comparison at the end.
    const uint32_t images = storage.imageCount();
    const uint32_t placements = storage.placementCount();

    switch (request.target) {
        case DeleteTarget::all:
            storage.deleteActivePlacements(allocator, list, grid, request.deleteData);
            break;
        case DeleteTarget::byId:
            deleteImagePlacements(storage, list, freeImages, request.imageId, request.placementId, allocator);
            break;
        case DeleteTarget::byNumber:
            // Id 0 makes the lookup go by number. The image's own id is then used, because
            // placements are keyed by id.
            if (const KittyImage* image = storage.findImage(0, request.imageNumber)) {
                deleteImagePlacements(storage, list, freeImages, image->id, request.placementId, allocator);
            }
            break;
        case DeleteTarget::atCursor:
            // The cursor position is passed unchanged, while the cell targets below convert their
            // coordinates from one-based.
            deleteIntersecting(terminal, freeImages, screen.cursor().x, screen.cursor().y, std::nullopt);
            break;
        case DeleteTarget::intersectingCell:
        case DeleteTarget::intersectingCellZ: {
            if (request.x == 0 || request.y == 0) {
                logMessage(LogLevel::warning, LogScope::kittyGraphics,
                           "delete intersect cell coords must be at least 1");
                break;
            }
            // Without this limit the narrowing to 16 bits would wrap: a requested x of 65537 would
            // end up as column 0.
            if (request.x - 1 > 65'535 || request.y - 1 > 65'535) break;
            const std::optional<int32_t> z =
                request.target == DeleteTarget::intersectingCellZ ? std::optional(request.z) : std::nullopt;
            deleteIntersecting(terminal, freeImages, request.x - 1, request.y - 1, z);
            break;
        }
        case DeleteTarget::idRange:
            // The range includes both ends, so 3 to 5 covers ids 3, 4 and 5. A reversed range or
            // an upper end of 0 deletes nothing.
            if (request.y == 0 || request.y < request.x) break;
            storage.deletePlacementsWhere(list, nullptr, [&](const PlacementKey& key, const ImagePlacement&) {
                return key.imageId >= request.x && key.imageId <= request.y;
            });
            if (freeImages != nullptr) {
                // Images are offered by id range rather than through the removed placements, so
                // those in the range that had no placement are considered too.
                storage.offerImagesForDeletion(allocator, [&](uint32_t id) {
                    return id >= request.x && id <= request.y;
                });
            }
            break;
        case DeleteTarget::column:
            if (request.x == 0) {
                logMessage(LogLevel::warning, LogScope::kittyGraphics,
                           "delete column must be greater than zero");
                break;
            }
            storage.deletePlacementsWhere(list, freeImages, [&](const PlacementKey& key, const ImagePlacement& p) {
                const std::optional<CellRect> rect = rectOf(storage, list, grid, key, p);
                // The column counts from 1 and the rectangle from 0; the zero check above keeps
                // the subtraction from wrapping.
                return rect && rect->left <= request.x - 1 && request.x - 1 <= rect->right;
            });
            break;
        case DeleteTarget::row: {
            if (request.y == 0) {
                logMessage(LogLevel::warning, LogScope::kittyGraphics,
                           "delete row must be greater than zero");
                break;
            }
            const uint32_t row = request.y - 1;
            // On a screen of 24 rows, y 24 is the last row and y 25 deletes nothing.
            if (row > 65'535 || row >= list.rows()) break;
            storage.deletePlacementsWhere(list, freeImages, [&](const PlacementKey& key, const ImagePlacement& p) {
                const std::optional<CellRect> rect = rectOf(storage, list, grid, key, p);
                return rect && rect->top <= int64_t{row} && int64_t{row} <= rect->bottom;
            });
            break;
        }
        case DeleteTarget::zIndex:
            storage.deletePlacementsWhere(list, freeImages, [&](const PlacementKey&, const ImagePlacement& p) {
                // Placements shown through virtual cells are left out, whatever their z.
                return p.location != PlacementLocation::virtualCells && p.z == request.z;
            });
            break;
        case DeleteTarget::animationFrames:
            KittyAnimation::deleteFrames(terminal, request);
            break;
    }
    // Runs after every target, because any of them may have removed a placement that others were
    // positioned against.
    storage.deleteOrphanedRelativePlacements(freeImages);
    if (storage.imageCount() != images || storage.placementCount() != placements) {
        storage.bumpCounters();
    }
}

}  // namespace zaririrovi::KittyDelete
