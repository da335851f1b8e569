/*
 * Exercises PageList's chain of pages: building it, growing it a row at a time, dropping old pages
 * under limits and erasing scrollback. The fixture supplies make() and addPages() to shape a list,
 * plus two allocators, general and pages, that can be told to fail and whose counters show whether
 * blocks were reused or left behind. Where pins or the viewport matter, a test first shapes the
 * list, then places the pin, and then forces a page out, because the checks compare positions
 * before and after that drop. Sizes are multiples of one page's row count, so the tests don't
 * depend on its actual value.
 */
#include <gtest/gtest.h>

#include "page-list/PageList.h"
#include "support/PageListTestSupport.h"

namespace zaririrovi {
namespace {

using testing::PageListTest;

const uint16_t rowsPerPage80 = PageList::baseCapacity(80).rows;

// Walks the next links instead of asking the list for a count, so it can be compared with
// pageBytes(), which the list keeps itself.
int nodeCount(const PageList& list) {
    int n = 0;
    for (PageNode* node = list.first(); node != nullptr; node = node->next) {
        ++n;
    }
    return n;
}

TEST_F(PageListTest, InitBuildsFullPagesAndAnEmptyListForZeroRows) {
    PageList& empty = make(80, 0);
    EXPECT_EQ(empty.first(), nullptr);
    EXPECT_EQ(empty.pageBytes(), 0u);
    EXPECT_EQ(empty.totalRows(), 0u);

    // Two full pages plus 5 rows need a third page that holds just those 5. Serials run on by one
    // per page, so the last is the first plus 2.
    PageList& tall = make(80, static_cast<uint16_t>(rowsPerPage80 * 2 + 5));
    ASSERT_EQ(nodeCount(tall), 3);
    EXPECT_EQ(tall.first()->rows(), rowsPerPage80);
    EXPECT_EQ(tall.first()->next->rows(), rowsPerPage80);
    EXPECT_EQ(tall.last()->rows(), 5);
    EXPECT_EQ(tall.pageBytes(), 3 * standardPageSize);
    EXPECT_EQ(tall.first()->serial + 2, tall.last()->serial);
    EXPECT_TRUE(tall.verifyStructure());
}

TEST_F(PageListTest, LimitMinimumsKeepTheActivePagesPlusOne) {
    PageList& l = make(80, 24);
    // The 24 active rows fit in one page, and one more page is always allowed, which makes 2.
    EXPECT_EQ(l.minMaxBytes(), 2 * standardPageSize);
    EXPECT_EQ(l.minScrollbackRows(), rowsPerPage80);
    // One row beyond two full pages makes the active area span three pages, so the minimum is 3 +
    // 1 = 4 pages.
    PageList& tall = make(80, static_cast<uint16_t>(rowsPerPage80 * 2 + 1));
    EXPECT_EQ(tall.minMaxBytes(), 4 * standardPageSize);
}

TEST_F(PageListTest, GrowingAddsAPageOncePerPageOfRows) {
    PageList& l = make(80, 24);
    int pagesAdded = 0;
    uint64_t counter = l.changeCounter();
    // With 24 rows already present, two pages' worth of grows add (24 + grows - 1) / rowsPerPage80
    // = 2 pages. The - 1 is there because an exactly full page needs no successor until the next
    // row arrives.
    const int grows = rowsPerPage80 * 2;
    for (int i = 0; i < grows; ++i) {
        Result<PageNode*> node = l.grow();
        ASSERT_TRUE(node.ok());
        // A null node is a success too: the row went into the existing last page. A node comes
        // back just when a page was added, and it then holds that one row.
        if (*node != nullptr) {
            ++pagesAdded;
            EXPECT_EQ(*node, l.last());
            EXPECT_EQ(l.last()->rows(), 1);
        }
        // Each grow counts exactly once, whether or not it added a page.
        EXPECT_EQ(l.changeCounter(), counter + 1);
        counter = l.changeCounter();
    }
    // 24 rows in the first page, then one new page each time a page of rows is full.
    EXPECT_EQ(pagesAdded, (24 + grows - 1) / rowsPerPage80);
    EXPECT_EQ(l.totalRows(), 24u + grows);
    EXPECT_EQ(l.pageBytes(), standardPageSize * (1 + pagesAdded));
    EXPECT_TRUE(l.verifyStructure());
}

TEST_F(PageListTest, ChangeCounterWrapsWithin48Bits) {
    PageList& l = make(10, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(l.grow().ok());
    }
    EXPECT_LE(l.changeCounter(), PageList::changeCounterMask);
    // The count of a new list starts at 0, so three grows leave 3.
    EXPECT_EQ(l.changeCounter(), 3u);
}

TEST_F(PageListTest, ByteLimitZeroRecyclesTheOldestPageAndFlagsItsPins) {
    PageList& l = make(80, 24);
    // The first limit is in bytes, the second in rows. Zero bytes is raised to the minimum of two
    // pages, so from here on a third page can come only from giving up the oldest.
    l.setScrollbackLimits(0, PageList::noLimit);
    addPages(l, 1);
    ASSERT_EQ(nodeCount(l), 2);
    PageNode* oldest = l.first();
    // Pin takes the row before the column: this is row 7, column 3. Point takes them the other way
    // round.
    Result<Pin*> pin = l.trackPin(Pin{oldest, 7, 3, false});
    ASSERT_TRUE(pin.ok());
    // Taken once both pages exist, so an unchanged count after three more pages proves that no new
    // block was requested.
    const uint64_t blocksBefore = pages.allocations();

    addPages(l, 3);
    // Never more than the pages of the active area plus one; the oldest block is reused.
    EXPECT_EQ(nodeCount(l), 2);
    EXPECT_EQ(l.pageBytes(), 2 * standardPageSize);
    EXPECT_EQ(pages.allocations(), blocksBefore);
    // A pin whose page went away still points at a live node: it moves to row 0, column 0 of the
    // new first page and is flagged garbage, so its holder can tell that the content is lost.
    EXPECT_EQ((*pin)->node, l.first());
    EXPECT_EQ((*pin)->y, 0);
    EXPECT_EQ((*pin)->x, 0);
    EXPECT_TRUE((*pin)->garbage);
    // The viewport pin is tracked as well, but pruning must not flag it.
    EXPECT_FALSE(l.viewportPin().garbage);
    EXPECT_TRUE(l.verifyStructure());
}

TEST_F(PageListTest, ThePageOfTheFirstActiveRowIsNeverDropped) {
    // The active area spans three pages; with no scrollback allowed they all stay.
    PageList& l = make(80, static_cast<uint16_t>(rowsPerPage80 * 2 + 10));
    l.setScrollbackLimits(0, 0);
    for (int i = 0; i < rowsPerPage80 * 3; ++i) {
        ASSERT_TRUE(l.grow().ok());
        ASSERT_GE(l.totalRows(), l.rows());
    }
    // Growing has already applied the limits; these explicit passes check that neither kind of
    // pruning takes the page that holds active row 0.
    l.prune(PruneMode::bytes);
    l.prune(PruneMode::rows);
    EXPECT_GE(l.totalRows(), l.rows());
    EXPECT_TRUE(l.pin(Point{PointTag::active, 0, 0}).has_value());
    EXPECT_TRUE(l.verifyStructure());
}

TEST_F(PageListTest, RowLimitBelowOnePageKeepsOnePageOfRows) {
    PageList& l = make(80, 24);
    // Ten rows is below minScrollbackRows(), so one page of rows applies instead. Rows leave a
    // whole page at a time, so the scrollback may rise above that minimum before a page goes; the
    // loop allows up to two pages of rows.
    l.setScrollbackLimits(PageList::noLimit, 10);
    for (int i = 0; i < rowsPerPage80 * 4; ++i) {
        ASSERT_TRUE(l.grow().ok());
        // The minimum (one page of rows) wins over the smaller limit.
        ASSERT_LE(l.totalRows() - l.rows(), 2u * rowsPerPage80);
    }
    // Same as saying that at least one full page of rows remains once the 24 active rows are
    // counted in.
    EXPECT_GE(l.totalRows() - l.rows(), rowsPerPage80 - 24u);
    EXPECT_TRUE(l.verifyStructure());
}

// Each case drops the first of three pages while the viewport stands in the second. The cached row
// offset has to shrink by the rows dropped: rowsPerPage80 + 5 becomes 5. An offset of 10 is
// smaller than the dropped page, so the subtraction would go below zero; the viewport turns into
// top instead and the cache stays as it was. An empty cache stays empty.
TEST_F(PageListTest, PruningFixesTheViewport) {
    struct Case {
        ViewportKind kind;
        std::optional<uint64_t> cache;
        ViewportKind expected;
        std::optional<uint64_t> expectedCache;
    };
    const Case cases[] = {
        // A cache of 10 rows above a dropped page of a full page of rows becomes `top`.
        {ViewportKind::pin, 10, ViewportKind::top, 10},
        {ViewportKind::pin, rowsPerPage80 + 5u, ViewportKind::pin, 5},
        {ViewportKind::pin, std::nullopt, ViewportKind::pin, std::nullopt},
        {ViewportKind::active, std::nullopt, ViewportKind::active, std::nullopt},
    };
    for (const Case& c : cases) {
        PageList& l = make(80, 24);
        addPages(l, 2);
        // The viewport pin stands in the second page, above the active area.
        l.scrollToPin(Pin{l.first()->next, 3, 0, false});
        if (c.kind == ViewportKind::active) {
            l.scrollToActive();
        }
        // Set after scrolling and by hand. The value need not match the pin's real row, so the
        // cache alone decides between the first two cases.
        l.setViewportRowCache(c.cache);
        l.setScrollbackLimits(0, PageList::noLimit);
        l.prune(PruneMode::bytes);
        EXPECT_EQ(l.viewportKind(), c.expected);
        EXPECT_EQ(l.viewportRowCache(), c.expectedCache);
        EXPECT_FALSE(l.viewportPin().garbage);
    }
}

TEST_F(PageListTest, TopViewportBecomesActiveWhenNoScrollbackIsLeft) {
    PageList& l = make(80, 24);
    addPages(l, 1);
    l.scrollToTop();
    // With the scrollback gone, top and active would show the same rows, and active is the kind
    // that goes on following new output.
    l.eraseHistory();
    EXPECT_EQ(l.viewportKind(), ViewportKind::active);

    // A pinned viewport whose row reached the active area follows it.
    PageList& m = make(80, 24);
    addPages(m, 2);
    m.scrollToPin(Pin{m.last(), 0, 0, false});
    m.setScrollbackLimits(0, PageList::noLimit);
    m.prune(PruneMode::bytes);
    EXPECT_EQ(m.viewportKind(), ViewportKind::active);
}

TEST_F(PageListTest, ErasingHistoryWithoutScrollbackOnlyBumpsTheCounter) {
    PageList& l = make(80, 24);
    const uint64_t counter = l.changeCounter();
    PageNode* node = l.first();
    l.eraseHistory();
    // The counter moves even though no row was removed, so a change in it does not prove that rows
    // went away.
    EXPECT_EQ(l.changeCounter(), counter + 1);
    EXPECT_EQ(l.first(), node);
    EXPECT_EQ(l.totalRows(), 24u);
}

TEST_F(PageListTest, ErasingHistoryInASharedPageMovesTheActiveRowsUp) {
    PageList& l = make(80, 5);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(l.grow().ok());
    }
    // Rows 0-2 are scrollback, 3-7 active; mark each row by its number.
    Page& page = l.first()->access();
    for (uint16_t y = 0; y < 8; ++y) {
        // A different style per row lets the style count show what was released: 8 in use before
        // the erase, 5 after it.
        putStyled(page, 0, y, 'a' + y, colour(y + 1));
    }
    // One pin in the rows to be erased and one in the rows that stay. Erasing three rows moves the
    // second from row 6 to row 3 and leaves its column alone.
    Pin* erased = *l.trackPin(Pin{l.first(), 1, 4, false});
    Pin* kept = *l.trackPin(Pin{l.first(), 6, 2, false});

