// Pages too big for a standard block (many styles per page) are recycled like standard ones:
// once the scrollback is full, growth takes no page memory from the system under either limit,
// rows come into use blank, and the byte count stays that of the blocks in the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "page-list/PageList.h"
#include "support/PageListTestSupport.h"

namespace zaririrovi::testing {
namespace {

constexpr uint16_t cols = 160;
constexpr uint16_t stylesPerRow = 24;

class BigPageRecyclingTest : public PageListTest {
protected:
    // Grows one row and gives it cells of distinct styles, growing the page's style set when it
    // is full, as printing colour-dense text does. False when the row did not come in blank.
    bool growStyledRow(PageList& l) {
        EXPECT_TRUE(l.grow().ok());
        PageNode* node = l.last();
        const auto y = static_cast<uint16_t>(node->rows() - 1);
        bool blank = true;
        {
            Page& page = node->access();
            for (uint16_t x = 0; x < page.capacity.cols; ++x) {
                blank = blank && page.cells(page.row(y))[x].isZero();
            }
        }
        for (uint16_t x = 0; x < stylesPerRow; ++x) {
            const Style style = colour(nextColour_++);
            Result<uint16_t> id = node->access().addStyle(style);
            while (!id && id.error() == CoreError::styleSetOutOfMemory) {
                Result<PageNode*> grown = l.increaseCapacity(node, CapacityAdjustment::styles);
                EXPECT_TRUE(grown.ok());
                node = *grown;
                id = node->access().addStyle(style);
            }
            EXPECT_TRUE(id.ok());
            Page& page = node->access();
            Cell cell = Cell::text('a' + x);
            cell.set_style_id(*id);
            page.cell(x, y) = cell;
            page.row(y).set_has_styles(true);
            page.row(y).set_known_blank(false);
        }
        return blank;
    }

    uint32_t nextColour_ = 1;
};

TEST_F(BigPageRecyclingTest, AFullScrollbackOfBigPagesTakesNoNewPageMemory) {
    struct Case {
        std::string name;
        bool byteLimit;
    };
    for (const Case& c : {Case{"byte limit", true}, Case{"row limit", false}}) {
        SCOPED_TRACE(c.name);
        PageList& l = make(cols, 50);
        const uint64_t rowsPerPage = l.first()->header().capacity.rows;
        if (c.byteLimit) {
            l.setScrollbackLimits(8 * standardPageSize, PageList::noLimit);
        } else {
            l.setScrollbackLimits(PageList::noLimit, 6 * rowsPerPage);
        }
        for (uint64_t i = 0; i < 20 * rowsPerPage; ++i) {
            ASSERT_TRUE(growStyledRow(l));
        }
        ASSERT_TRUE(l.last()->prev->bigPage) << "the pages under test must be big ones";

        const size_t allocations = pages.allocations();
        const size_t blocks = pages.liveBlocks();
        for (uint64_t i = 0; i < 20 * rowsPerPage; ++i) {
            ASSERT_TRUE(growStyledRow(l)) << "row " << i << " came into use with content";
        }
        EXPECT_EQ(pages.allocations(), allocations);
        EXPECT_EQ(pages.liveBlocks(), blocks);
        EXPECT_TRUE(l.verifyStructure());
        if (c.byteLimit) {
            EXPECT_LE(l.pageBytes(), std::max(l.maxBytes(), l.minMaxBytes()));
        } else {
            EXPECT_LE(l.totalRows() - l.rows(), 6 * rowsPerPage + rowsPerPage);
        }
        list.reset();
    }
}

// A big block much larger than the page growth asks for is not taken over: the bytes per row
// would grow.
TEST_F(BigPageRecyclingTest, AnOversizedBlockIsNotReusedForASmallerPage) {
    PageList& l = make(cols, 50);
    const uint64_t rowsPerPage = l.first()->header().capacity.rows;
    l.setScrollbackLimits(PageList::noLimit, 2 * rowsPerPage);
    for (uint64_t i = 0; i < 6 * rowsPerPage; ++i) {
        ASSERT_TRUE(growStyledRow(l));
    }
    ASSERT_TRUE(l.first()->bigPage);
    // Plain rows from here on: the pages growth asks for shrink back to standard blocks.
    for (uint64_t i = 0; i < 8 * rowsPerPage; ++i) {
        ASSERT_TRUE(l.grow().ok());
    }
    for (PageNode* node = l.first(); node != nullptr; node = node->next) {
        EXPECT_FALSE(node->bigPage);
    }
    EXPECT_EQ(l.pageBytes(), [&] {
        uint64_t n = 0;
        for (PageNode* node = l.first(); node != nullptr; node = node->next) n++;
        return n * standardPageSize;
    }());
    EXPECT_TRUE(l.verifyStructure());
}

}  // namespace
}  // namespace zaririrovi::testing
