/*
 * Turns a display request into one stored placement of an image and answers with a reply carrying
 * its ids. The request is checked first, then written into an ImagePlacement of one of three
 * kinds: virtual, relative to a parent, or pinned at the cursor. Relative ones pass through
 * findParent and checkChain before anything is added. The image storage then takes the placement
 * under an explicit or implicit key, and the cursor moves past the image only after a pinned one
 * was stored, because the move starts from the stored pin.
 */
#include "kitty/KittyPlacements.h"

#include <algorithm>
#include <optional>

#include "base/CoreLog.h"
#include "page-list/PageList.h"
#include "terminal/Terminal.h"

namespace zaririrovi::KittyPlacements {

namespace {

// The image id is passed separately because a request made by number carries image id 0; once the
// image is found, callers pass its real id.
KittyResponse reply(std::string_view message, uint32_t id, const Display& request) noexcept {
    return KittyResponse{message, id, request.imageNumber, request.placementId, 0};
}

// The parent placement of a relative one: the given one, else the image's explicit placement
// of the smallest id, else its implicit one of the smallest number.
std::optional<PlacementKey> findParent(const ImageStorage& storage, const Display& request) noexcept {
    // A given parent placement id must match exactly; there is no fallback to another placement of
    // the image.
    if (request.parentPlacementId != 0) {
        const PlacementKey key = PlacementKey::explicitId(request.parentPlacementId, request.parentId);
        if (!storage.getPlacement(key.placement, key.imageId)) return std::nullopt;
        return key;
    }
    std::optional<PlacementKey> best;
    storage.forEachPlacement([&](const PlacementKey& key, const ImagePlacement&) {
        if (key.imageId != request.parentId) return;
        // The low bit of a placement key marks an explicit id. With explicit 7 and 3 and an
        // implicit one present, 3 wins whatever order the storage walks in.
        const bool explicitKey = (key.placement & 1) != 0;
        if (!best) {
            best = key;
            return;
        }
        const bool bestExplicit = (best->placement & 1) != 0;
        if ((explicitKey && !bestExplicit) ||
            (explicitKey == bestExplicit && key.placement < best->placement)) {
            best = key;
        }
    });
    return best;
}

// Walks the parent chain from parent: nothing when it ends on an anchored or virtual placement
// within the length limit, else the failure text.
std::optional<std::string_view> checkChain(const ImageStorage& storage, PlacementKey parent,
                                           std::optional<PlacementKey> self) noexcept {
    // The direct parent counts as the first placement looked at. With a limit of 8, seven relative
    // ancestors ending on an anchored eighth pass, while a relative eighth gives ETOODEEP. The
    // bound also ends the walk if stored parents form a loop.
    for (int looked = 1; looked <= maxChainLength; ++looked) {
        const std::optional<ImagePlacement> placement = storage.getPlacement(parent.placement, parent.imageId);
        if (!placement) return "ENOENT: parent chain ancestor not found";
        if (placement->location != PlacementLocation::relative) return std::nullopt;
        if (looked == maxChainLength) break;
        parent = placement->parent;
        // Only ancestors are compared here; display has already refused a direct parent equal to
        // self. Without a placement id self is empty and the cycle test is skipped.
        if (self && parent == *self) return "ECYCLE: parent chain creates a cycle";
    }
    return "ETOODEEP: parent chain too deep";
}

// Feeds lines down to the image's last row and sets the column just after its right edge. On 80
// columns, an image at column 5 that is 10 wide and 3 high gives 2 feeds and column 15; at column
// 75 its end is 85, so it takes 3 feeds and column 0.
void moveCursorPast(Terminal& terminal, const ImagePlacement& placement,
                    const KittyImage& image) noexcept {
    Screen& screen = terminal.screen();
    const GridSize size = placement.gridSize(image.width, image.height, terminal.imageGrid());
    const uint64_t endColumn = uint64_t{placement.pin->x} + size.columns;
    // A height of zero rows counts as one, so that rows - 1 below cannot wrap round.
    const uint32_t rows = std::max<uint32_t>(size.rows, 1);
    uint64_t feeds = endColumn < terminal.cols() ? rows - 1 : rows;
    const ScreenCursor& cursor = screen.cursor();
    const ScrollingRegion& region = terminal.region;
    // Bounds the loop for very tall placements. Inside the scrolling region the cursor first has
    // to reach the bottom margin, then at most one screen of further feeds follows: 24 rows,
    // cursor at row 10 and bottom at 23 give 24 + 13 = 37.
    uint64_t cap = terminal.rows();
    if (cursor.y >= region.top && cursor.y <= region.bottom && cursor.x >= region.left &&
        cursor.x <= region.right) {
        cap += region.bottom - cursor.y;
    }
    feeds = std::min(feeds, cap);
    // A failed feed ends the loop with a warning; the column is still set on the row reached so
    // far.
    for (uint64_t i = 0; i < feeds; ++i) {
        if (Status status = terminal.index(); !status) {
            logMessage(LogLevel::warning, LogScope::kittyGraphics, "failed to move cursor: ",
                       status.error());
            break;
        }
    }
    // A pending wrap belongs to the column the cursor had before the image, so it is dropped
    // before the new column is set.
    screen.cursor().pendingWrap = false;
    const uint16_t column = endColumn >= terminal.cols() ? 0 : static_cast<uint16_t>(endColumn);
    screen.cursorAbsolute(column, screen.cursor().y);
}

}  // namespace

// Every refusal before addPlacement returns without a new placement having been stored.
KittyResponse display(Terminal& terminal, const Display& request) noexcept {
    Screen& screen = terminal.screen();
    ImageStorage& storage = screen.images();
    PageList& list = screen.pages();
    Allocator& allocator = terminal.allocator();
    if (request.imageId == 0 && request.imageNumber == 0) {
        return KittyResponse{"EINVAL: image ID or number required", 0, 0, 0, 0};
    }
    if (request.parentId != 0 && request.virtualPlacement) {
        return reply("EINVAL: virtual placement cannot refer to a parent", request.imageId, request);
    }
    const KittyImage* image = storage.findImage(request.imageId, request.imageNumber);
    if (image == nullptr) return reply("ENOENT: image not found", request.imageId, request);
    // From here on the found image's own id is used, since the request may have named the image by
    // number only.
    const uint32_t id = image->id;
    const std::optional<PlacementKey> self =
        request.placementId != 0 ? std::optional(PlacementKey::explicitId(request.placementId, id))
                                 : std::nullopt;

    ImagePlacement placement;
    std::optional<Pin> at;
    if (request.virtualPlacement) {
        placement.location = PlacementLocation::virtualCells;
    } else if (request.parentId != 0) {
        // Invalidated placements go first, so that neither the parent search nor the chain walk
        // can settle on one of them.
        storage.deleteInvalidatedPlacements(list);
        if (storage.findImage(request.parentId) == nullptr) {
            return reply("ENOPARENT: parent image not found", id, request);
        }
        const std::optional<PlacementKey> parent = findParent(storage, request);
        if (!parent) return reply("ENOPARENT: parent placement not found", id, request);
        if (self && *parent == *self) {
            return reply("EINVAL: placement cannot be its own parent", id, request);
        }
        if (const auto failed = checkChain(storage, *parent, self)) return reply(*failed, id, request);
        placement.location = PlacementLocation::relative;
        placement.parent = *parent;
        placement.horizontalOffset = request.horizontalOffset;
        placement.verticalOffset = request.verticalOffset;
    } else {
        placement.location = PlacementLocation::pin;
        placement.horizontalOffset = request.horizontalOffset;
        placement.verticalOffset = request.verticalOffset;
        // Copies the cursor's pin as the anchor. The other two kinds leave it empty.
        at = *screen.cursor().pin;
    }
    const ImageGridMetrics grid = terminal.imageGrid();
    // Keeps the offset inside one cell: with cells 10 pixels wide, 25 becomes 9. The subtracted
    // comparison is 0 for a zero cell width, which prevents unsigned wrap. Without at least one
    // pixel per column the requested value is kept as it is.
    placement.xOffset = grid.widthPx >= grid.cols && grid.cols != 0
                            ? std::min(request.xOffset, grid.cellWidth() - (grid.cellWidth() != 0))
                            : request.xOffset;
    placement.yOffset = grid.heightPx >= grid.rows && grid.rows != 0
                            ? std::min(request.yOffset, grid.cellHeight() - (grid.cellHeight() != 0))
                            : request.yOffset;
    placement.sourceX = request.x;
    placement.sourceY = request.y;
    placement.sourceWidth = request.width;
    placement.sourceHeight = request.height;
    placement.columns = request.columns;
    placement.rows = request.rows;
    placement.z = request.z;

    storage.deleteInvalidatedPlacements(list);
    // An implicit key is taken only now, after all checks, so a refused request does not use one
    // up.
    const PlacementKey key = self ? *self : storage.takeImplicitPlacementKey(id);
    if (Status added = storage.addPlacement(allocator, list, key, placement, at); !added) {
        if (added.error() != CoreError::outOfMemory) {
            logMessage(LogLevel::warning, LogScope::kittyGraphics,
                       "failed to create pin for Kitty graphics err=", added.error());
            return reply("EINVAL: failed to prepare terminal state", id, request);
        }
        return reply("ENOMEM: out of memory", id, request);
    }
    // Relative and virtual placements leave the cursor where it is.
    if (placement.location == PlacementLocation::pin &&
        request.cursorMovement == CursorMovement::after) {
        // The placement is read back because its pin comes from the storage; the local copy was
        // built without one. The image is likewise looked up again by id instead of through the
        // pointer found before the storage changed.
        const std::optional<ImagePlacement> stored = storage.getPlacement(key.placement, key.imageId);
        if (stored && stored->pin != nullptr) moveCursorPast(terminal, *stored, *storage.findImage(id));
    }
    return reply(KittyResponse::ok, id, request);
}

}  // namespace zaririrovi::KittyPlacements
