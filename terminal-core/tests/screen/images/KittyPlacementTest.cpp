/*
 * Checks how a placed image is measured in pixels and cells, and what happens to it when a region
 * scrolls. The size tests run the calculations on bare ImagePlacement values; the tests on the
 * KittyPlacementGrid fixture store images, pin placements to a page list and scroll parts of it. A
 * region scroll has two steps: adjustPlacementsForScroll crops or deletes placements at once and
 * returns the row changes as PlacementMoves, and the pins reach their new rows only when apply
 * runs on the list. So crops can be read before apply, but rows only after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "screen/images/ImageStorage.h"
#include "screen/images/KittyPlacement.h"
#include "support/ImageStorageTestSupport.h"
#include "support/LogCapture.h"

namespace zaririrovi::testing {
namespace {

// --- sizes

struct SizeCase {
    const char* name;
    ImagePlacement placement;
    uint32_t imageWidth, imageHeight;
    ImageGridMetrics grid;
    PixelSize pixels;
    GridSize cells;
};

// A zero on one side asks for that side to be derived from the other, keeping the source's aspect
// ratio.
ImagePlacement sized(uint32_t columns, uint32_t rows) {
    ImagePlacement p;
    p.columns = columns;
    p.rows = rows;
    return p;
}

// A zero width or height means the rest of the image: at x 50 in a 200-pixel image, width 0 covers
// 150 pixels.
ImagePlacement withSource(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    ImagePlacement p;
    p.sourceX = x;
    p.sourceY = y;
    p.sourceWidth = w;
    p.sourceHeight = h;
    return p;
}

ImagePlacement withOffsets(ImagePlacement p, uint32_t x, uint32_t y) {
    p.xOffset = x;
    p.yOffset = y;
    return p;
}

// 100 × 100 pixels over 10 columns and 5 rows, so a cell measures 10 × 20 pixels.
constexpr ImageGridMetrics cells10x20{100, 100, 10, 5};

TEST(KittyPlacementSize, PixelAndGridSizes) {
    // Cell counts round up: ten columns make 100 pixels, a 200 × 100 image becomes 50 high, and 50
    // / 20 needs three rows. Offsets are limited to one pixel less than the cell, so 25 counts as
    // 19 and two rows leave 40 - 19 = 21 pixels. The last case saturates at the 32-bit maximum
    // instead of wrapping.
    const std::vector<SizeCase> cases = {
        {"columns only scale the height", sized(10, 0), 200, 100, cells10x20, {100, 50}, {10, 3}},
        {"rows only scale the width", sized(0, 2), 200, 100, cells10x20, {80, 40}, {8, 2}},
        {"both requested minus the offsets", withOffsets(sized(4, 2), 3, 25), 200, 100,
         cells10x20, {37, 21}, {4, 2}},
        {"source from x to the edge", withSource(50, 0, 0, 0), 200, 100, cells10x20, {150, 100},
         {15, 5}},
        {"source wider than what is left", withSource(50, 10, 500, 30), 200, 100, cells10x20,
         {150, 30}, {15, 2}},
        {"source starting past the image", withSource(300, 0, 0, 0), 200, 100, cells10x20,
         {0, 100}, {0, 5}},
        {"offset counts towards the cells", withOffsets(ImagePlacement{}, 5, 0), 10, 20,
         cells10x20, {10, 20}, {2, 1}},
        {"offset limited to the cell", withOffsets(ImagePlacement{}, 50, 50), 10, 20, cells10x20,
         {10, 20}, {2, 2}},
        {"grid narrower in pixels than columns", sized(10, 0), 200, 100, {5, 100, 10, 5}, {0, 0},
         {0, 0}},
        {"no cells for a grid smaller in pixels", ImagePlacement{}, 200, 100, {5, 3, 10, 5},
         {200, 100}, {0, 0}},
        {"overflowing columns saturate", sized(0xFFFFFFFFu, 0), 10, 10, cells10x20,
         {0xFFFFFFFFu, 0xFFFFFFFFu}, {429'496'730u, 214'748'365u}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.placement.pixelSize(c.imageWidth, c.imageHeight, c.grid), c.pixels);
        // Checked apart from the pixel size because the two can differ: a grid of 5 × 3 pixels has
        // zero-sized cells, so the image keeps its 200 × 100 pixels but covers no cells.
        EXPECT_EQ(c.placement.gridSize(c.imageWidth, c.imageHeight, c.grid), c.cells);
    }
}

// The image is 10 × 40 pixels. With requested rows the source shrinks in proportion, one row of
// two leaving 20 pixels; with derived rows it shrinks to the pixels that fit in the rows left, and
// rows stays zero.
TEST(KittyPlacementSize, CropBottomForScroll) {
    struct Case {
        const char* name;
        ImagePlacement placement;
        uint32_t pushedOut, placementRows;
        bool kept;
        uint32_t sourceY, sourceHeight, rows;
    };
    ImagePlacement requested = sized(0, 2);
    // An offset of 19 in a 20-pixel cell leaves one pixel of the first row for the image, hence
    // the source height of 1.
    ImagePlacement offsetNearCell = withOffsets(ImagePlacement{}, 0, 19);
    const std::vector<Case> cases = {
        {"requested rows drop their share", requested, 1, 2, true, 0, 20, 1},
        {"derived rows keep what fits", ImagePlacement{}, 1, 2, true, 0, 20, 0},
        {"offset eats into what is kept", offsetNearCell, 1, 2, true, 0, 1, 0},
        {"no room left below the offset", offsetNearCell, 3, 3, false, 0, 0, 0},
        {"nothing of the source left", withSource(0, 40, 0, 0), 1, 2, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // cropBottomForScroll changes the placement it is called on, so it works on a copy of the
        // case.
        ImagePlacement p = c.placement;
        ASSERT_EQ(p.cropBottomForScroll(10, 40, cells10x20, c.pushedOut, c.placementRows), c.kept);
        if (c.kept) {
            EXPECT_EQ(p.sourceY, c.sourceY);
            EXPECT_EQ(p.sourceHeight, c.sourceHeight);
            // The placement had a source width of zero; cropping writes the resolved width into
            // it.
            EXPECT_EQ(p.sourceWidth, 10u);
            EXPECT_EQ(p.rows, c.rows);
        }
    }
}

// --- rectangles and scrolling, on a list

using KittyPlacementGrid = ImageStorageTest;

TEST_F(KittyPlacementGrid, GridRectFollowsThePinAndStopsAtEdges) {
    make(10, 5);
    store(1, 1, 30, 40);  // 3 × 2 cells
    // Three columns from column 8 would end at 10, and two rows from row 4 would end at 5; both
    // rectangles are cut at the last column 9 and the last row 4.
    const PlacementKey nearRight = placeAt(1, 1, 8, 1);
    const PlacementKey nearBottom = placeAt(1, 2, 0, 4);
    const auto rect = [&](const PlacementKey& key) {
        return storage.getPlacement(key.placement, key.imageId)->gridRect(30, 40, cells10x20);
    };
    std::optional<GridRect> r = rect(nearRight);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(list->pointFromPin(PointTag::active, r->bottomRight), (Point{PointTag::active, 9, 2}));
    r = rect(nearBottom);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(list->pointFromPin(PointTag::active, r->bottomRight), (Point{PointTag::active, 2, 4}));

    ImagePlacement garbage = *storage.getPlacement(nearRight.placement, nearRight.imageId);
    // Only the copied placement is pointed at a local pin, so the stored one stays intact for the
    // lookups of nearRight below.
    Pin lost = *garbage.pin;
    lost.garbage = true;
    garbage.pin = &lost;
    EXPECT_FALSE(garbage.gridRect(30, 40, cells10x20).has_value());
    ImagePlacement virtualOne;
    virtualOne.location = PlacementLocation::virtualCells;
    EXPECT_FALSE(virtualOne.gridRect(30, 40, cells10x20).has_value());
    EXPECT_FALSE(rect(nearRight).value().topLeft.garbage);
    EXPECT_FALSE(storage.getPlacement(nearRight.placement, nearRight.imageId)
                     ->gridRect(0, 40, cells10x20)
                     .has_value());  // no columns
}

// 10 columns × 12 rows of 10 × 20 pixel cells.
constexpr ImageGridMetrics scrollGrid{100, 240, 10, 12};
// Both ends are inclusive: rows 5 to 10 and columns 0 to 9, the full width.
constexpr ScrollingRegion rows5to10{5, 10, 0, 9};

// Two rows leave at row 5: the three-row placement there loses 40 of its 60 source pixels and
// keeps one row, the two-row one disappears, and the one at row 8 moves to 6.
TEST_F(KittyPlacementGrid, RegionScrollUpClipsMovesAndDeletes) {
    make(10, 12);
    store(1, 1, 10, 60);  // 3 rows
    store(2, 1, 10, 40);  // 2 rows
    store(3, 1, 10, 20);  // 1 row
    const PlacementKey clipped = placeAt(1, 1, 0, 5, 0, 3);
    const PlacementKey clippedDerived = placeAt(1, 2, 3, 5);
    const PlacementKey gone = placeAt(2, 1, 2, 5, 0, 2);
    const PlacementKey child = placeRelative(3, 9, gone);
    const PlacementKey moved = placeAt(3, 1, 4, 8);
    const PlacementKey above = placeAt(3, 2, 0, 2);
    (void)child;
    const uint64_t countBefore = storage.changeCount();

    PlacementMoves moves =
        storage.adjustPlacementsForScroll(general, *list, scrollGrid, rows5to10, -2, false);
    // Crops, deletions and a move together raise the counter by one, not once per placement.
    EXPECT_EQ(storage.changeCount(), countBefore + 1);
    EXPECT_FALSE(storage.getPlacement(gone.placement, gone.imageId).has_value());
    EXPECT_EQ(storage.placementCount(), 4u);  // the child went with its parent
    EXPECT_EQ(storage.findImage(2)->placementCount(), 0u);

    const ImagePlacement top = *storage.getPlacement(clipped.placement, clipped.imageId);
    EXPECT_EQ(top.rows, 1u);
    EXPECT_EQ(top.sourceY, 40u);
    EXPECT_EQ(top.sourceHeight, 20u);
    const ImagePlacement derived =
        *storage.getPlacement(clippedDerived.placement, clippedDerived.imageId);
    EXPECT_EQ(derived.rows, 0u);
    EXPECT_EQ(derived.sourceY, 40u);
    EXPECT_EQ(derived.sourceHeight, 20u);

    moves.apply(*list);
    EXPECT_TRUE(moves.empty());
    // A clipped placement stays at the region's top row, because the part that scrolled past it
    // has been cut off.
    EXPECT_EQ(activeRow(clipped), 5u);
    EXPECT_EQ(activeRow(clippedDerived), 5u);
    EXPECT_EQ(activeRow(moved), 6u);
    EXPECT_EQ(activeRow(above), 2u);
    EXPECT_EQ(storage.getPlacement(moved.placement, moved.imageId)->pin->x, 4u);
}

TEST_F(KittyPlacementGrid, RegionScrollDownCropsTheBottom) {
    make(10, 12);
    store(2, 1, 10, 40);  // 2 rows
    // Rows 9 and 10 would move to 11 and 12, wholly below the region. The next placement's rows 8
    // and 9 go to 10 and 11, so one is cropped and the source height drops from 40 to 20.
    const PlacementKey pushedOut = placeAt(2, 1, 0, 9, 0, 2);
    const PlacementKey cropped = placeAt(2, 2, 1, 8, 0, 2);
    const PlacementKey croppedDerived = placeAt(2, 3, 2, 8);
    PlacementMoves moves =
        storage.adjustPlacementsForScroll(general, *list, scrollGrid, rows5to10, 2, true);
    EXPECT_FALSE(storage.getPlacement(pushedOut.placement, pushedOut.imageId).has_value());
    const ImagePlacement a = *storage.getPlacement(cropped.placement, cropped.imageId);
    EXPECT_EQ(a.rows, 1u);
    EXPECT_EQ(a.sourceHeight, 20u);
    const ImagePlacement b = *storage.getPlacement(croppedDerived.placement, croppedDerived.imageId);
    EXPECT_EQ(b.sourceHeight, 20u);
    moves.apply(*list);
    EXPECT_EQ(activeRow(cropped), 10u);
    EXPECT_EQ(activeRow(croppedDerived), 10u);
}

TEST_F(KittyPlacementGrid, MarginsDecideWhatIsInside) {
    make(10, 12);
    store(3, 1, 30, 20);  // 3 columns, 1 row
    const PlacementKey inside = placeAt(3, 1, 2, 7);
    const PlacementKey acrossRight = placeAt(3, 2, 4, 7);
    const PlacementKey leftOfRegion = placeAt(3, 3, 0, 7);
    // A placement moves only if its whole width lies within columns 1 to 5: columns 2 to 4 do,
    // while 4 to 6 and 0 to 2 cross a margin.
    const ScrollingRegion region{5, 10, 1, 5};
    PlacementMoves moves =
        storage.adjustPlacementsForScroll(general, *list, scrollGrid, region, -1, false);
    moves.apply(*list);
    EXPECT_EQ(activeRow(inside), 6u);
    EXPECT_EQ(activeRow(acrossRight), 7u);
    EXPECT_EQ(activeRow(leftOfRegion), 7u);
}

TEST_F(KittyPlacementGrid, WholeScreenScrollChangesNothing) {
    make(10, 12);
    store(1, 1, 10, 60);
    const PlacementKey key = placeAt(1, 1, 0, 0, 0, 3);
    const uint64_t countBefore = storage.changeCount();
    PlacementMoves moves = storage.adjustPlacementsForScroll(
        general, *list, scrollGrid, ScrollingRegion::full(12, 10), -2, false);
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(storage.changeCount(), countBefore);
    EXPECT_EQ(storage.getPlacement(key.placement, key.imageId)->rows, 3u);
}

TEST_F(KittyPlacementGrid, ScrollWithoutMemoryStillClipsAndLogs) {
    make(10, 12);
    LogCapture log;
    store(1, 1, 10, 60);
    const PlacementKey clipped = placeAt(1, 1, 0, 5, 0, 3);
    const PlacementKey moved = placeAt(1, 2, 0, 7, 0, 1);
    // Failures begin after the placements exist and end right after the scroll, so they hit only
    // the adjustment.
    general.failAll(true);
    PlacementMoves moves =
        storage.adjustPlacementsForScroll(general, *list, scrollGrid, rows5to10, -2, false);
    general.failAll(false);
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(log.has("kitty_gfx", "OOM adjusting image placement for scroll"));
    // The crop is made in the stored placement and survives the failure; only the recorded move is
    // lost.
    EXPECT_EQ(storage.getPlacement(clipped.placement, clipped.imageId)->rows, 1u);
    moves.apply(*list);
    EXPECT_EQ(activeRow(moved), 7u);  // left where it was
}

}  // namespace
}  // namespace zaririrovi::testing
