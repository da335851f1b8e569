// A page recycled for growth keeps its old cells until each row comes into use: rows must come
// into use blank, and no operation may see an old row as an unused one.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "page-list/PageList.h"
#include "support/PageListTestSupport.h"

namespace zaririrovi::testing {
namespace {

using RecycledRowsTest = PageListTest;

// Fills every cell of a row in use and sets row flags, as text that scrolled by would.
void scribble(Page& page, uint16_t y) {
    Row& row = page.row(y);
    Cell* cells = page.cells(row);
    for (uint16_t x = 0; x < page.capacity.cols; ++x) {
        cells[x] = Cell::text('a' + (x + y) % 26);
    }
    row.set_soft_wrapped(true);
    row.set_dirty(true);
    row.set_known_blank(false);
}

// Blank cells and no flags but those a reset row keeps.
bool rowIsZero(const Page& page, uint16_t y) {
    const Row& row = page.row(y);
    if ((row.raw & ~(Row::cellsOffsetMask | Row::dirtyBit | Row::knownBlankBit)) != 0) {
        return false;
    }
    const Cell* cells = page.cells(row);
    for (uint16_t x = 0; x < page.capacity.cols; ++x) {
        if (!cells[x].isZero()) {
            return false;
        }
    }
    return true;
}

PageListResizeRequest request(std::optional<uint16_t> cols, std::optional<uint16_t> rows,
                              bool reflow = false) {
    PageListResizeRequest r;
    r.cols = cols;
    r.rows = rows;
    r.reflow = reflow;
    return r;
}

// Every row not in use is zero, except the stale rows the last page still owes a clear.
void expectUnusedRowsZero(const PageList& l, const std::string& context) {
    for (PageNode* node = l.first(); node != nullptr; node = node->next) {
        if (node != l.last()) {
            EXPECT_EQ(node->staleRowsEnd, 0) << context;
        }
        const uint16_t staleBegin = std::max(node->rows(), node->cleanRowsEnd);
        Page& page = node->access();
        for (uint16_t y = node->rows(); y < page.capacity.rows; ++y) {
            if (y >= staleBegin && y < node->staleRowsEnd) {
                continue;
            }
            ASSERT_TRUE(rowIsZero(page, y)) << context << ": unused row " << y << " of a page";
        }
    }
}

// Grows one row and scribbles over it, after checking that it came into use blank.
void growScribbled(PageList& l, const std::string& context) {
    ASSERT_TRUE(l.grow().ok());
    PageNode* last = l.last();
    Page& page = last->access();
    const auto y = static_cast<uint16_t>(last->rows() - 1);
    ASSERT_TRUE(rowIsZero(page, y)) << context << ": row " << y << " came into use with content";
    scribble(page, y);
}

TEST_F(RecycledRowsTest, RowsOfARecycledPageComeIntoUseBlankWhateverHappensMeanwhile) {
    struct Case {
        const char* name;
        std::function<void(PageList&)> operation;
    };
    const Case cases[] = {
        {"growing only", [](PageList&) {}},
        {"narrower without reflow",
         [](PageList& l) { ASSERT_TRUE(l.resize(request(60, {})).ok()); }},
        {"wider without reflow", [](PageList& l) { ASSERT_TRUE(l.resize(request(120, {})).ok()); }},
        {"taller", [](PageList& l) { ASSERT_TRUE(l.resize(request({}, 40)).ok()); }},
        {"shorter", [](PageList& l) { ASSERT_TRUE(l.resize(request({}, 10)).ok()); }},
        {"reflow narrower",
         [](PageList& l) { ASSERT_TRUE(l.resize(request(50, {}, true)).ok()); }},
        {"reflow wider",
         [](PageList& l) { ASSERT_TRUE(l.resize(request(130, {}, true)).ok()); }},
        {"split of the last page",
         [](PageList& l) {
             const auto y = static_cast<uint16_t>(l.last()->rows() / 2);
             ASSERT_TRUE(l.splitPage(Pin{l.last(), y, 0, false}).ok());
         }},
        {"capacity grown",
         [](PageList& l) {
             ASSERT_TRUE(l.increaseCapacity(l.last(), CapacityAdjustment::styles).ok());
         }},
        {"history erased", [](PageList& l) { l.eraseHistory(); }},
    };
    // Under a byte limit the oldest page is recycled in place; under a row limit the pruned
    // page's block is taken over by the next new page.
    for (const bool byteLimit : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byteLimit ? ", byte limit" : ", row limit"));
            PageList& l = make(80, 24);
            if (byteLimit) {
                l.setScrollbackLimits(0, PageList::noLimit);
            } else {
                l.setScrollbackLimits(PageList::noLimit, 0);
            }
            for (PageNode* node = l.first(); node != nullptr; node = node->next) {
                for (uint16_t y = 0; y < node->rows(); ++y) {
                    scribble(node->access(), y);
                }
            }
            const uint16_t perPage = l.last()->header().capacity.rows;
            // Three pages' worth of rows: a block is reused with every row scribbled on, then the
            // operation runs with part of the reused page's rows still stale.
            for (int i = 0; i < 3 * perPage + perPage / 3; ++i) {
                growScribbled(l, c.name);
            }
            ASSERT_GT(l.last()->staleRowsEnd, l.last()->rows()) << "no stale rows to test with";
            c.operation(l);
            expectUnusedRowsZero(l, c.name);
            for (int i = 0; i < perPage + 5; ++i) {
                growScribbled(l, c.name);
            }
            expectUnusedRowsZero(l, c.name);
            EXPECT_TRUE(l.verifyStructure());
            for (PageNode* node = l.first(); node != nullptr; node = node->next) {
                EXPECT_TRUE(node->access().verifyIntegrity().ok());
            }
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
