/*
 * Tests how row contents are cleared, copied, grown and split while styles, graphemes and
 * hyperlinks stay correctly counted. Cells hold ids into sets owned by their page, so a copy to
 * another page must intern the data again, while a copy within a page only adds references. When
 * the target has no room, the page list first tries to replace the page with a larger one; if that
 * fails, the copy drops what does not fit and keeps the rest. The integrity check after these
 * steps recounts the references, and allocators that fail on demand drive the error paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "page-list/PageList.h"
#include "page/PageContent.h"
#include "support/PageListTestSupport.h"
#include "support/TestPage.h"

namespace zaririrovi {
namespace {

using testing::PageListTest;
using testing::TestPage;

using ContentTest = PageListTest;

PageCapacity capacityOf(uint16_t cols, uint16_t rows) {
    PageCapacity c = PageCapacity::standard();
    c.cols = cols;
    c.rows = rows;
    return c;
}

// Interning the same URI and id again yields the same entry. The reference obtained by interning
// passes to the cell, so nothing is released here. A failed assertion leaves only this helper; the
// calling test goes on.
void linkCell(Page& page, uint16_t x, uint16_t y, std::string_view uri) {
    Result<uint16_t> id = page.internHyperlink(HyperlinkSpec{uri, HyperlinkIdKind::explicit_, "id", 0});
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(page.setHyperlink(page.row(y), page.cell(x, y), *id).ok());
}

TEST_F(ContentTest, ClearingAWholeRowReleasesEverythingAndMarksItBlank) {
    TestPage page(capacityOf(10, 4));
    putStyled(*page, 0, 1, 'a', colour(1));
    putStyled(*page, 1, 1, 'b', colour(1));
    putStyled(*page, 2, 1, 'c', colour(2));
    ASSERT_TRUE(page->appendGrapheme(page->row(1), page->cell(0, 1), 0x301).ok());
    linkCell(*page, 1, 1, "https://a");

    // Cell 1 held the only link, so that hint goes, while cells 0 and 2 still have styles and cell
    // 0 its grapheme.
    clearCells(*page, 1, 1, 1);  // part of the row: hints stay where cells still need them
    EXPECT_TRUE(page->row(1).has_styles());
    EXPECT_TRUE(page->row(1).has_graphemes());
    EXPECT_FALSE(page->row(1).has_hyperlinks());
    EXPECT_FALSE(page->row(1).known_blank());
    EXPECT_EQ(page->verifyIntegrity(), Status::success());

    clearCells(*page, 1, 0, 10);
    EXPECT_TRUE(page->row(1).known_blank());
    EXPECT_FALSE(page->row(1).has_styles() || page->row(1).has_graphemes());
    EXPECT_EQ(page->styles.liveCount, 0u);
    EXPECT_EQ(page->graphemeMap.liveCount(page->memory), 0u);
    EXPECT_EQ(page->verifyIntegrity(), Status::success());
    // A known blank row is not touched again by a zero clear.
    page->cell(4, 1) = Cell::text('z');
    // The cell was written directly while known_blank stayed set, so its survival proves that the
    // clear returned early. Code that writes cells itself must therefore reset known_blank, or a
    // later clear will leave its content behind.
    clearCells(*page, 1, 0, 10);
    EXPECT_EQ(page->cell(4, 1).codepoint(), uint32_t{'z'});
    // A coloured blank clears known_blank.
    clearCells(*page, 1, 0, 10, Cell::backgroundPalette(4));
    // A coloured cell is not zero. If the flag stayed set, the next clear would skip the row and
    // leave the colour.
    EXPECT_FALSE(page->row(1).known_blank());
    EXPECT_EQ(page->cell(9, 1), Cell::backgroundPalette(4));
}

// A partial clear keeps a row's hints exactly while a cell left or right of the range needs them.
TEST_F(ContentTest, PartialClearsKeepTheHintsOfCellsOnEitherSide) {
    struct Case {
        std::vector<uint16_t> marked;  // cells with a style, a hyperlink and grapheme data
        uint16_t first;
        uint16_t count;
        bool hintsStay;
    };
    // The marked cells lie left of the range, right of it, on both sides, in its middle and on its
    // two edges. Clearing 2+4 covers cells 2 to 5, so marks at 2 and 5 are both gone.
    const Case cases[] = {
        {{0}, 1, 9, true},     {{9}, 0, 9, true},     {{0, 9}, 1, 8, true},
        {{3, 4}, 2, 4, false}, {{2, 5}, 2, 4, false}, {{}, 3, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "clear " << c.first << "+" << c.count);
        TestPage page(capacityOf(10, 2));
        Row& row = page->row(0);
        for (uint16_t x = 0; x < 10; ++x) page->cell(x, 0) = Cell::text('a');
        // The cells were filled directly, so the flag has to be dropped by hand for the clear to
        // do any work.
        row.set_known_blank(false);
        for (uint16_t x : c.marked) {
            putStyled(*page, x, 0, 'b', colour(x + 1u));
            ASSERT_TRUE(page->appendGrapheme(row, page->cell(x, 0), 0x301).ok());
            linkCell(*page, x, 0, "https://a");
        }
        // The hints are forced on even when no cell is marked. They may be stale, and the clear
        // has to look at the remaining cells instead of trusting them.
        row.set_has_styles(true);
        row.set_has_graphemes(true);
        row.set_has_hyperlinks(true);
        clearCells(*page, 0, c.first, c.count);
        EXPECT_EQ(row.has_styles(), c.hintsStay);
        EXPECT_EQ(row.has_graphemes(), c.hintsStay);
        EXPECT_EQ(row.has_hyperlinks(), c.hintsStay);
        EXPECT_EQ(page->verifyIntegrity(), Status::success());
    }
}

// Every range of a row of styled runs and blanks: the styles of the cleared cells are given back
// (the integrity check counts references) and the hint follows the cells left outside.
TEST_F(ContentTest, PartialClearsReleaseExactlyTheStylesInTheRange) {
    constexpr uint16_t kCols = 13;
    // Blank stretches of several lengths around a lone styled cell, a run and the last cell.
    auto styleAt = [](uint16_t x) -> uint32_t {
        // Cell 3 stands alone, cells 8 and 9 share a style and cell 12 is the last one; the rest
        // are unstyled.
        return x == 3 ? 1 : x == 8 || x == 9 ? 2 : x == 12 ? 3 : 0;
    };
    // 13 columns give 91 ranges, so each run is cut at its start, at its end and in between.
    for (uint16_t first = 0; first < kCols; ++first) {
        for (uint16_t count = 1; first + count <= kCols; ++count) {
            SCOPED_TRACE(::testing::Message() << "clear " << first << "+" << count);
            TestPage page(capacityOf(kCols, 1));
            for (uint16_t x = 0; x < kCols; ++x) {
                if (styleAt(x) == 0) {
                    page->cell(x, 0) = Cell::text('-');
                } else {
                    putStyled(*page, x, 0, 's', colour(styleAt(x)));
                }
            }
            page->row(0).set_known_blank(false);
            clearCells(*page, 0, first, count);
            bool styledOutside = false;
            for (uint16_t x = 0; x < kCols; ++x) {
                const bool inside = x >= first && x < first + count;
                if (inside) {
                    EXPECT_EQ(page->cell(x, 0).style_id(), 0u) << x;
                }
                // Clearing 3+1 leaves styles at 8, 9 and 12, so the hint stays; clearing 3+10
                // takes them all and the hint must go.
                styledOutside = styledOutside || (!inside && styleAt(x) != 0);
            }
            EXPECT_EQ(page->row(0).has_styles(), styledOutside && count < kCols);
            ASSERT_EQ(page->verifyIntegrity(), Status::success());
        }
    }
}

TEST_F(ContentTest, CopyingBetweenPagesReinternsEverything) {
    TestPage src(capacityOf(10, 4));
    TestPage dst(capacityOf(10, 4));
    putStyled(*src, 0, 0, 'a', colour(7));
    putStyled(*src, 1, 0, 'b', colour(8));
    ASSERT_TRUE(src->appendGrapheme(src->row(0), src->cell(0, 0), 0x301).ok());
    linkCell(*src, 1, 0, "https://example.test/");
    // The source row's placeholder flag is not set here, so the copy has to notice the placeholder
    // from the cell itself.
    src->cell(2, 0) = Cell::text(Cell::kittyPlaceholder);
    // In the destination id 1 is dead (free to take again) and id 2 holds the same style as the
    // source's id 2.
    ASSERT_EQ(*dst->addStyle(colour(99)), 1);
    // With id 1 occupied by another style, this one gets id 2. Releasing id 1 afterwards leaves a
    // dead entry below a live one.
    putStyled(*dst, 5, 3, 'q', colour(8));
    ASSERT_EQ(dst->cell(5, 3).style_id(), 2);
    dst->releaseStyle(1);

    RowCopyResult copied = cloneRowFrom(*dst, *src, 2, 0, 0, 10);
    ASSERT_TRUE(copied.ok());
    const Cell& a = dst->cell(0, 2);
    const Cell& b = dst->cell(1, 2);
    EXPECT_EQ(dst->style(a.style_id()), colour(7));
    EXPECT_EQ(dst->style(b.style_id()), colour(8));
    // The style took over the dead id 1, so the entry must now hold the new colour and not the one
    // released from it.
    EXPECT_EQ(a.style_id(), 1);
    EXPECT_EQ(b.style_id(), 2);
    // One reference from the cell at (5, 3) and one from the copied cell: an equal style is
    // shared, not stored twice.
    EXPECT_EQ(dst->styles.refCount(dst->memory, 2), 2u);
    ASSERT_EQ(dst->grapheme(a).size(), 1u);
    EXPECT_EQ(dst->grapheme(a)[0], 0x301u);
    std::optional<uint16_t> link = dst->hyperlinkOf(b);
    ASSERT_TRUE(link);
    // The strings are read through the destination page, so they must have been copied along with
    // the link.
    EXPECT_EQ(dst->uri(dst->hyperlink(*link)), "https://example.test/");
    EXPECT_EQ(dst->explicitId(dst->hyperlink(*link)), "id");
    EXPECT_TRUE(dst->row(2).has_kitty_placeholder());
    EXPECT_EQ(dst->verifyIntegrity(), Status::success());
    EXPECT_EQ(src->verifyIntegrity(), Status::success());

    // A second copy of the same link shares the destination's entry.
    ASSERT_TRUE(cloneRowFrom(*dst, *src, 3, 0, 1, 2).ok());
    EXPECT_EQ(dst->hyperlinkOf(dst->cell(1, 3)), link);
    EXPECT_EQ(dst->hyperlinkSet.refCount(dst->memory, *link), 2u);
    EXPECT_EQ(dst->verifyIntegrity(), Status::success());
}

TEST_F(ContentTest, CopyingWithinAPageOnlyAddsReferences) {
    TestPage page(capacityOf(10, 4));
    putStyled(*page, 0, 0, 'a', colour(1));
    linkCell(*page, 0, 0, "https://x");
    const uint16_t style = page->cell(0, 0).style_id();
    const uint16_t link = *page->hyperlinkOf(page->cell(0, 0));
    // Source and destination are the same page, so the ids stay valid and each reference count
    // just rises from 1 to 2.
    ASSERT_TRUE(cloneRowFrom(*page, *page, 1, 0, 0, 10).ok());
    EXPECT_EQ(page->cell(0, 1).style_id(), style);
    EXPECT_EQ(page->styles.refCount(page->memory, style), 2u);
    EXPECT_EQ(page->hyperlinkSet.refCount(page->memory, link), 2u);
    EXPECT_EQ(page->verifyIntegrity(), Status::success());
}

TEST_F(ContentTest, RowFlagsOfWholeAndPartialCopies) {
    TestPage src(capacityOf(80, 2));
    TestPage dst(capacityOf(100, 2));
    src->cols = 80;
    // A spacer head is only meaningful in the last column, where it marks that a wide character
    // moved to the next row.
    src->cell(79, 0).set_width_kind(WidthKind::spacerHead);
    src->row(0).set_soft_wrapped(true);
    src->row(0).set_prompt_kind(PromptKind::prompt);
    dst->row(0).set_soft_wrapped(false);
    dst->row(1).set_soft_wrapped(true);

    // 80 columns fill the whole source row but not the 100 columns of the destination, which is
    // what makes this a partial copy.
    ASSERT_TRUE(cloneRowFrom(*dst, *src, 0, 0, 0, 80).ok());
    // Partial copy: own wrap flag kept, prompt kind taken; the head is no longer at the end.
    EXPECT_FALSE(dst->row(0).soft_wrapped());
    EXPECT_EQ(dst->row(0).prompt_kind(), PromptKind::prompt);
    EXPECT_EQ(dst->cell(79, 0).width_kind(), WidthKind::narrow);

    TestPage same(capacityOf(80, 2));
    ASSERT_TRUE(cloneRowFrom(*same, *src, 1, 0, 0, 80).ok());
    EXPECT_TRUE(same->row(1).soft_wrapped());  // a whole row takes every flag
    EXPECT_EQ(same->cell(79, 1).width_kind(), WidthKind::spacerHead);
}

TEST_F(ContentTest, RowRangeCapacityCountsWhatTheRowsUse) {
    TestPage page(capacityOf(10, 6));
    putStyled(*page, 0, 1, 'a', colour(1));
    putStyled(*page, 1, 1, 'b', colour(2));
    putStyled(*page, 0, 4, 'c', colour(3));
    ASSERT_TRUE(page->appendGrapheme(page->row(2), page->cell(3, 2), 0x301).ok());
    linkCell(*page, 4, 2, "https://a");
    linkCell(*page, 5, 2, "https://a");
    // The end row is exclusive: rows 1 and 2 count, and the style in row 4 does not.
    PageCapacity c = rowRangeCapacity(*page, 1, 3);
    EXPECT_EQ(c.rows, 2);
    EXPECT_EQ(c.cols, 10);
    // The figures fit one entry more than is used, at a load of 0.8125: two styles give ceil(3 /
    // 0.8125) = 4 and one link gives ceil(2 / 0.8125) = 3.
    EXPECT_EQ(c.styles, 4);  // ceil(3 / 0.8125)
    EXPECT_EQ(c.grapheme_bytes, 16u);
    // Both cells refer to the same link, so the cells count twice while its strings and its set
    // entry count once.
    EXPECT_EQ(c.hyperlink_cells, 2);
    EXPECT_EQ(c.string_bytes, 64u);  // URI and id, 32 bytes each
    EXPECT_EQ(c.hyperlink_bytes, 3 * 48);
    // An empty row needs no room beyond its own dimensions.
    EXPECT_EQ(rowRangeCapacity(*page, 5, 6), (PageCapacity{0, 0, 10, 1, 0, 0, 0}));
}

TEST_F(ContentTest, CopyGrowingReplacesAFullPageAndCarriesPins) {
    PageList& l = make(80, 24);
    PageNode* node = l.first();
    Pin* pin = *l.trackPin(Pin{node, 10, 10, false});
    TestPage src(capacityOf(80, 1));
    // 103 live styles fill a 128-style set; another one asks for a larger page.
    Page& full = node->access();
    // 128 * 0.8125 is 104, one more than the 103 styles used here. They spread over rows 0 and 1,
    // which leaves row 5 free for the copy.
    for (uint16_t i = 0; i < 103; ++i) {
        putStyled(full, static_cast<uint16_t>(i % 80), static_cast<uint16_t>(i / 80), 'f', colour(i + 1));
    }
    putStyled(*src, 0, 0, 'n', colour(500));
    // The call may replace the node. The old pointer must not be used afterwards; only the
    // returned node and tracked pins are current.
    PageNode* now = l.copyRowCellsGrowing(node, 5, *src, 0, 0, 1);
    EXPECT_NE(now, node);
    EXPECT_EQ(pin->node, now);
    Page& page = now->access();
    // The style capacity has doubled from 128.
    EXPECT_EQ(page.capacity.styles, 256);
    EXPECT_EQ(page.style(page.cell(0, 5).style_id()), colour(500));
    EXPECT_EQ(page.verifyIntegrity(), Status::success());
    EXPECT_TRUE(l.verifyStructure());
}

TEST_F(ContentTest, CopyDegradesWhenThePageCannotGrow) {
    captureLog();
    PageList& l = make(80, 24);
    PageNode* node = l.first();
    Page& full = node->access();
    for (uint16_t i = 0; i < 103; ++i) {
        putStyled(full, static_cast<uint16_t>(i % 80), static_cast<uint16_t>(i / 80), 'f', colour(i + 1));
    }
    TestPage src(capacityOf(80, 1));
    // All three cells need a new style; the second also carries a grapheme and the third a link,
    // so the test can tell what is dropped from what is kept.
    for (uint16_t x = 0; x < 3; ++x) {
        putStyled(*src, x, 0, 'a' + x, colour(1000 + x));
    }
    ASSERT_TRUE(src->appendGrapheme(src->row(0), src->cell(1, 0), 0x302).ok());
    linkCell(*src, 2, 0, "https://kept");

    // The larger page cannot be had: each cell is copied without its style, keeping the rest.
    pages.failAll(true);
    // Page allocation fails only during this call, so the setup above and the checks below run
    // normally.
    PageNode* now = l.copyRowCellsGrowing(node, 7, *src, 0, 0, 3);
    pages.failAll(false);
    EXPECT_EQ(now, node);
    Page& page = now->access();
    for (uint16_t x = 0; x < 3; ++x) {
        EXPECT_EQ(page.cell(x, 7).codepoint(), uint32_t('a' + x));
        EXPECT_EQ(page.cell(x, 7).style_id(), 0);
    }
    EXPECT_EQ(page.grapheme(page.cell(1, 7)).size(), 1u);
    EXPECT_TRUE(page.hyperlinkOf(page.cell(2, 7)).has_value());
    // None of the three new styles got in, and none of the old ones was lost.
    EXPECT_EQ(page.styles.liveCount, 103u);
    EXPECT_EQ(page.verifyIntegrity(), Status::success());
    // Three cells lack room for their style, yet the failed growth is logged only once.
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const std::string& line) {
                                return line.starts_with("page_list: increaseCapacity system allocator OOM");
                            }),
              1);
    EXPECT_TRUE(l.verifyStructure());
}

TEST_F(ContentTest, CopyDegradesAtTheLargestHyperlinkSet) {
    captureLog();
    PageList& l = make(80, 24);
    PageNode* node = l.first();
    // Grow the hyperlink set to its largest size and make room for the links' strings and cells.
    while (node->header().capacity.hyperlink_bytes != 0xFFFF) {
        node = *l.increaseCapacity(node, CapacityAdjustment::hyperlinkSet);
    }
    // Strings and map get extra room so that the hyperlink set is the first to run out; the
    // assertion on the error below confirms it.
    for (int i = 0; i < 6; ++i) {
        node = *l.increaseCapacity(node, CapacityAdjustment::strings);
        node = *l.increaseCapacity(node, CapacityAdjustment::hyperlinkMap);
    }
    Page& full = node->access();
    uint16_t linked = 0;
    // URI and implicit id both change with the counter, so each intern creates a new entry until
    // the set is full.
    for (;; ++linked) {
        const std::string uri = "https://l/" + std::to_string(linked);
        Result<uint16_t> id =
            full.internHyperlink(HyperlinkSpec{uri, HyperlinkIdKind::implicit, {}, linked});
        if (!id) {
            ASSERT_EQ(id.error(), CoreError::hyperlinkSetOutOfMemory);
            break;
        }
        // At 48 bytes an entry, 0xFFFF bytes hold at most 1365 links. They end in row 17, so row
        // 23 is still free for the copy.
        const auto x = static_cast<uint16_t>(linked % 80), y = static_cast<uint16_t>(linked / 80);
        full.cell(x, y) = Cell::text('l');
        ASSERT_TRUE(full.setHyperlink(full.row(y), full.cell(x, y), *id).ok());
    }
    ASSERT_EQ(full.verifyIntegrity(), Status::success());
    TestPage src(capacityOf(80, 1));
    putStyled(*src, 0, 0, 'n', colour(5));
    linkCell(*src, 0, 0, "https://new");

    PageNode* now = l.copyRowCellsGrowing(node, 23, *src, 0, 0, 1);
    EXPECT_EQ(now, node);
    Page& page = now->access();
    // Only the link is lost; the style still fits and is kept.
    EXPECT_FALSE(page.cell(0, 23).has_hyperlink());
    EXPECT_EQ(page.style(page.cell(0, 23).style_id()), colour(5));
    EXPECT_EQ(page.hyperlinkSet.liveCount, linked);
    EXPECT_EQ(page.verifyIntegrity(), Status::success());
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].starts_with("page_list: increaseCapacity OutOfSpace")) << logLines[0];
}

TEST_F(ContentTest, DegradingCopyDropsOnlyWhatDoesNotFit) {
    TestPage src(capacityOf(10, 1));
    PageCapacity small = capacityOf(10, 1);
    small.styles = 0;  // the destination can hold no style at all
    TestPage dst(small);
    putStyled(*src, 0, 0, 'a', colour(1));
    src->cell(1, 0) = Cell::text('b');
    putStyled(*src, 2, 0, 'c', colour(2));
    // The status reports that something was dropped, but the row is still copied to its end.
    Status status = cloneRowDegrading(*dst, *src, 0, 0, 0, 10);
    EXPECT_EQ(status, Status(CoreError::styleSetOutOfMemory));
    // Whole cells are compared, so the style id must be 0 and not a leftover id from the source
    // page.
    EXPECT_EQ(dst->cell(0, 0), Cell::text('a'));
    EXPECT_EQ(dst->cell(1, 0), Cell::text('b'));
    EXPECT_EQ(dst->cell(2, 0), Cell::text('c'));
    EXPECT_EQ(dst->verifyIntegrity(), Status::success());
}

TEST_F(ContentTest, SplitMovesTheStyledCursorRowIntoTheSmallerHalf) {
    PageList& l = make(80, 40);
    PageNode* node = l.first();
    Page& page = node->access();
    // 80 different styles, all in row 30, so every style of the page has to move with that row.
    for (uint16_t x = 0; x < 80; ++x) {
        putStyled(page, x, 30, 's', colour(x + 1));
    }
    for (uint16_t y = 0; y < 40; ++y) {
        if (y != 30) {
            putText(page, 79, y, 'r');
        }
    }
    Pin* cursor = *l.trackPin(Pin{node, 30, 4, false});
    Pin* above = *l.trackPin(Pin{node, 2, 2, false});
    const uint64_t serial = node->serial;

    // The split happens at the cursor's row: rows 0 to 29 stay and rows 30 to 39 move, so row 30
    // becomes row 0 of the new page.
    ASSERT_EQ(l.splitPage(*cursor), Status::success());
    PageNode* second = node->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(l.last(), second);
    EXPECT_EQ(cursor->node, second);
    EXPECT_EQ(cursor->y, 0);
    EXPECT_EQ(cursor->x, 4);
    EXPECT_EQ(above->node, node);
    EXPECT_EQ(node->rows(), 30);
    EXPECT_EQ(second->rows(), 10);
    // The first page has lost rows, so it gets a new serial, and anyone who remembered the old one
    // can tell that it changed.
    EXPECT_NE(node->serial, serial);
    Page& moved = second->access();
    EXPECT_EQ(moved.style(moved.cell(5, 0).style_id()), colour(6));
    EXPECT_EQ(moved.verifyIntegrity(), Status::success());
    // Only row 30 was styled, so the rows left behind must not hold a single style reference.
    EXPECT_EQ(node->access().styles.liveCount, 0u);
    EXPECT_EQ(node->access().verifyIntegrity(), Status::success());
    EXPECT_EQ(l.totalRows(), 40u);
    EXPECT_TRUE(l.verifyStructure());
}

TEST_F(ContentTest, SplitRefusesAOneRowPageAndKeepsThePageOnFailure) {
    PageList& l = make(80, 1);
    // Both halves need at least one row, so a page with a single row cannot be split.
    EXPECT_EQ(l.splitPage(Pin{l.first(), 0, 0}), Status(CoreError::outOfSpace));
    PageList& m = make(80, 40);
    general.failAll(true);
    pages.failAll(true);
    // The node pool and page pool may still serve; drain them first so the split must allocate.
    Status status = Status::success();
    // Halving the last page leaves 20, 10, 5, 3, 2 and then 1 row. After six successes the next
    // call would report outOfSpace, so the memory failure has to come before that.
    for (int i = 0; i < 8 && status; ++i) {
        status = m.splitPage(Pin{m.last(), static_cast<uint16_t>(m.last()->rows() / 2), 0});
    }
    general.failAll(false);
    pages.failAll(false);
    EXPECT_EQ(status, Status(CoreError::outOfMemory));
    // Splits that succeeded only moved rows, and the failed one must leave its page as it was, so
    // the total is still 40.
    EXPECT_EQ(m.totalRows(), 40u);
    EXPECT_TRUE(m.verifyStructure());
}

}  // namespace
}  // namespace zaririrovi