    l.eraseHistory();
    EXPECT_EQ(l.totalRows(), 5u);
    EXPECT_EQ(page.rows, 5);
    for (uint16_t y = 0; y < 5; ++y) {
        // Old row 3, marked 'd', is now row 0. Every moved row must be dirty, since its content
        // changed in place.
        EXPECT_EQ(page.cell(0, y).codepoint(), uint32_t('d' + y)) << y;
        EXPECT_TRUE(page.row(y).dirty());
    }
    // The erased rows are blank below the rows in use and their styles released.
    EXPECT_TRUE(page.row(5).known_blank());
    EXPECT_EQ(page.styles.liveCount, 5u);
    EXPECT_EQ(page.verifyIntegrity(), Status::success());
    EXPECT_TRUE(erased->garbage);
    EXPECT_EQ(erased->y, 0);
    EXPECT_EQ(erased->x, 0);
    EXPECT_FALSE(kept->garbage);
    EXPECT_EQ(kept->y, 3);
    EXPECT_EQ(kept->x, 2);
    EXPECT_TRUE(l.verifyStructure());
}

TEST_F(PageListTest, ErasingHistoryDropsWholeScrollbackPages) {
    PageList& l = make(80, 24);
    addPages(l, 2);
    Pin* pin = *l.trackPin(Pin{l.first(), 3, 3, false});
    l.eraseHistory();
    EXPECT_EQ(l.totalRows(), 24u);
    EXPECT_FALSE(l.getBottomRight(PointTag::history).has_value());
    EXPECT_TRUE(pin->garbage);
    EXPECT_EQ(pin->node, l.first());
    // The remaining 24 rows may lie across two pages, so the bytes are checked against the actual
    // node count, not a fixed number.
    EXPECT_EQ(l.pageBytes(), standardPageSize * nodeCount(l));
    EXPECT_TRUE(l.verifyStructure());
}

TEST_F(PageListTest, AFailedGrowLeavesTheListExactlyAsItWas) {
    PageList& l = make(80, 24);
    l.setScrollbackLimits(0, PageList::noLimit);
    // Make the oldest page a big one, so that recycling has to release it rather than reuse it.
    ASSERT_TRUE(l.increaseCapacity(l.first(), CapacityAdjustment::styles).ok());
    ASSERT_TRUE(l.first()->bigPage);
    addPages(l, 1);
    // Fills the last page to its capacity, so the next grow cannot just add a row and has to
    // obtain a page while the list is already at its limit.
    while (l.last()->rows() < l.last()->header().capacity.rows) {
        ASSERT_TRUE(l.grow().ok());
    }
    Pin* pin = *l.trackPin(Pin{l.first(), 5, 5, false});
    const PageNode* first = l.first();
    const uint64_t rows = l.totalRows(), bytes = l.pageBytes(), counter = l.changeCounter();

    general.failAll(true);
    pages.failAll(true);
    // The oldest page may be given up only once its replacement is certain. Releasing it first
    // would lose rows and flag the pin although the call failed.
    Result<PageNode*> failed = l.grow();
    general.failAll(false);
    pages.failAll(false);
    EXPECT_EQ(failed.error(), CoreError::outOfMemory);
    EXPECT_EQ(l.first(), first);
    EXPECT_EQ(l.totalRows(), rows);
    EXPECT_EQ(l.pageBytes(), bytes);
    EXPECT_EQ(l.changeCounter(), counter);
    EXPECT_EQ(pin->node, first);
    EXPECT_FALSE(pin->garbage);
    EXPECT_TRUE(l.verifyStructure());

    // The same call with working allocators does drop the big page, which shows that the failed
    // attempt really was at the point of recycling.
    ASSERT_TRUE(l.grow().ok());
    EXPECT_NE(l.first(), first);
    EXPECT_TRUE(pin->garbage);
    EXPECT_TRUE(l.verifyStructure());
}

TEST_F(PageListTest, FailedInitLeavesNothingBehind) {
    // Moves the point of failure through the steps of a five-page init. Later points may let init
    // succeed, so the error checks apply only to a failed status, while the leak checks apply to
    // both outcomes.
    for (size_t failAt = 0; failAt < 12; ++failAt) {
        list = std::make_unique<PageList>(general, pages);
        general.failAfter(failAt);
        Status status = list->init(80, static_cast<uint16_t>(rowsPerPage80 * 5));
        if (!status) {
            EXPECT_EQ(status.error(), CoreError::outOfMemory);
            EXPECT_EQ(list->first(), nullptr);
            EXPECT_EQ(list->pageBytes(), 0u);
        }
        // The list is destroyed before the allocator recovers, and before the counts are read, as
        // a live list may still hold blocks.
        list.reset();
        general.failAfter(1000000);
        EXPECT_EQ(general.liveBlocks(), 0u) << failAt;
        EXPECT_EQ(pages.liveBlocks(), 0u) << failAt;
    }
}

TEST_F(PageListTest, TrackingPins) {
    PageList& l = make(80, 24);
    const size_t tracked = l.trackedPins().size();  // the viewport pin
    Pin* a = *l.trackPin(Pin{l.first(), 1, 1, false});
    Pin* b = *l.trackPin(Pin{l.first(), 2, 2, false});
    EXPECT_EQ(l.trackedPins().size(), tracked + 2);
    l.untrackPin(a);
    EXPECT_EQ(l.trackedPins().size(), tracked + 1);
    EXPECT_TRUE(l.trackedPins().contains(b));
    // Untracking again (or a pin never tracked) changes nothing; the record is reused once.
    l.untrackPin(a);
    Pin stranger;
    l.untrackPin(&stranger);
    EXPECT_EQ(l.trackedPins().size(), tracked + 1);
    Pin* c = *l.trackPin(Pin{l.first(), 3, 3, false});
    EXPECT_EQ(c, a);

    // When no record can be had, nothing changes.
    general.failAll(true);
    std::vector<Pin*> more;
    // Starts as an error and is overwritten by the loop. Some calls may still succeed from records
    // already held, so the loop goes on until one fails and keeps the pins it got.
    Result<Pin*> failed = CoreError::outOfMemory;
    for (int i = 0; i < 100 && (failed = l.trackPin(Pin{l.first(), 0, 0, false})).ok(); ++i) {
        more.push_back(*failed);
    }
    general.failAll(false);
    EXPECT_EQ(failed.error(), CoreError::outOfMemory);
    // The 2 are b and c; the failed call must not have added an entry.
    EXPECT_EQ(l.trackedPins().size(), tracked + 2 + more.size());
    for (Pin* p : more) {
        l.untrackPin(p);
    }
    EXPECT_EQ(l.trackedPins().size(), tracked + 2);
}

}  // namespace
}  // namespace zaririrovi
