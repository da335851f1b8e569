/*
 * Checks how PageList turns points in its four coordinate spaces (active, viewport, screen,
 * history) into pins and back, how a pin moves down across pages, and how tracked pins survive the
 * replacement of their page. The conversion tests share one scrolled list in which scrollback and
 * active area meet inside a page, so mistakes at page borders and at the start of the active area
 * show up. The last tests use a single-page list and increase its capacity, with and without
 * working page memory.
 */
#include <gtest/gtest.h>

#include "page-list/PageList.h"
#include "support/PageListTestSupport.h"

namespace zaririrovi {
namespace {

using testing::PageListTest;

const uint16_t perPage = PageList::baseCapacity(80).rows;

class PinTest : public PageListTest {
protected:
    // 80 × 24 with two and a bit pages: scrollback above an active area that starts inside the
    // second page.
    PageList& scrolled() {
        // In total 24 + perPage + 30 rows: the active area starts at list row perPage + 30, which
        // is row 30 of the second page.
        PageList& l = make(80, 24);
        for (int i = 0; i < perPage + 30; ++i) {
            // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
            EXPECT_TRUE(l.grow().ok());
        }
        return l;
    }
};

TEST_F(PinTest, ActivePointsResolveUpToTheLastRow) {
    PageList& l = scrolled();
    std::optional<Pin> last = l.pin(Point{PointTag::active, 0, 23});
    ASSERT_TRUE(last);
    EXPECT_EQ(last->node, l.last());
    EXPECT_EQ(last->y, l.last()->rows() - 1);
    // Rows run from 0 to 23 and columns from 0 to 79; one past either end gives no pin rather than
    // the nearest one.
    EXPECT_FALSE(l.pin(Point{PointTag::active, 0, 24}));
    EXPECT_FALSE(l.pin(Point{PointTag::active, 80, 0}));
    EXPECT_TRUE(l.pin(Point{PointTag::active, 79, 0}));
}

TEST_F(PinTest, ConversionsInAllFourSpaces) {
    PageList& l = scrolled();
    const uint64_t scrollback = l.totalRows() - 24;
    // Puts the viewport at a row of its own, so its results can't be mistaken for those of the
    // screen or the active area.
    l.scrollToPin(*l.pin(Point{PointTag::screen, 0, 100}));
    struct Case {
        PointTag tag;
        uint64_t firstScreenRow;  // where the space's row 0 lies in the list
    };
    const Case cases[] = {{PointTag::active, scrollback},
                          {PointTag::viewport, 100},
                          {PointTag::screen, 0},
                          {PointTag::history, 0}};
    for (const Case& c : cases) {
        // First, inner and last row of a 24-row window. Viewport row 5, for example, must come out
        // as screen row 100 + 5 = 105 and convert back to viewport row 5.
        for (uint32_t y : {0u, 5u, 23u}) {
            std::optional<Pin> pin = l.pin(Point{c.tag, 7, y});
            ASSERT_TRUE(pin) << int(c.tag) << " " << y;
            std::optional<Point> screen = l.pointFromPin(PointTag::screen, *pin);
            ASSERT_TRUE(screen);
            EXPECT_EQ(screen->y, c.firstScreenRow + y);
            EXPECT_EQ(screen->x, 7);
            EXPECT_EQ(l.pointFromPin(c.tag, *pin), (Point{c.tag, 7, y}));
        }
    }
    // A scrollback pin has no active point; history and screen agree on it.
    Pin old = *l.pin(Point{PointTag::screen, 3, 10});
    // Screen row 10 lies above the active area, so there is no active point to return.
    EXPECT_FALSE(l.pointFromPin(PointTag::active, old));
    EXPECT_EQ(l.pointFromPin(PointTag::history, old)->y, 10u);
    // A history point past the scrollback lands in the active area.
    std::optional<Pin> past = l.pin(Point{PointTag::history, 0, static_cast<uint32_t>(scrollback)});
    ASSERT_TRUE(past);
    EXPECT_TRUE(past->samePosition(*l.pin(Point{PointTag::active, 0, 0})));
}

TEST_F(PinTest, TopViewportAndScreenShareRowZero) {
    PageList& l = scrolled();
    l.scrollToTop();
    EXPECT_TRUE(l.pin(Point{PointTag::viewport, 0, 0})->samePosition(*l.pin(Point{PointTag::screen, 0, 0})));
    EXPECT_TRUE(l.getTopLeft(PointTag::viewport).samePosition(Pin{l.first(), 0, 0}));
    l.scrollToActive();
    EXPECT_TRUE(l.getTopLeft(PointTag::viewport).samePosition(l.getTopLeft(PointTag::active)));
}

TEST_F(PinTest, BottomRightOfEachSpace) {
    PageList& l = scrolled();
    const Pin lastRow{l.last(), static_cast<uint16_t>(l.last()->rows() - 1), 79};
    EXPECT_TRUE(l.getBottomRight(PointTag::active)->samePosition(lastRow));
    EXPECT_TRUE(l.getBottomRight(PointTag::screen)->samePosition(lastRow));
    // The viewport has not been scrolled, so it ends where the active area ends.
    EXPECT_TRUE(l.getBottomRight(PointTag::viewport)->samePosition(lastRow));
    std::optional<Pin> history = l.getBottomRight(PointTag::history);
    ASSERT_TRUE(history);
    // The last scrollback row is the one just above the 24 active rows: totalRows() - 24 - 1.
    EXPECT_EQ(l.pointFromPin(PointTag::screen, *history)->y, l.totalRows() - 25);
    EXPECT_EQ(history->x, 79);

    PageList& fresh = make(80, 24);
    // All 24 rows are active, so history is empty and has no last row.
    EXPECT_FALSE(fresh.getBottomRight(PointTag::history));
}

TEST_F(PinTest, DownCrossesNodesAndReportsOverflow) {
    PageList& l = scrolled();
    // Second to last row of the first page. One step stays in that page; three steps reach list
    // row perPage + 1, which is row 1 of the next page. Column 79 is kept, so the clamped pin
    // below can equal the bottom right corner.
    Pin start{l.first(), static_cast<uint16_t>(perPage - 2), 79};
    Pin::Down within = start.down(1);
    EXPECT_EQ(within.pin.node, l.first());
    EXPECT_EQ(within.overflow, 0u);
    Pin::Down across = start.down(3);
    EXPECT_EQ(across.pin.node, l.first()->next);
    EXPECT_EQ(across.pin.y, 1);
    // More steps than there are rows: the pin stops at the last row and overflow reports that some
    // steps were left over.
    Pin::Down beyond = start.down(l.totalRows());
    EXPECT_TRUE(beyond.pin.samePosition(*l.getBottomRight(PointTag::screen)));
    EXPECT_GT(beyond.overflow, 0u);
}

TEST_F(PinTest, TrackedPinsFollowAPageReplacedByALargerOne) {
    PageList& l = make(80, 24);
    PageNode* node = l.first();
    Pin* pin = *l.trackPin(Pin{node, 4, 9, false});
    putStyled(node->access(), 9, 4, 'x', colour(3));
    const uint64_t counter = l.changeCounter();
    // Replaces the node with a larger one, so the old pointer is not used after this call; the
    // result or the tracked pin leads to the new node.
    Result<PageNode*> grown = l.increaseCapacity(node, CapacityAdjustment::styles);
    ASSERT_TRUE(grown.ok());
    // The list has one page, so the new node must be linked in as both first and last.
    EXPECT_EQ(l.first(), *grown);
    EXPECT_EQ(l.last(), *grown);
    EXPECT_EQ(pin->node, *grown);
    EXPECT_EQ(pin->y, 4);
    EXPECT_EQ(pin->x, 9);
    EXPECT_EQ(l.changeCounter(), counter + 1);
    Page& page = (*grown)->access();
    EXPECT_EQ(page.capacity.styles, 256);
    EXPECT_EQ(page.cell(9, 4).codepoint(), uint32_t{'x'});
    // Looked up through the cell's own id in the new page: the copied cell must refer to a style
    // that exists there.
    EXPECT_EQ(page.style(page.cell(9, 4).style_id()), colour(3));
    EXPECT_EQ(page.verifyIntegrity(), Status::success());
    EXPECT_TRUE(l.verifyStructure());
}

TEST_F(PinTest, IncreasingCapacityFailsCleanly) {
    PageList& l = make(80, 24);
    PageNode* node = l.first();
    pages.failAll(true);
    Result<PageNode*> failed = l.increaseCapacity(node, CapacityAdjustment::styles);
    pages.failAll(false);
    EXPECT_EQ(failed.error(), CoreError::outOfMemory);
    // The old node stays in place until the larger page has been obtained, so a failure leaves it
    // linked.
    EXPECT_EQ(l.first(), node);
    EXPECT_TRUE(l.verifyStructure());
}

}  // namespace
}  // namespace zaririrovi
