/*
 * Pins down the positions a shelf packer hands out and the state it keeps between calls. In each
 * test the allocations build on one another, so their order matters and a changed size shifts
 * every later expectation.
 */
#include <gtest/gtest.h>

#include "TermRender/packer/ShelfPacker.h"

namespace TermRender {
namespace {

using Place = ShelfPacker::Place;

TEST(ShelfPackerTest, PlacesLeftToRightWithOnePixelGaps) {
    ShelfPacker packer(2048);
    EXPECT_EQ(packer.allocate(10, 20), (Place{0, 0}));
    EXPECT_EQ(packer.allocate(10, 20), (Place{11, 0}));
    EXPECT_EQ(packer.allocate(10, 20), (Place{22, 0}));
    EXPECT_EQ(packer.rowHeight(), 21);
    EXPECT_EQ(packer.allocate(5, 30), (Place{33, 0}));
    EXPECT_EQ(packer.rowHeight(), 31);
}

TEST(ShelfPackerTest, AFullShelfOpensTheNextBelowTheTallestPlace) {
    ShelfPacker packer(2048);
    EXPECT_EQ(packer.allocate(2047, 7), (Place{0, 0}));
    // The gap is counted even past the last place: 2047 + 1 = 2048. Nothing more fits, and the
    // next shelf starts at 7 + 1 = 8.
    EXPECT_EQ(packer.x(), 2048);
    EXPECT_EQ(packer.allocate(1, 1), (Place{0, 8}));
    // Ending exactly at the right edge fits.
    EXPECT_EQ(packer.allocate(2046, 3), (Place{2, 8}));
}

TEST(ShelfPackerTest, OverflowingTheBottomIsFullButKeepsTheNewShelf) {
    ShelfPacker packer(16);
    EXPECT_EQ(packer.allocate(10, 9), (Place{0, 0}));
    EXPECT_EQ(packer.allocate(10, 6), (Place{0, 10}));  // ends exactly at the bottom edge
    // The second shelf closes at 10 + 6 + 1 = 17, past the height of 16. The failed call has
    // already moved there, so only reset() makes room again.
    EXPECT_EQ(packer.allocate(10, 1), std::nullopt);
    EXPECT_EQ(packer.x(), 0);
    EXPECT_EQ(packer.y(), 17);
    EXPECT_EQ(packer.rowHeight(), 0);
    packer.reset();
    EXPECT_EQ(packer.allocate(15, 15), (Place{0, 0}));
}

}  // namespace
}  // namespace TermRender
