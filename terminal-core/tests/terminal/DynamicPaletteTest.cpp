#include <gtest/gtest.h>

#include <utility>

#include "support/FailingAllocator.h"
#include "terminal/DynamicPalette.h"
#include "terminal/TerminalColors.h"

namespace zaririrovi {
namespace {

using testing::FailingAllocator;

ColorRgb rgb(uint32_t value) {
    return ColorRgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value)};
}

Palette shifted(uint8_t delta) {
    Palette table = builtinPalette;
    for (ColorRgb& entry : table) entry.red = static_cast<uint8_t>(entry.red + delta);
    return table;
}

TEST(BuiltinPalette, FixedEntries) {
    struct Case {
        size_t index;
        uint32_t value;
    };
    const Case cases[] = {
        // The 16 base colours.
        {0, 0x1d1f21},
        {1, 0xcc6666},
        {2, 0xb5bd68},
        {3, 0xf0c674},
        {4, 0x81a2be},
        {5, 0xb294bb},
        {6, 0x8abeb7},
        {7, 0xc5c8c6},
        {8, 0x666666},
        {9, 0xd54e53},
        {10, 0xb9ca4a},
        {11, 0xe7c547},
        {12, 0x7aa6da},
        {13, 0xc397d8},
        {14, 0x70c0b1},
        {15, 0xeaeaea},
        // The cube: 16 + 36r + 6g + b over the levels 00 5f 87 af d7 ff.
        {16, 0x000000},
        {17, 0x00005f},
        {21, 0x0000ff},
        {22, 0x005f00},
        {52, 0x5f0000},
        {16 + 36 * 1 + 6 * 2 + 3, 0x5f87af},
        {16 + 36 * 4 + 6 * 3 + 2, 0xd7af87},
        {196, 0xff0000},
        {226, 0xffff00},
        {231, 0xffffff},
        // The greys: 8 + 10 (i - 232).
        {232, 0x080808},
        {233, 0x121212},
        {244, 0x808080},
        {255, 0xeeeeee},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(builtinPalette[c.index], rgb(c.value)) << c.index;
    }
    for (size_t i = 232; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(8 + 10 * (i - 232));
        EXPECT_EQ(builtinPalette[i], (ColorRgb{level, level, level})) << i;
    }
}

TEST(DynamicPalette, StartsFromTheBuiltinTable) {
    const DynamicPalette palette;
    EXPECT_EQ(&palette.defaults(), &builtinPalette);
    EXPECT_EQ(palette.current(), builtinPalette);
    EXPECT_FALSE(palette.ownsDefaults());
    EXPECT_FALSE(palette.hasChanges());
}

TEST(DynamicPalette, SetAndResetEntries) {
    DynamicPalette palette;
    palette.set(1, rgb(0xcd0000));
    palette.set(255, rgb(0x010203));
    EXPECT_EQ(palette[1], rgb(0xcd0000));
    EXPECT_TRUE(palette.isChanged(1));
    EXPECT_TRUE(palette.isChanged(255));
    EXPECT_FALSE(palette.isChanged(2));
    EXPECT_EQ(palette.changed().count(), 2u);

    palette.reset(1);
    EXPECT_EQ(palette[1], builtinPalette[1]);
    EXPECT_FALSE(palette.isChanged(1));
    EXPECT_TRUE(palette.hasChanges());

    EXPECT_TRUE(palette.resetChanged());
    EXPECT_EQ(palette.current(), builtinPalette);
    EXPECT_FALSE(palette.hasChanges());
    EXPECT_FALSE(palette.resetChanged());  // nothing left to reset
}

TEST(DynamicPalette, RestoreDefaultsCopiesTheDefaultTable) {
    FailingAllocator allocator(heapAllocator());
    DynamicPalette palette;
    ASSERT_TRUE(palette.changeDefault(allocator, shifted(1)).ok());
    palette.set(7, rgb(0x123456));
    palette.set(200, rgb(0x654321));
    palette.restoreDefaults();
    EXPECT_EQ(palette.current(), shifted(1));
    EXPECT_FALSE(palette.hasChanges());
}

TEST(DynamicPalette, ChangingTheDefaultKeepsChangedEntries) {
    FailingAllocator allocator(heapAllocator());
    DynamicPalette palette;
    palette.set(1, rgb(0x111111));
    palette.set(200, rgb(0x222222));
    const Palette table = shifted(3);
    ASSERT_TRUE(palette.changeDefault(allocator, table).ok());
    EXPECT_TRUE(palette.ownsDefaults());
    EXPECT_EQ(palette.defaults(), table);
    for (size_t i = 0; i < 256; ++i) {
        if (i == 1 || i == 200) continue;
        EXPECT_EQ(palette.current()[i], table[i]) << i;
    }
    EXPECT_EQ(palette[1], rgb(0x111111));
    EXPECT_EQ(palette[200], rgb(0x222222));
    EXPECT_EQ(palette.changed().count(), 2u);  // the changed set is not touched
    palette.reset(200);
    EXPECT_EQ(palette[200], table[200]);  // a reset goes to the new default
}

