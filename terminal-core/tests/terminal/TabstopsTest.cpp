/*
 * Exercises Tabstops, the set of tab columns of a terminal row, through creation, editing,
 * searching, moving and allocation failure. The first 512 columns need no allocation, and wider
 * sets take one extra byte for each further eight columns or part of eight, so widths on both
 * sides of 512 recur throughout. Storage goes through a FailingAllocator, whose live counts show
 * leaks and whose failAll switch forces the out-of-memory path. A width is not changed in place: a
 * new set is created and assigned over the old one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "support/FailingAllocator.h"
#include "terminal/Tabstops.h"

namespace zaririrovi {
namespace {

using testing::FailingAllocator;

// Reads the stops back through isSet, up to the set's own width. A stop wrongly kept past the
// width would not appear here, so tests for that ask isSet or nextStop directly.
std::vector<uint16_t> stopsOf(const Tabstops& stops) {
    std::vector<uint16_t> columns;
    for (size_t c = 0; c < stops.columns(); ++c) {
        if (stops.isSet(c)) columns.push_back(static_cast<uint16_t>(c));
    }
    return columns;
}

std::vector<uint16_t> every8(uint16_t first, uint16_t last) {
    std::vector<uint16_t> columns;
    // The counter is wider than the columns on purpose: after 65528 the next step is 65536, which
    // would wrap to 0 in 16 bits and keep the loop running forever.
    for (uint32_t c = first; c <= last; c += 8) columns.push_back(static_cast<uint16_t>(c));
    return columns;
}

// The allocator has to outlive the returned stops, because a set wider than 512 columns gives its
// storage back to it.
Tabstops make(Allocator& allocator, uint16_t columns) {
    Result<Tabstops> made = Tabstops::create(allocator, columns);
    EXPECT_TRUE(made.ok());
    return std::move(*made);
}

TEST(Tabstops, DefaultStopsAtSeveralWidths) {
    struct Case {
        uint16_t columns;
        std::vector<uint16_t> stops;
        size_t extraBytes;
    };
    // Default stops are the multiples of 8 above column 0 and below the last column. Extra bytes
    // round up: 600 columns leave 88 past 512, which is 11 bytes, and 65535 leave 65023, which is
    // 8128 bytes.
    const Case cases[] = {
        {1, {}, 0},
        {9, {}, 0},
        {10, {8}, 0},
        {17, {8}, 0},  // 16 is the last column
        {18, {8, 16}, 0},
        {80, every8(8, 72), 0},
        {512, every8(8, 504), 0},
        {513, every8(8, 504), 1},  // 512 is the last column
        {600, every8(8, 592), 11},
        {65535, every8(8, 65528), 8128},
    };
    for (const Case& c : cases) {
        FailingAllocator allocator(heapAllocator());
        {
            // The inner scope destroys the stops before the allocator's counts are checked for
            // leaks.
            Tabstops stops = make(allocator, c.columns);
            EXPECT_EQ(stops.columns(), c.columns);
            EXPECT_EQ(stopsOf(stops), c.stops) << c.columns;
            EXPECT_EQ(stops.extraBytes(), c.extraBytes) << c.columns;
            EXPECT_EQ(allocator.liveBytes(), c.extraBytes) << c.columns;
        }
        EXPECT_EQ(allocator.liveBlocks(), 0u);
        EXPECT_EQ(allocator.mismatchedFrees(), 0u);
    }
}

TEST(Tabstops, SetClearAndClearAllInlineAndBeyond512) {
    // Width 80 fits inline, while 600 and 1030 also use allocated storage, so the last column
    // tested lies in a different place.
    for (uint16_t width : {uint16_t{80}, uint16_t{600}, uint16_t{1030}}) {
        FailingAllocator allocator(heapAllocator());
        Tabstops stops = make(allocator, width);
        const uint16_t last = static_cast<uint16_t>(width - 1);
        stops.set(0);
        stops.set(3);
        stops.set(last);
        stops.unset(8);
        EXPECT_TRUE(stops.isSet(0));
        EXPECT_TRUE(stops.isSet(3));
        EXPECT_TRUE(stops.isSet(last)) << width;
        EXPECT_FALSE(stops.isSet(8));
        EXPECT_TRUE(stops.isSet(16));

        stops.unset(last);
        EXPECT_FALSE(stops.isSet(last));

        stops.clearAll();
        // Clearing has to reach the allocated part too, where default stops such as 520 lie for
        // the wider sets.
        EXPECT_EQ(stopsOf(stops), std::vector<uint16_t>{}) << width;

        stops.set(5);
        stops.resetToDefault();
        EXPECT_FALSE(stops.isSet(5));
        // The highest default stop is the largest multiple of 8 not above width - 2, since the
        // last column has none. For 600 that is 598 / 8 * 8 = 592, and for 1030 it is 1024.
        EXPECT_EQ(stopsOf(stops), every8(8, static_cast<uint16_t>((width - 2) / 8 * 8)));
    }
}

TEST(Tabstops, ColumnsPastTheWidthHoldNoStop) {
    FailingAllocator allocator(heapAllocator());
    Tabstops stops = make(allocator, 20);
    // Three kinds of column out of range: the first one past the width, one still within the
    // inline 512, and one beyond them. Setting any of them is silently ignored.
    stops.set(20);
    stops.set(63);
    stops.set(5000);
    EXPECT_FALSE(stops.isSet(20));
    EXPECT_FALSE(stops.isSet(63));
    EXPECT_FALSE(stops.isSet(5000));
    stops.unset(5000);
    EXPECT_EQ(stopsOf(stops), (std::vector<uint16_t>{8, 16}));
    EXPECT_EQ(stops.nextStop(16), std::nullopt);
}

TEST(Tabstops, NextAndPreviousStop) {
    FailingAllocator allocator(heapAllocator());
    Tabstops stops = make(allocator, 600);
    struct Case {
        size_t column;
        std::optional<uint16_t> next;
        std::optional<uint16_t> previous;
    };
    // Both searches are strict and skip the column they start from: from 8 the next stop is 16,
    // and there is no previous one because column 0 has no default stop. The rows around 512 cross
    // between inline and allocated columns, and from 5000, past the width, the previous stop is
    // the last one, 592.
    const Case cases[] = {
        {0, 8, std::nullopt},
        {7, 8, std::nullopt},
        {8, 16, std::nullopt},
        {9, 16, 8},
        {72, 80, 64},
        {75, 80, 72},
        {511, 512, 504},
        {512, 520, 504},
        {513, 520, 512},
        {592, std::nullopt, 584},
        {599, std::nullopt, 592},
        {5000, std::nullopt, 592},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stops.nextStop(c.column), c.next) << c.column;
        EXPECT_EQ(stops.previousStop(c.column), c.previous) << c.column;
    }
    // The first and last columns have no default stop but accept one set by hand. A stop at 0 must
    // come back as a value, distinct from finding none.
    stops.set(0);
    stops.set(599);
    EXPECT_EQ(stops.previousStop(8), std::optional<uint16_t>(0));
    EXPECT_EQ(stops.nextStop(592), std::optional<uint16_t>(599));
    stops.clearAll();
    EXPECT_EQ(stops.nextStop(0), std::nullopt);
    EXPECT_EQ(stops.previousStop(599), std::nullopt);
}

TEST(Tabstops, NewWidthBuildsFreshDefaultStops) {
    FailingAllocator allocator(heapAllocator());
    Tabstops stops = make(allocator, 80);
    stops.set(3);
    stops = make(allocator, 100);
    EXPECT_EQ(stopsOf(stops), every8(8, 96));  // the stop at 3 is gone

    stops = make(allocator, 700);
    // 700 - 512 = 188 columns, which round up to 24 bytes.
    EXPECT_EQ(stops.extraBytes(), 24u);
    stops.set(650);
    stops = make(allocator, 9);
    EXPECT_EQ(stopsOf(stops), std::vector<uint16_t>{});
    EXPECT_EQ(allocator.liveBlocks(), 0u);  // the wide storage went with the old stops
    EXPECT_EQ(allocator.mismatchedFrees(), 0u);
}

TEST(Tabstops, OutOfMemoryBeyond512Columns) {
    FailingAllocator allocator(heapAllocator());
    allocator.failAll(true);
    EXPECT_TRUE(Tabstops::create(allocator, 512).ok());  // needs no storage
    // One column past the inline limit is enough to need an allocation, which is refused here.
    const Result<Tabstops> wide = Tabstops::create(allocator, 513);
    ASSERT_FALSE(wide.ok());
    EXPECT_EQ(wide.error(), CoreError::outOfMemory);
    EXPECT_EQ(allocator.liveBlocks(), 0u);

    // A failed rebuild leaves the stops in use untouched.
    allocator.failAll(false);
    Tabstops stops = make(allocator, 600);
    stops.set(3);
    allocator.failAll(true);
    // The new set is built apart from the old one, so a caller that checks the result before
    // assigning loses nothing.
    Result<Tabstops> rebuilt = Tabstops::create(allocator, 800);
    EXPECT_FALSE(rebuilt.ok());
    EXPECT_TRUE(stops.isSet(3));
    EXPECT_TRUE(stops.isSet(592));
}

TEST(Tabstops, MovingHandsOverTheStorage) {
    FailingAllocator allocator(heapAllocator());
    Tabstops source = make(allocator, 600);
    source.set(550);
    Tabstops moved(std::move(source));
    EXPECT_TRUE(moved.isSet(550));
    EXPECT_EQ(moved.extraBytes(), 11u);
    // The moved-from set has width 0, so it reports no stop even at 8, and the one live block
    // belongs to the new owner alone.
    EXPECT_EQ(source.columns(), 0u);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.extraBytes(), 0u);
    EXPECT_FALSE(source.isSet(8));
    EXPECT_EQ(allocator.liveBlocks(), 1u);
}

// The n-th stop left of a column is the last stop taken n times over, on stops set by hand,
// the default ones and none, inline and past the inline columns.
TEST(Tabstops, NthPreviousStopIsThePreviousStopTakenNTimes) {
    FailingAllocator allocator(heapAllocator());
    for (const uint16_t width : {uint16_t{80}, uint16_t{160}, uint16_t{512}, uint16_t{600}}) {
        Tabstops stops = make(allocator, width);
        for (int layout = 0; layout < 3; ++layout) {
            if (layout == 1) {
                stops.clearAll();
                // Neighbouring stops on both sides of 64, 128 and 512 test searches that cross
                // those points. On narrower sets the columns past the width are ignored by set.
                for (const size_t column : {0, 1, 63, 64, 65, 127, 128, 300, 511, 512, 599}) {
                    stops.set(column);
                }
            } else if (layout == 2) {
                stops.clearAll();
            }
            // Starting columns run past the width, where the search must begin at the last stop.
            for (size_t column = 0; column <= width + 2u; ++column) {
                for (const uint32_t n : {1u, 2u, 3u, 7u, 70u, 65535u}) {
                    // The first step is taken here, so the loop adds n - 1 more and ends early
                    // once no stop is left. At width 600 with default stops, n = 70 from column
                    // 602 still succeeds: 592 - 69 * 8 = 40.
                    std::optional<uint16_t> expected = stops.previousStop(column);
                    for (uint32_t k = 1; k < n && expected.has_value(); ++k) {
                        expected = stops.previousStop(*expected);
                    }
                    ASSERT_EQ(stops.previousStop(column, n), expected)
                        << "width " << width << " layout " << layout << " column " << column
                        << " n " << n;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zaririrovi
