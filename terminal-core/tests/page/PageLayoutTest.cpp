/*
 * Pins down the arithmetic that turns a page capacity into region sizes, offsets and a page size,
 * and the rules for changing a capacity. The layout tests compare exact byte figures, alignment
 * and the empty case. The capacity tests then cover fitting rows to a new column count within the
 * standard size, doubling one field at a time, and choosing which field to grow after an error.
 */
#include <gtest/gtest.h>

#include <limits>

#include "page/PageCapacity.h"
#include "page/PageLayout.h"

namespace zaririrovi {
namespace {

TEST(PageLayout, StandardCapacityGivesTheStandardRegions) {
    const PageCapacity standard = PageCapacity::standard();
    const PageLayout layout = PageLayout::of(standard);

    EXPECT_EQ(layout.styleSet.offset, 0u);
    // 256 table slots of 4 bytes make 1024, 104 items of 16 bytes make 1664 and 104 counts of 4
    // bytes make 416, together 3104.
    EXPECT_EQ(layout.styleSet.size, 3104u);
    EXPECT_EQ(layout.styleSet.tableSize, 256u);
    EXPECT_EQ(layout.styleSet.itemsCapacity, 104u);
    EXPECT_EQ(layout.styleSet.itemsOffset, 1024u);
    EXPECT_EQ(layout.styleSet.countsOffset, 1024u + 104u * 16u);
    // 512 chunks of 16 bytes plus 8 bitmap words of 8 bytes: 8192 + 64. The string storage follows
    // the same pattern with 64 chunks of 32 bytes and one word: 2048 + 8.
    EXPECT_EQ(layout.graphemeStorage.size, 8256u);
    EXPECT_EQ(layout.graphemeStorage.bitmapWordCount * 64, 512u);
    EXPECT_EQ(layout.graphemeMap.size, 10760u);
    EXPECT_EQ(layout.graphemeMap.capacity, 512u);
    EXPECT_EQ(layout.graphemeMap.keysOffset, 516u);
    // The keys end at 516 + 512 * 4 = 2564, and the values start at the next multiple of 8. With
    // 16 bytes per value the map ends at 2568 + 8192 = 10760.
    EXPECT_EQ(layout.graphemeMap.valuesOffset, 2568u);
    EXPECT_EQ(layout.stringStorage.size, 2056u);
    EXPECT_EQ(layout.stringStorage.bitmapWordCount * 64, 64u);
    // 8 slots of 4 bytes, 3 items of 48 and 3 counts of 4: 32 + 144 + 12.
    EXPECT_EQ(layout.hyperlinkSet.size, 188u);
    EXPECT_EQ(layout.hyperlinkSet.tableSize, 8u);
    EXPECT_EQ(layout.hyperlinkSet.itemsCapacity, 3u);
    EXPECT_EQ(layout.hyperlinkMap.size, 900u);
    EXPECT_EQ(layout.hyperlinkMap.capacity, 128u);
    // The plain sum of the six region sizes; at this capacity no padding is needed between them.
    EXPECT_EQ(layout.total, 25264u);

    // 215 rows of 8 bytes are 1720, rounded up to a multiple of 128. Adding 215 * 215 cells of 8
    // bytes gives 371592, which the next figure rounds up to a multiple of 16. With the 25264
    // bytes above that is 396864, and the page size rounds it up to 97 * 4096.
    EXPECT_EQ(PageLayout::rowsRegionSize(215), 1792u);
    EXPECT_EQ(PageLayout::dataOffset(215, 215), 371600u);
    EXPECT_EQ(standard.pageSize(), standardPageSize);
    EXPECT_EQ(standardPageSize, 397312u);
}

TEST(PageLayout, RegionsAreAlignedForWhatTheyHold) {
    for (const PageCapacity& c :
         {PageCapacity::standard(), PageCapacity{100, 33, 80, 24, 17, 50, 3},
          PageCapacity{1, 1, 1, 1, 1, 48, 1}, PageCapacity{0, 0, 10, 10, 0, 0, 0}}) {
        const PageLayout l = PageLayout::of(c);
        EXPECT_EQ(l.graphemeStorage.offset % 8, 0u);
        EXPECT_EQ(l.graphemeMap.offset % 8, 0u);
        // Inner offsets count from the start of their own region, so the region's offset has to be
        // added before the alignment means anything. The same holds for the items and counts
        // below.
        EXPECT_EQ((l.graphemeMap.offset + l.graphemeMap.valuesOffset) % 8, 0u);
        EXPECT_EQ(l.stringStorage.offset % 8, 0u);
        EXPECT_EQ(l.hyperlinkSet.offset % 8, 0u);
        EXPECT_EQ((l.hyperlinkSet.offset + l.hyperlinkSet.itemsOffset) % 8, 0u);
        EXPECT_EQ((l.styleSet.offset + l.styleSet.countsOffset) % 4, 0u);
        EXPECT_EQ((l.hyperlinkSet.offset + l.hyperlinkSet.countsOffset) % 4, 0u);
        EXPECT_EQ(l.hyperlinkMap.offset % 4, 0u);
        EXPECT_EQ(PageLayout::dataOffset(c.rows, c.cols) % 16, 0u);
    }
}

TEST(PageLayout, EmptyCapacitiesLeaveMinimalRegions) {
    const PageLayout layout = PageLayout::of(PageCapacity{0, 0, 80, 24, 0, 47, 0});
    EXPECT_EQ(layout.styleSet.size, 0u);
    EXPECT_EQ(layout.styleSet.itemsCapacity, 0u);
    EXPECT_EQ(layout.graphemeStorage.size, 0u);
    EXPECT_EQ(layout.graphemeMap.capacity, 0u);
    // A map without entries still keeps its 4-byte header, here padded to 8 for the alignment of
    // its values. The hyperlink map needs no such padding and stays at 4, while the sets and the
    // storage shrink to nothing.
    EXPECT_EQ(layout.graphemeMap.size, 8u);
    EXPECT_EQ(layout.hyperlinkSet.size, 0u);  // below one 48-byte entry
    EXPECT_EQ(layout.hyperlinkMap.capacity, 0u);
    EXPECT_EQ(layout.hyperlinkMap.size, 4u);
}

TEST(PageCapacity, OneMoreStringByteThanTheStandardMakesABigPage) {
    PageCapacity c = PageCapacity::standard();
    c.string_bytes = 64 * 32;
    EXPECT_EQ(c.pageSize(), standardPageSize);
    // String chunks come in groups of 64, one bitmap word each, so byte 2049 adds a whole group of
    // 2056 bytes. The standard page has only 397312 - 396864 = 448 bytes to spare.
    c.string_bytes += 1;
    EXPECT_GT(c.pageSize(), standardPageSize);
}

TEST(PageCapacity, AdjustKeepsThePageSizeAndTakesTheMostRowsThatFit) {
    const PageCapacity standard = PageCapacity::standard();
    for (uint16_t cols : {uint16_t{1}, uint16_t{80}, uint16_t{215}, uint16_t{300}, uint16_t{1000},
                          uint16_t{40000}}) {
        Result<PageCapacity> adjusted = standard.adjust(cols);
        ASSERT_TRUE(adjusted.ok()) << cols;
        EXPECT_EQ(adjusted->cols, cols);
        EXPECT_LE(adjusted->pageSize(), standardPageSize) << cols;
        PageCapacity oneMore = *adjusted;
        // rows is a 16-bit field, so one more than 65535 would wrap to 0 and compare a tiny page.
        if (oneMore.rows < 65535) {
            oneMore.rows += 1;
            EXPECT_GT(oneMore.pageSize(), standardPageSize) << cols;
        }
        PageCapacity rest = *adjusted;
        rest.cols = standard.cols;
        rest.rows = standard.rows;
        EXPECT_EQ(rest, standard) << "only cols and rows change";
    }
    // 574 rows take 4608 bytes for the rows and 367360 for the cells; with the 25264 bytes of the
    // other regions that is 397232, just under 397312. A 575th row would add 640 bytes of cells.
    EXPECT_EQ(standard.adjust(80)->rows, 574);
    EXPECT_EQ(standard.adjust(215)->rows, 215);
    EXPECT_EQ(standard.adjust(std::nullopt).value(), standard);
}

TEST(PageCapacity, AdjustFailsWhenNotOneRowFits) {
    const PageCapacity standard = PageCapacity::standard();
    // One row of 46,490 columns still fits with its 128-byte row region; wider rows do not,
    // whether the first estimate already excludes them (46,506) or only the size check does.
    Result<PageCapacity> widest = standard.adjust(46490);
    // 128 + 46490 * 8 + 25264 is exactly 397312. Counting only 8 bytes for the row itself, 46505
    // columns would seem to fit too, which is why the rounded size must be checked after the
    // estimate.
    ASSERT_TRUE(widest.ok());
    EXPECT_EQ(widest->rows, 1);
    for (uint16_t cols : {uint16_t{46491}, uint16_t{46505}, uint16_t{46506}, uint16_t{65535}}) {
        Result<PageCapacity> tooWide = standard.adjust(cols);
        ASSERT_FALSE(tooWide.ok()) << cols;
        EXPECT_EQ(tooWide.error(), CoreError::outOfMemory);
    }
}

TEST(PageCapacity, GrowthDoublesStartsAndSaturates) {
    struct Case {
        // Exactly one of the two member pointers is set in each case, because the fields differ in
        // width. The null one tells the helpers below which to use and which maximum applies.
        CapacityAdjustment adjustment;
        uint32_t PageCapacity::*wide;
        uint16_t PageCapacity::*narrow;
        uint32_t start;
    };
    const Case cases[] = {
        {CapacityAdjustment::styles, nullptr, &PageCapacity::styles, 16},
        {CapacityAdjustment::graphemes, &PageCapacity::grapheme_bytes, nullptr, 1024},
        {CapacityAdjustment::hyperlinkSet, nullptr, &PageCapacity::hyperlink_bytes, 192},
        {CapacityAdjustment::hyperlinkMap, nullptr, &PageCapacity::hyperlink_cells, 64},
        {CapacityAdjustment::strings, &PageCapacity::string_bytes, nullptr, 2048},
    };
    PageCapacity small{0, 0, 10, 10, 0, 0, 0};
    for (const Case& c : cases) {
        auto field = [&c](const PageCapacity& cap) -> uint64_t {
            return c.wide ? cap.*c.wide : cap.*c.narrow;
        };
        auto with = [&c](uint64_t value) {
            PageCapacity cap{0, 0, 10, 10, 0, 0, 0};
            if (c.wide) cap.*c.wide = static_cast<uint32_t>(value);
            else cap.*c.narrow = static_cast<uint16_t>(value);
            return cap;
        };
        const uint64_t max = c.wide ? 0xFFFFFFFFull : 0xFFFFull;
        // The smallest value whose double no longer fits. For 16 bits it is 32768: 32767 grows to
        // 65534, while 32768 stops at 65535, from where further growth is refused.
        const uint64_t half = max / 2 + 1;

        Result<PageCapacity> fromZero = small.grow(c.adjustment);
        ASSERT_TRUE(fromZero.ok());
        EXPECT_EQ(field(*fromZero), c.start);
        EXPECT_EQ(field(*with(c.start).grow(c.adjustment)), 2 * c.start);
        if (!c.wide) {  // u32 fields that high make pages beyond 32-bit offsets
            EXPECT_EQ(field(*with(half - 1).grow(c.adjustment)), 2 * (half - 1));
            EXPECT_EQ(field(*with(half).grow(c.adjustment)), max);
            Result<PageCapacity> atMax = with(max).grow(c.adjustment);
            ASSERT_FALSE(atMax.ok());
            EXPECT_EQ(atMax.error(), CoreError::outOfSpace);
        }
    }
    EXPECT_EQ(small.grow(CapacityAdjustment::none).value(), small);
}

TEST(PageCapacity, GrowthBeyondThirtyTwoBitOffsetsIsOutOfSpace) {
    // Twice this value is 2^32, one more than the field can hold. Even the largest value that fits
    // would make a page too big for 32-bit offsets, so growth must fail instead of saturating.
    PageCapacity c{0x80000000u, 0, 10, 10, 0, 0, 0};
    Result<PageCapacity> grown = c.grow(CapacityAdjustment::graphemes);
    ASSERT_FALSE(grown.ok());
    EXPECT_EQ(grown.error(), CoreError::outOfSpace);
    c.grapheme_bytes = 0xFFFFFFFFu;
    EXPECT_EQ(c.grow(CapacityAdjustment::graphemes).error(), CoreError::outOfSpace);
    PageCapacity strings{0, 0x80000000u, 10, 10, 0, 0, 0};
    EXPECT_EQ(strings.grow(CapacityAdjustment::strings).error(), CoreError::outOfSpace);
    // Well below the limit, the largest u32 figures still grow.
    PageCapacity moderate{0x04000000u, 0, 10, 10, 0, 0, 0};
    ASSERT_TRUE(moderate.grow(CapacityAdjustment::graphemes).ok());
    EXPECT_LE(moderate.grow(CapacityAdjustment::graphemes)->pageSize(),
              std::numeric_limits<uint32_t>::max());
}

TEST(PageCapacity, InPageErrorsNameTheirAdjustment) {
    struct Case {
        CoreError error;
        // An empty value means that no change of capacity answers the error. That differs from the
        // adjustment none, which the rehash errors get and for which grow returns the capacity
        // unchanged.
        std::optional<CapacityAdjustment> adjustment;
    };
    const Case cases[] = {
        {CoreError::styleSetOutOfMemory, CapacityAdjustment::styles},
        {CoreError::styleSetNeedsRehash, CapacityAdjustment::none},
        {CoreError::hyperlinkSetNeedsRehash, CapacityAdjustment::none},
        {CoreError::graphemeAllocOutOfMemory, CapacityAdjustment::graphemes},
        {CoreError::graphemeMapOutOfMemory, CapacityAdjustment::graphemes},
        {CoreError::hyperlinkSetOutOfMemory, CapacityAdjustment::hyperlinkSet},
        {CoreError::hyperlinkMapOutOfMemory, CapacityAdjustment::hyperlinkMap},
        {CoreError::stringAllocOutOfMemory, CapacityAdjustment::strings},
        {CoreError::outOfMemory, std::nullopt},
        {CoreError::outOfSpace, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adjustmentForError(c.error), c.adjustment) << errorName(c.error);
    }
}

}  // namespace
}  // namespace zaririrovi
