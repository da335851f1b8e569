#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "page-list/Pin.h"
#include "render-state/PlacementDraw.h"
#include "render-state/RenderBuffer.h"
#include "render-state/RenderRow.h"
#include "screen/images/KittyPlacement.h"

namespace zaririrovi {

class ImageStorage;
class Terminal;
struct PageNode;

// The run list of one render-state row as the host reads it (three 64-bit words).
struct PlacementRunList {
    const VirtualPlacementRun* runs = nullptr;
    uint64_t count = 0;
    uint64_t capacity = 0;
};

// The kitty image placements of a render state, ready for drawing: the draw records of the
// ordinary placements that touch the viewport, and the resolution of the rows' placeholder runs.
//
// Ordinary placements are looked up in the image storage only when the storage or the terminal's
// geometry changed (a forced pass); every other pass only places the entries it kept, through an
// index of the page nodes in view. Runs are resolved only when some row's runs changed. The
// generation moves whenever what the host draws may have changed, and only then.
//
// Invariants: an entry's pin belongs to a placement that still exists (any change of the storage
// moves its generation stamp and forces the entries to be rebuilt); run-list slots have room for
// every row of the state's table.
class RenderPlacements final {
  public:
    // What the pass needs of the update that runs it.
    struct Pass {
        std::span<RenderRow> table;
        uint16_t marginAbove = 0;
        bool full = false;
        bool rowsRebuilt = false;
    };

    // Decides whether the placements must be worked out again and does it. OutOfMemory leaves
    // the next pass forced.
    Status update(Allocator& allocator, Terminal& terminal, const Pass& pass) noexcept;
    // Some row's runs changed: they must be resolved again.
    void markRunsChanged() noexcept { runsChanged_ = true; }

    // Room for the run-list slots of rows rows (growing to grown when it must grow).
    bool reserveRows(Allocator& allocator, size_t rows, size_t grown) noexcept {
        return runLists_.reserve(allocator, rows, grown);
    }
    // Points the run-list slots at the rows' run lists; the rows must fit the reserved room.
    void publishRuns(std::span<const RenderRow> table) noexcept;

    std::span<const PlacementRunList> runLists() const noexcept {
        return {runLists_.data(), runLists_.size()};
    }
    std::span<const PlacementDraw> draws() const noexcept { return {draws_.data(), draws_.size()}; }
    uint64_t generation() const noexcept { return generation_; }

    void release(Allocator& allocator) noexcept;

  private:
    // An ordinary placement that can be drawn, with the anchor it is placed from.
    struct Entry {
        const Pin* pin = nullptr;  // when anchored at a pin
        PlacementKey virtualRoot;  // when anchored at a virtual placement
        PlacementDraw draw;
        int32_t offsetX = 0;  // cells, accumulated along the parent chain
        int32_t offsetY = 0;
        bool anchoredAtPin = true;
    };
    // A page node in view and the first table row it holds.
    struct NodeMark {
        const PageNode* node = nullptr;
        uint32_t tableRow = 0;
        uint16_t nodeRow = 0;
    };

    Status rebuildEntries(Allocator& allocator, const ImageStorage& storage,
                          const ImageGridMetrics& grid) noexcept;
    void resolveRuns(std::span<RenderRow> table, const ImageStorage& storage,
                     const ImageGridMetrics& grid) noexcept;
    Status buildNodeIndex(Allocator& allocator, std::span<const RenderRow> table) noexcept;
    Status placeEntries(Allocator& allocator, std::span<const RenderRow> table,
                        uint16_t marginAbove, uint16_t columns) noexcept;
    // The table row of the pin's row, when its node is in view or near enough to reach it.
    std::optional<int64_t> tableRowOf(const Pin& pin, uint32_t visibleRows,
                                      const Entry& entry) const noexcept;

    RenderBuffer<Entry> entries_;
    uint32_t virtualAnchored_ = 0;
    RenderBuffer<PlacementDraw> draws_;
    RenderBuffer<PlacementDraw> previousDraws_;
    RenderBuffer<NodeMark> nodeIndex_;
    RenderBuffer<PlacementRunList> runLists_;
    // What the entries were built from.
    uint64_t storageStamp_ = 0;
    uint32_t widthPx_ = 0;
    uint32_t heightPx_ = 0;
    uint16_t columns_ = 0;
    uint16_t rows_ = 0;
    bool forceNext_ = false;
    uint64_t contentMoves_ = 0;
    bool runsChanged_ = false;
    uint64_t generation_ = 0;
};

}  // namespace zaririrovi
