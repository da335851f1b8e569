// The placement pass of a render-state update: entries from the image storage, runs resolved,
// entries placed in the viewport.
#include "render-state/RenderPlacements.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "base/CoreLog.h"
#include "page-list/PageNode.h"
#include "render-state/PlacementGeometry.h"
#include "screen/images/ImageStorage.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

namespace {

// Parents followed from a relative placement before it is given up.
constexpr int maxParentLookups = 8;

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and then clamped:
// 2147483647 + 1 stays 2147483647 instead of wrapping to a large negative offset.
int32_t saturatingAdd(int32_t a, int32_t b) noexcept {
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Guards the narrowing casts in placeEntries, which works out its positions in 64 bits.
bool fitsI32(int64_t value) noexcept {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// Tested while the entries are built. The garbage mark can still be set later, so placeEntries
// looks at it again before it uses a kept pin.
bool usablePin(const Pin* pin) noexcept {
    return pin != nullptr && !pin->garbage && pin->node != nullptr;
}

// The placement a relative one hangs from, with the cell offsets gathered on the way.
struct ChainRoot {
    // Kept by an entry as its virtualRoot when the root is a virtual placement; placeEntries
    // matches it against the placement key and image id that resolveRuns stored in the runs.
    PlacementKey key;
    ImagePlacement placement;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

// Walks from parent to parent until one is not relative; that one, at a pin or virtual, is the
// root. A missing parent gives no root. The bound on lookups also ends cycles: two placements that
// name each other as parent give none after eight lookups. Up to seven relative parents may lie
// between the placement and its root.
std::optional<ChainRoot> rootOf(const ImageStorage& storage,
                                const ImagePlacement& placement) noexcept {
    ChainRoot root;
    // The placement's own offset is the starting value, because the loop adds only those of
    // relative parents; the root's offset is not added. With an own offset of 2 and one relative
    // parent offset by 3, the result is 5.
    root.offsetX = placement.horizontalOffset;
    root.offsetY = placement.verticalOffset;
    PlacementKey parent = placement.parent;
    for (int lookups = 0; lookups < maxParentLookups; ++lookups) {
        const std::optional<ImagePlacement> found =
            storage.getPlacement(parent.placement, parent.imageId);
        if (!found) return std::nullopt;
        if (found->location != PlacementLocation::relative) {
            root.key = parent;
            root.placement = *found;
            return root;
        }
        root.offsetX = saturatingAdd(root.offsetX, found->horizontalOffset);
        root.offsetY = saturatingAdd(root.offsetY, found->verticalOffset);
        parent = found->parent;
    }
    return std::nullopt;
}

// The virtual placement a run draws: the one with the run's client placement id; a run without
// one (the program set no underline colour) takes the image's virtual placement with the lowest
// key, so that an image placed virtually without an id still shows.
std::optional<PlacementKey> virtualPlacementOf(const ImageStorage& storage,
                                               const VirtualPlacementRun& run) noexcept {
    const PlacementKey named = PlacementKey::explicitId(run.placementId, run.imageId);
    const std::optional<ImagePlacement> placement =
        storage.getPlacement(named.placement, named.imageId);
    // The id may also name an ordinary placement, which has no grid of placeholder cells and so
    // does not count as a match.
    if (placement && placement->location == PlacementLocation::virtualCells) return named;
    // A run that names an id gets that placement or nothing; only id 0 falls through to the search
    // below.
    if (run.placementId != 0) return std::nullopt;
    // Taking the lowest key makes the choice independent of the order in which the storage visits
    // its placements.
    std::optional<PlacementKey> lowest;
    storage.forEachPlacement([&](const PlacementKey& key, const ImagePlacement& candidate) {
        if (key.imageId == run.imageId && candidate.location == PlacementLocation::virtualCells &&
            (!lowest || key.placement < lowest->placement)) {
            lowest = key;
        }
    });
    return lowest;
}

}  // namespace

// Works in three stages, each skipped when its inputs are unchanged: entries from the storage,
// resolution of the runs, then positions. Runs come before positions because entries that hang
// from a virtual placement are located through the resolved runs.
Status RenderPlacements::update(Allocator& allocator, Terminal& terminal,
                                const Pass& pass) noexcept {
    const ImageStorage& storage = terminal.screen().images();
    const ImageGridMetrics grid = terminal.imageGrid();
    // A move of changeStamp rebuilds the entries, whereas changeCount below only has them placed
    // again. A new column or row count is acted on only in a full pass, a new pixel size in any
    // pass.
    const bool forced = forceNext_ || storage.changeStamp() != storageStamp_ ||
                        grid.widthPx != widthPx_ || grid.heightPx != heightPx_ ||
                        (pass.full && (grid.cols != columns_ || grid.rows != rows_));
    // Rebuilt rows matter here only when some entry hangs from placeholder cells, since those
    // entries take their position from the rows' runs.
    const bool placeAgain =
        !entries_.empty() && (pass.full || storage.changeCount() != contentMoves_ ||
                              (pass.rowsRebuilt && virtualAnchored_ > 0));
    if (!forced && !runsChanged_ && !placeAgain) {
        return Status::success();
    }

    // Until this pass completes, the next one starts over.
    forceNext_ = true;
    if (forced) {
        if (Status built = rebuildEntries(allocator, storage, grid); !built) return built;
        storageStamp_ = storage.changeStamp();
        widthPx_ = grid.widthPx;
        heightPx_ = grid.heightPx;
        columns_ = grid.cols;
        rows_ = grid.rows;
    }
    // Remembered before runsChanged_ is cleared, because the generation test at the end needs it.
    // If placing fails after this point, forceNext_ makes the next pass resolve the runs again.
    const bool resolved = forced || runsChanged_;
    if (resolved) {
        runsChanged_ = false;
        resolveRuns(pass.table, storage, grid);
    }
    // The swap keeps the last list for comparison and reuses the capacity of both buffers. After a
    // failed pass the last list may be partial; the forced pass that follows moves the generation
    // whatever the comparison says.
    std::swap(draws_, previousDraws_);
    draws_.clear();
    if (!entries_.empty()) {
        if (Status placed = placeEntries(allocator, pass.table, pass.marginAbove, grid.cols);
            !placed) {
            return placed;
        }
    }
    contentMoves_ = storage.changeCount();
    forceNext_ = false;
    // With no entries left draws_ is empty here, so a placement that went away shows up as a
    // difference in size.
    const bool drawsChanged = draws_.size() != previousDraws_.size() ||
                              !std::equal(draws_.begin(), draws_.end(), previousDraws_.begin());
    // Resolved runs are not compared with their former values, so resolving them counts as a
    // change even when the draw records are equal.
    if (resolved || drawsChanged) {
        ++generation_;
    }
    return Status::success();
}

// Keeps the placements that have a usable anchor and a draw record; the others are passed over
// without an error. Entries hold pointers to the placements' pins, not copies, so a pin that moves
// is followed without a rebuild.
Status RenderPlacements::rebuildEntries(Allocator& allocator, const ImageStorage& storage,
                                        const ImageGridMetrics& grid) noexcept {
    entries_.clear();
    virtualAnchored_ = 0;
    Status status;
    storage.forEachPlacement([&](const PlacementKey& key, const ImagePlacement& placement) {
        // The callback cannot stop the walk, so after a failed push it skips whatever remains.
        // Virtual placements get no entry: they are drawn through their runs.
        if (!status.ok() || placement.location == PlacementLocation::virtualCells) return;
        Entry entry;
        PlacementDraw::Kind kind = PlacementDraw::Kind::pin;
        const Pin* anchor = placement.pin;
        if (placement.location == PlacementLocation::relative) {
            const std::optional<ChainRoot> root = rootOf(storage, placement);
            if (!root) return;
            kind = PlacementDraw::Kind::relative;
            entry.offsetX = root->offsetX;
            entry.offsetY = root->offsetY;
            anchor = root->placement.pin;
            if (root->placement.location == PlacementLocation::virtualCells) {
                entry.anchoredAtPin = false;
                entry.virtualRoot = root->key;
            }
        }
        // Covers ordinary placements and relative ones whose root has a pin. A virtual root is
        // located later through the runs in view.
        if (entry.anchoredAtPin) {
            if (!usablePin(anchor)) return;
            entry.pin = anchor;
        }
        const KittyImage* image = storage.findImage(key.imageId);
        if (image == nullptr) return;
        // The record is made from the placement itself and its own image; the root supplies only
        // the anchor and the offsets.
        const std::optional<PlacementDraw> draw =
            PlacementGeometry::drawRecord(key, placement, *image, grid, kind);
        if (!draw) return;
        entry.draw = *draw;
        if (!entries_.push(allocator, entry)) {
            status = CoreError::outOfMemory;
            return;
        }
        // Counted after the push, so that the number matches the entries actually kept.
        if (!entry.anchoredAtPin) ++virtualAnchored_;
    });
    return status;
}

void RenderPlacements::resolveRuns(std::span<RenderRow> table, const ImageStorage& storage,
                                   const ImageGridMetrics& grid) noexcept {
    for (RenderRow& row : table) {
        for (VirtualPlacementRun& run : row.runs) {
            // Cleared first, because the early exits below would otherwise leave a run with the
            // resolution of an earlier pass.
            run.clearResolution();
            const std::optional<PlacementKey> key = virtualPlacementOf(storage, run);
            if (!key) continue;
            run.placementKey = key->placement;
            run.foundImageId = run.imageId;
            // Set before the image is looked at: a relative placement can hang from this run even
            // when the virtual placement's own image is missing or not yet drawable.
            run.found = 1;
            const KittyImage* image = storage.findImage(run.imageId);
            if (image == nullptr || !PlacementGeometry::drawable(*image)) continue;
            const std::optional<ImagePlacement> placement =
                storage.getPlacement(key->placement, key->imageId);
            // A refused grid costs only this run its image; it is logged and the pass goes on.
            if (PlacementGeometry::fitRun(run, *placement, *image, grid) ==
                PlacementGeometry::RunFit::gridTooLarge) {
                logMessage(
                    LogLevel::warning, LogScope::renderState,
                    "error resolving virtual placement err=", CoreError::placementGridOutOfBounds);
            }
        }
    }
}

// Makes one mark for each stretch of table rows that share a node. If rows 0 to 9 show node A from
// its row 40 and the rest show node B from its row 0, the marks are {A, 0, 40} and {B, 10, 0}.
// Rows without a node are skipped.
Status RenderPlacements::buildNodeIndex(Allocator& allocator,
                                        std::span<const RenderRow> table) noexcept {
    nodeIndex_.clear();
    for (uint32_t i = 0; i < table.size(); ++i) {
        const Pin& source = table[i].source;
        if (source.node == nullptr || (i > 0 && source.node == table[i - 1].source.node)) continue;
        if (!nodeIndex_.push(allocator, NodeMark{source.node, i, source.y})) {
            return CoreError::outOfMemory;
        }
    }
    return Status::success();
}

// The result may lie outside the table, negative or past its end; placeEntries decides whether the
// image still touches the view.
std::optional<int64_t> RenderPlacements::tableRowOf(const Pin& pin, uint32_t visibleRows,
                                                    const Entry& entry) const noexcept {
    for (const NodeMark& mark : nodeIndex_) {
        // With the mark {A, 0, 40}, a pin on row 43 of A gives table row 3, and one on row 38
        // gives -2, above the view.
        if (mark.node == pin.node) return int64_t{mark.tableRow} + pin.y - mark.nodeRow;
    }
    if (nodeIndex_.empty()) return std::nullopt;

    // Above the view, as far as an image hanging from there could reach into it.
    const NodeMark& first = nodeIndex_[0];
    // An image 5 rows high with an offset of 2 reaches the view from table row -6 but not from -7,
    // so the walk need not go further. A negative offset would only lift it more and counts as 0.
    const int64_t reach = int64_t{entry.draw.gridRows} + std::max(entry.offsetY, 0);
    int64_t nodeTop = int64_t{first.tableRow} - first.nodeRow;
    for (const PageNode* node = first.node->prev; node != nullptr && -nodeTop < reach;
         node = node->prev) {
        nodeTop -= node->rows();
        if (node == pin.node) return nodeTop + pin.y;
    }
    // Below it, when the placement is shifted up by its offset.
    if (entry.offsetY < 0) {
        const NodeMark& last = nodeIndex_[nodeIndex_.size() - 1];
        // With 24 rows and an offset of -3 the limit is 27: an anchor on row 26 lands on row 23,
        // the last visible one, while row 27 lands just outside.
        const int64_t limit = int64_t{visibleRows} - entry.offsetY;
        nodeTop = int64_t{last.tableRow} - last.nodeRow + last.node->rows();
        for (const PageNode* node = last.node->next; node != nullptr && nodeTop < limit;
             node = node->next) {
            if (node == pin.node) return nodeTop + pin.y;
            nodeTop += node->rows();
        }
    }
    return std::nullopt;
}

// Finds each entry's anchor cell in the table, adds its offsets and emits a record if the result
// overlaps the view. An entry without an anchor in reach is skipped but kept for later passes.
Status RenderPlacements::placeEntries(Allocator& allocator, std::span<const RenderRow> table,
                                      uint16_t marginAbove, uint16_t columns) noexcept {
    const bool anyPinned = std::any_of(entries_.begin(), entries_.end(),
                                       [](const Entry& entry) { return entry.anchoredAtPin; });
    if (anyPinned) {
        if (Status indexed = buildNodeIndex(allocator, table); !indexed) return indexed;
    }
    const auto visibleRows = static_cast<uint32_t>(table.size());
    for (const Entry& entry : entries_) {
        std::optional<int64_t> row;
        int64_t column = 0;
        if (entry.anchoredAtPin) {
            // Its row was discarded since the entries were made: nothing left to show.
            if (entry.pin->garbage) continue;
            row = tableRowOf(*entry.pin, visibleRows, entry);
            column = entry.pin->x;
        } else {
            // The first cell of the image's placeholders in view.
            for (uint32_t i = 0; i < table.size(); ++i) {
                for (const VirtualPlacementRun& run : table[i].runs) {
                    if (run.found == 0 || run.foundImageId != entry.virtualRoot.imageId ||
                        run.placementKey != entry.virtualRoot.placement) {
                        continue;
                    }
                    // The row is that of the topmost matching run, the column the smallest over
                    // all matching runs: runs at row 2, column 5 and row 3, column 4 anchor the
                    // image at row 2, column 4.
                    column = row ? std::min<int64_t>(column, run.column) : run.column;
                    if (!row) row = i;
                }
            }
        }
        if (!row) continue;
        const int64_t y = *row + entry.offsetY;
        const int64_t x = column + entry.offsetX;
        // Ranges are half open: an image 3 rows high at y = -3 covers -3 to -1 and is dropped,
        // while at y = -2 its last row shows.
        if (y >= visibleRows || y + entry.draw.gridRows <= 0 || x + entry.draw.gridColumns <= 0 ||
            x >= columns || !fitsI32(y - marginAbove) || !fitsI32(x)) {
            continue;
        }
        PlacementDraw draw = entry.draw;
        draw.viewportColumn = static_cast<int32_t>(x);
        // The overlap was tested in table rows, which include the margin above; the host gets rows
        // counted from the viewport's top, so a position in that margin is negative.
        draw.viewportRow = static_cast<int32_t>(y - marginAbove);
        if (!draws_.push(allocator, draw)) return CoreError::outOfMemory;
    }
    return Status::success();
}

// The slots point into the rows' own buffers, so this must run again after rows were rebuilt,
// moved or released. Setting the size does not allocate: reserveRows must have made the room
// before.
void RenderPlacements::publishRuns(std::span<const RenderRow> table) noexcept {
    runLists_.resize(static_cast<uint32_t>(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        const RenderBuffer<VirtualPlacementRun>& runs = table[i].runs;
        runLists_[i] = PlacementRunList{runs.data(), runs.size(), runs.capacity()};
    }
}

// Meant for the end of the object's life. Only the buffers are freed; the stamps and flags stay,
// so a later update could not tell that the entries are gone.
void RenderPlacements::release(Allocator& allocator) noexcept {
    entries_.release(allocator);
    draws_.release(allocator);
    previousDraws_.release(allocator);
    nodeIndex_.release(allocator);
    runLists_.release(allocator);
}

}  // namespace zaririrovi
