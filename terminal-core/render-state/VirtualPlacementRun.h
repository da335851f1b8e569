#pragma once

#include <cstddef>
#include <cstdint>

namespace zaririrovi {

// Consecutive kitty placeholder cells of one row that show one horizontal slice of one image
// row: what the cells say (image id, placement id, image row and first image column, where the
// run starts and how many cells it covers) and, once resolved, which part of which image is
// drawn where. The host reads these records as they are (88 bytes, little-endian).
struct VirtualPlacementRun {
    enum class State : uint8_t { unresolved = 0, resolved = 2 };

    // Resolution results, zero until resolved.
    uint64_t placementKey = 0;  // the virtual placement's key (id x 2 + 1 for a client id)
    uint64_t foundImageId = 0;
    uint8_t found = 0;  // the virtual placement exists
    uint8_t reserved0[7] = {};
    uint64_t imageReference = 0;
    // Where the slice is drawn, in screen pixels from the run's first cell.
    int32_t destinationX = 0;
    int32_t destinationY = 0;
    int32_t destinationWidth = 0;
    int32_t destinationHeight = 0;
    // Which part of the image, in image pixels.
    uint32_t sourceX = 0;
    uint32_t sourceY = 0;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;

    // What the cells say.
    uint32_t imageId = 0;      // low 24 bits from the foreground colour, high 8 from a mark
    uint32_t placementId = 0;  // from the underline colour; 0 when none
    uint32_t imageRow = 0;
    uint32_t imageColumn = 0;  // of the first cell
    uint16_t column = 0;       // first grid column
    uint16_t cells = 0;
    State state = State::unresolved;
    uint8_t reserved1[3] = {};

    // Forgets a previous resolution; what the cells say stays.
    void clearResolution() noexcept {
        VirtualPlacementRun fresh;
        fresh.imageId = imageId;
        fresh.placementId = placementId;
        fresh.imageRow = imageRow;
        fresh.imageColumn = imageColumn;
        fresh.column = column;
        fresh.cells = cells;
        *this = fresh;
    }
};

static_assert(sizeof(VirtualPlacementRun) == 88);
static_assert(offsetof(VirtualPlacementRun, imageReference) == 24);
static_assert(offsetof(VirtualPlacementRun, sourceX) == 48);
static_assert(offsetof(VirtualPlacementRun, imageId) == 64);
static_assert(offsetof(VirtualPlacementRun, column) == 80);
static_assert(offsetof(VirtualPlacementRun, state) == 84);

}  // namespace zaririrovi