TEST(DynamicPalette, OwnedTableIsReusedAndFreedForTheBuiltinOne) {
    FailingAllocator allocator(heapAllocator());
    {
        DynamicPalette palette;
        ASSERT_TRUE(palette.changeDefault(allocator, builtinPalette).ok());
        EXPECT_EQ(allocator.allocations(), 0u);  // equal to the built-in: no copy
        EXPECT_FALSE(palette.ownsDefaults());

        ASSERT_TRUE(palette.changeDefault(allocator, shifted(1)).ok());
        ASSERT_TRUE(palette.changeDefault(allocator, shifted(2)).ok());
        EXPECT_EQ(allocator.allocations(), 1u);  // the second reuses the copy
        EXPECT_EQ(allocator.liveBlocks(), 1u);
        EXPECT_EQ(palette.current(), shifted(2));

        ASSERT_TRUE(palette.changeDefault(allocator, palette.defaults()).ok());  // itself
        EXPECT_EQ(palette.defaults(), shifted(2));

        ASSERT_TRUE(palette.changeDefault(allocator, builtinPalette).ok());
        EXPECT_FALSE(palette.ownsDefaults());
        EXPECT_EQ(&palette.defaults(), &builtinPalette);
        EXPECT_EQ(palette.current(), builtinPalette);
        EXPECT_EQ(allocator.liveBlocks(), 0u);

        ASSERT_TRUE(palette.changeDefault(allocator, shifted(5)).ok());
    }
    EXPECT_EQ(allocator.liveBlocks(), 0u);  // the owned copy went with the palette
    EXPECT_EQ(allocator.mismatchedFrees(), 0u);
}

TEST(DynamicPalette, OutOfMemoryLeavesThePaletteAsItWas) {
    FailingAllocator allocator(heapAllocator());
    DynamicPalette palette;
    palette.set(4, rgb(0xabcdef));
    allocator.failAll(true);
    const Status status = palette.changeDefault(allocator, shifted(1));
    EXPECT_EQ(status, Status(CoreError::outOfMemory));
    EXPECT_EQ(&palette.defaults(), &builtinPalette);
    EXPECT_EQ(palette[4], rgb(0xabcdef));
    EXPECT_EQ(palette[5], builtinPalette[5]);
    EXPECT_TRUE(palette.changeDefault(allocator, builtinPalette).ok());  // needs no memory
}

TEST(DynamicPalette, MovingHandsOverTheOwnedTable) {
    FailingAllocator allocator(heapAllocator());
    DynamicPalette source;
    ASSERT_TRUE(source.changeDefault(allocator, shifted(1)).ok());
    source.set(9, rgb(0x010101));

    DynamicPalette moved(std::move(source));
    EXPECT_TRUE(moved.ownsDefaults());
    EXPECT_EQ(moved[9], rgb(0x010101));
    EXPECT_FALSE(source.ownsDefaults());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.current(), builtinPalette);

    DynamicPalette assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.ownsDefaults());
    EXPECT_EQ(assigned.defaults(), shifted(1));
    EXPECT_EQ(allocator.liveBlocks(), 1u);
}

TEST(TerminalColors, FullResetRestoresThePaletteOnly) {
    TerminalColors colors;
    colors.palette.set(3, rgb(0x333333));
    colors.foreground.overrideColor = rgb(0xff0000);
    colors.background.defaultColor = rgb(0x000000);
    colors.fullReset();
    EXPECT_EQ(colors.palette.current(), builtinPalette);
    EXPECT_FALSE(colors.palette.hasChanges());
    EXPECT_EQ(colors.foreground.overrideColor, rgb(0xff0000));
    EXPECT_EQ(colors.background.defaultColor, rgb(0x000000));
}

TEST(DynamicColor, OverrideWinsOverDefault) {
    DynamicColor color;
    EXPECT_EQ(color.effective(), std::nullopt);
    color.defaultColor = rgb(0x101010);
    EXPECT_EQ(color.effective(), rgb(0x101010));
    color.overrideColor = rgb(0x202020);
    EXPECT_EQ(color.effective(), rgb(0x202020));
    color.defaultColor.reset();
    EXPECT_EQ(color.effective(), rgb(0x202020));
}

}  // namespace
}  // namespace zaririrovi
