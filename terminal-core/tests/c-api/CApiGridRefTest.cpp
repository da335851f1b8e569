/*
 * Checks grid refs, which name a cell by a page node and an x and y inside it: how points resolve
 * to them, how they convert back to points, and what can be read through them. Tests also reach
 * through the node into the page itself, to plant data that the C readers must return or to
 * inspect its state. Tests about paging and compression first rebuild the terminal wide and deep,
 * so that its scrollback spans pages. A ref holds a raw node pointer, so refs are taken after any
 * such rebuild.
 */
#include <cstring>
#include <string>

#include "support/CApiTestSupport.h"

namespace zaririrovi::testing {
namespace {

class CApiGridRef : public CApiTerminalTest {
  protected:
    void SetUp() override {
        make(10, 4);
        // Ten lines take eleven rows, since the cursor ends on a row of its own: seven in
        // scrollback and four active. The last valid screen y is therefore 10.
        feedLines(0, 10);  // lines 0-6 in scrollback
    }

    // The result starts zeroed, so a failed lookup returns a null node unless the call wrote one.
    // The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
    TesseltGridRef ref(TesseltPointTag tag, uint16_t x, uint32_t y) {
        TesseltGridRef out{};
        EXPECT_EQ(tesselt_terminal_grid_ref(term, point(tag, x, y), &out), TESSELT_SUCCESS);
        return out;
    }

    // A wide terminal with a generous byte limit: several pages of scrollback off screen.
    void rebuildWithScrollbackPages() {
        // Every ref taken before this call points into the terminal freed here and must not be
        // used again.
        tesselt_terminal_free(term);
        make(300, 4);
        const uint64_t limit = 100'000'000;
        // The limit is raised before the lines are fed, because rows dropped under a smaller limit
        // would not come back. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &limit),
                  TESSELT_SUCCESS);
        feedLines(0, 2000);
    }

    // Hands out references into the terminal's own page, so writes made through cellOf and rowOf
    // change the live grid directly. The ref must have a valid node, because nothing is checked
    // here.
    Page& pageOf(const TesseltGridRef& r) { return static_cast<PageNode*>(r.node)->access(); }
    Cell& cellOf(const TesseltGridRef& r) { return pageOf(r).cell(r.x, r.y); }
    Row& rowOf(const TesseltGridRef& r) { return pageOf(r).row(r.y); }
};

TEST_F(CApiGridRef, SpacesResolveAndConvertBack) {
    // The history and screen spaces count alike; active row 0 is screen row 7.
    const TesseltGridRef history = ref(TESSELT_POINT_HISTORY, 0, 3);
    const TesseltGridRef screen = ref(TESSELT_POINT_SCREEN, 0, 3);
    EXPECT_EQ(history.node, screen.node);
    EXPECT_EQ(history.y, screen.y);
    EXPECT_EQ(markerAt(TESSELT_POINT_ACTIVE, 0), lineMarker + 7);

    TesseltPointCoordinate at{};
    // Active row 1 lies below the seven scrollback rows, so its screen y is 7 + 1 = 8.
    const TesseltGridRef active = ref(TESSELT_POINT_ACTIVE, 5, 1);
    ASSERT_EQ(tesselt_terminal_grid_ref_point(term, &active, TESSELT_POINT_SCREEN, &at),
              TESSELT_SUCCESS);
    EXPECT_EQ(at.x, 5);
    EXPECT_EQ(at.y, 8u);
    // A scrollback row has no active coordinate.
    EXPECT_EQ(tesselt_terminal_grid_ref_point(term, &screen, TESSELT_POINT_ACTIVE, &at),
              TESSELT_NO_VALUE);
    // Below a viewport at the top: a y beyond the viewport's height.
    TesseltViewportScroll top{};
    // The zeroed request scrolls to the first row, so viewport and screen coordinates now
    // coincide. The result is y 8 although only four rows are visible, and the conversion still
    // succeeds.
    ASSERT_EQ(tesselt_terminal_scroll_viewport(term, top), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_terminal_grid_ref_point(term, &active, TESSELT_POINT_VIEWPORT, &at),
              TESSELT_SUCCESS);
    EXPECT_EQ(at.y, 8u);

    struct Case {
        TesseltPoint p;
        TesseltResult expected;
    };
    // The cases sit on the edges of a 10 by 4 grid with 11 screen rows: column 10, active row 4
    // and screen row 11 are each one too far, (9, 10) is the last cell, and 4 is not a point tag.
    // A null output is accepted, so the call can serve as a pure validity test.
    for (const Case c : {Case{point(TESSELT_POINT_ACTIVE, 10, 0), TESSELT_INVALID_VALUE},
                         Case{point(TESSELT_POINT_ACTIVE, 0, 4), TESSELT_INVALID_VALUE},
                         Case{point(TESSELT_POINT_SCREEN, 0, 11), TESSELT_INVALID_VALUE},
                         Case{point(TESSELT_POINT_SCREEN, 9, 10), TESSELT_SUCCESS},
                         Case{point(4, 0, 0), TESSELT_INVALID_VALUE}}) {
        EXPECT_EQ(tesselt_terminal_grid_ref(term, c.p, nullptr), c.expected);
    }
    EXPECT_EQ(tesselt_terminal_grid_ref(nullptr, point(0, 0, 0), nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_terminal_grid_ref_point(term, &active, 4, &at), TESSELT_INVALID_VALUE);
    // A zeroed ref has a null node, which must be refused instead of followed.
    TesseltGridRef empty{};
    EXPECT_EQ(tesselt_terminal_grid_ref_point(term, &empty, 0, &at), TESSELT_INVALID_VALUE);
}

TEST_F(CApiGridRef, ReadsCellRowStyleGraphemesAndHyperlink) {
    const TesseltGridRef r = ref(TESSELT_POINT_ACTIVE, 2, 1);
    Page& page = pageOf(r);
    Row& row = rowOf(r);
    Cell& cell = cellOf(r);
    cell = Cell::text('e');
    // Further codepoints are added through the page, with the row passed along; the row's grapheme
    // flag is read back below.
    ASSERT_TRUE(page.appendGrapheme(row, cell, 0x301));
    ASSERT_TRUE(page.appendGrapheme(row, cell, 0x302));
    Style style;
    style.words[0] = 0x02112233u;       // foreground RGB 11 22 33
    // The constant sets bits 43 to 63 on top of the bold bit, to show that stray high bits are not
    // kept.
    style.words[1] = 0xFFFFF80000000000ull | (uint64_t{1} << 32);  // bold, junk above bit 42
    const Result<uint16_t> id = page.addStyle(style);
    ASSERT_TRUE(id);
    // The id goes straight into the cell, so the row's flag for styled cells has to be set by hand
    // as well.
    cell.set_style_id(*id);
    row.raw |= Row::hasStylesBit;
    const std::string uri = "https://example.org/a";
    // Linking takes two steps: the page interns the URI and returns an id, then setHyperlink
    // attaches that id to the cell.
    const Result<uint16_t> link = page.internHyperlink(HyperlinkSpec{uri, HyperlinkIdKind::implicit, {}, 1});
    ASSERT_TRUE(link);
    ASSERT_TRUE(page.setHyperlink(row, cell, *link));

    uint64_t word = 0;
    ASSERT_EQ(tesselt_grid_ref_cell(&r, &word), TESSELT_SUCCESS);
    // The reader returns the raw word as it stands after all the edits above; the cell reference
    // still aliases the page.
    EXPECT_EQ(word, cell.raw);
    ASSERT_EQ(tesselt_grid_ref_row(&r, &word), TESSELT_SUCCESS);
    EXPECT_EQ(word, row.raw);
    bool flag = false;
    // This decodes the row word left in the variable by the previous call, so it has to follow the
    // row read and not the cell read.
    ASSERT_EQ(tesselt_row_get(word, TESSELT_ROW_HAS_GRAPHEMES, &flag), TESSELT_SUCCESS);
    EXPECT_TRUE(flag);

    uint64_t words[2] = {};
    ASSERT_EQ(tesselt_grid_ref_style(&r, words), TESSELT_SUCCESS);
    EXPECT_EQ(words[0], style.words[0]);
    // Only bold survives; the stray bits were dropped on the way through the page.
    EXPECT_EQ(words[1], uint64_t{1} << 32);

    uint32_t cps[3] = {};
    size_t count = 0;
    // The cell holds a base letter and two combining marks. Room for two is too little, and the
    // count reports the three needed, so a caller can retry with a buffer of that size.
    EXPECT_EQ(tesselt_grid_ref_graphemes(&r, cps, 2, &count), TESSELT_OUT_OF_SPACE);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(tesselt_grid_ref_graphemes(&r, cps, 3, &count), TESSELT_SUCCESS);
    EXPECT_EQ(cps[0], uint32_t{'e'});
    EXPECT_EQ(cps[1], 0x301u);
    EXPECT_EQ(cps[2], 0x302u);

    uint8_t buffer[64] = {};
    size_t length = 0;
    // A null buffer of capacity zero asks for the length alone. The URI has 21 bytes, so the next
    // call, with room for 20, must also fail.
    EXPECT_EQ(tesselt_grid_ref_hyperlink_uri(&r, nullptr, 0, &length), TESSELT_OUT_OF_SPACE);
    EXPECT_EQ(length, uri.size());
    EXPECT_EQ(tesselt_grid_ref_hyperlink_uri(&r, buffer, uri.size() - 1, &length),
              TESSELT_OUT_OF_SPACE);
    EXPECT_EQ(buffer[0], 0);  // nothing copied
    ASSERT_EQ(tesselt_grid_ref_hyperlink_uri(&r, buffer, sizeof buffer, &length),
              TESSELT_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), uri);
}

TEST_F(CApiGridRef, EmptyAndPlainCells) {
    const TesseltGridRef blank = ref(TESSELT_POINT_ACTIVE, 5, 0);
    const TesseltGridRef letter = ref(TESSELT_POINT_ACTIVE, 0, 0);
    // Starting from 99 shows that the call writes the zero itself.
    size_t count = 99;
    // No codepoints fit into no space, so an empty cell succeeds where the letter below, which
    // needs one, reports too little space.
    EXPECT_EQ(tesselt_grid_ref_graphemes(&blank, nullptr, 0, &count), TESSELT_SUCCESS);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(tesselt_grid_ref_graphemes(&letter, nullptr, 0, &count), TESSELT_OUT_OF_SPACE);
    EXPECT_EQ(count, 1u);
    // Non-zero start values prove that an unstyled cell actively writes the default style, which
    // is all zeros.
    uint64_t words[2] = {1, 1};
    ASSERT_EQ(tesselt_grid_ref_style(&letter, words), TESSELT_SUCCESS);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
    size_t length = 99;
    EXPECT_EQ(tesselt_grid_ref_hyperlink_uri(&letter, nullptr, 0, &length), TESSELT_SUCCESS);
    EXPECT_EQ(length, 0u);
    // A background-colour cell has no codepoints.
    cellOf(blank) = Cell::backgroundRgb(1, 2, 3);
    EXPECT_EQ(tesselt_grid_ref_graphemes(&blank, nullptr, 0, &count), TESSELT_SUCCESS);
    EXPECT_EQ(count, 0u);
}

// A walk of rows from the first ref names each row the point search names, across every page,
// and stops at the last row without moving.
TEST_F(CApiGridRef, AWalkDownFromOneRefMeetsEveryRowThePointSearchFinds) {
    rebuildWithScrollbackPages();
    TesseltGridRef walk = ref(TESSELT_POINT_SCREEN, 7, 0);
    uint32_t row = 0;
    // Counts the steps that change node. At least two are required at the end, so the walk is
    // known to have crossed several pages and not just stayed within one.
    std::size_t nodesCrossed = 0;
    while (true) {
        // At each turn, walk and row must name the same screen row: walk arrives by single steps,
        // found by a fresh search from the top.
        const TesseltGridRef found = ref(TESSELT_POINT_SCREEN, 7, row);
        ASSERT_EQ(walk.node, found.node) << "row " << row;
        ASSERT_EQ(walk.y, found.y) << "row " << row;
        EXPECT_EQ(walk.x, 7);
        // The step is made on a copy, so a refused move can be compared with the position before
        // it.
        TesseltGridRef next = walk;
        const TesseltResult moved = tesselt_grid_ref_down(&next, 1);
        if (moved == TESSELT_NO_VALUE) {
            EXPECT_EQ(next.node, walk.node);
            EXPECT_EQ(next.y, walk.y);
            break;
        }
        ASSERT_EQ(moved, TESSELT_SUCCESS);
        nodesCrossed += next.node != walk.node ? 1 : 0;
        walk = next;
        ++row;
    }
    // Active row 3 is the bottom row of the four, and so the last row of the whole screen space.
    const TesseltGridRef last = ref(TESSELT_POINT_ACTIVE, 7, 3);
    EXPECT_EQ(walk.node, last.node);
    EXPECT_EQ(walk.y, last.y);
    EXPECT_GE(nodesCrossed, 2u);
    // Many rows at once land where the search does; past the end nothing moves.
    TesseltGridRef far = ref(TESSELT_POINT_SCREEN, 7, 0);
    // After the loop, row is the index of the last screen row. Moving down by row from the first
    // one lands exactly on it, and row + 1 is one too many.
    ASSERT_EQ(tesselt_grid_ref_down(&far, row), TESSELT_SUCCESS);
    EXPECT_EQ(far.node, last.node);
    EXPECT_EQ(far.y, last.y);
    TesseltGridRef start = ref(TESSELT_POINT_SCREEN, 7, 0);
    // A move that cannot be completed is refused as a whole; it does not stop at the last row.
    EXPECT_EQ(tesselt_grid_ref_down(&start, row + 1), TESSELT_NO_VALUE);
    EXPECT_EQ(start.y, ref(TESSELT_POINT_SCREEN, 7, 0).y);
    EXPECT_EQ(tesselt_grid_ref_down(nullptr, 1), TESSELT_INVALID_VALUE);
}

TEST_F(CApiGridRef, RefsOutsideTheirPageAreRefused) {
    TesseltGridRef r = ref(TESSELT_POINT_ACTIVE, 9, 3);
    // The bounds come from the node and not from the terminal's height, because a ref's y counts
    // rows within its page.
    const auto* node = static_cast<const PageNode*>(r.node);
    uint64_t word = 0;
    size_t count = 0;
    struct Case {
        uint16_t x, y;
    };
    // One column too far, one row too far, and both at the largest 16-bit value. The node stays
    // valid, so only the coordinate check can refuse these.
    for (const Case c : {Case{node->cols(), r.y}, Case{0, node->rows()}, Case{0xFFFF, 0xFFFF}}) {
        TesseltGridRef bad = r;
        bad.x = c.x;
        bad.y = c.y;
        EXPECT_EQ(tesselt_grid_ref_cell(&bad, &word), TESSELT_INVALID_VALUE);
        // The ref is checked even when there is nowhere to write the answer.
        EXPECT_EQ(tesselt_grid_ref_cell(&bad, nullptr), TESSELT_INVALID_VALUE);
        EXPECT_EQ(tesselt_grid_ref_row(&bad, &word), TESSELT_INVALID_VALUE);
        EXPECT_EQ(tesselt_grid_ref_style(&bad, nullptr), TESSELT_INVALID_VALUE);
        EXPECT_EQ(tesselt_grid_ref_graphemes(&bad, nullptr, 0, &count), TESSELT_INVALID_VALUE);
        EXPECT_EQ(tesselt_grid_ref_hyperlink_uri(&bad, nullptr, 0, &count),
                  TESSELT_INVALID_VALUE);
    }
    TesseltGridRef empty{};
    EXPECT_EQ(tesselt_grid_ref_cell(&empty, &word), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_grid_ref_cell(nullptr, &word), TESSELT_INVALID_VALUE);
    // The two readers of variable length need their count pointer, even for a good ref, whereas
    // the cell reader below accepts a null output.
    EXPECT_EQ(tesselt_grid_ref_graphemes(&r, nullptr, 0, nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_grid_ref_hyperlink_uri(&r, nullptr, 0, nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_grid_ref_cell(&r, nullptr), TESSELT_SUCCESS);
}

TEST_F(CApiGridRef, ReadingACompressedPageRestoresIt) {
    rebuildWithScrollbackPages();
    uint32_t progress = 0;
    ASSERT_EQ(tesselt_terminal_compress_pages(term, TESSELT_COMPRESS_FULL_PASS, &progress),
              TESSELT_SUCCESS);
    EXPECT_EQ(progress, uint32_t{TESSELT_COMPRESS_PROGRESS_DONE});
    TesseltMemoryUsage usage{};
    usage.size = sizeof usage;
    ASSERT_EQ(tesselt_terminal_get(term, TESSELT_DATA_MEMORY_USAGE, &usage), TESSELT_SUCCESS);
    // Makes sure that something was compressed, without which the rest of the test would prove
    // nothing. Compression shows as fewer resident than virtual bytes.
    ASSERT_GT(usage.primary.compressed_pages, 0u);
    EXPECT_LT(usage.primary.resident_bytes, usage.primary.virtual_bytes);
    // Resolving the ref must not restore the page by itself: the page is still compressed on the
    // next line, and only the cell read brings it back.
    const TesseltGridRef first = ref(TESSELT_POINT_SCREEN, 0, 0);
    ASSERT_TRUE(static_cast<PageNode*>(first.node)->isCompressed());
    uint32_t cp = 0;
    uint64_t word = 0;
    ASSERT_EQ(tesselt_grid_ref_cell(&first, &word), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_cell_get(word, TESSELT_CELL_CODEPOINT, &cp), TESSELT_SUCCESS);
    // A non-zero codepoint shows that the text came back, not just a blank page of the right
    // shape.
    EXPECT_NE(cp, 0u);
    EXPECT_FALSE(static_cast<PageNode*>(first.node)->isCompressed());
}

TEST_F(CApiGridRef, AnUndecodablePageReportsAFailure) {
    rebuildWithScrollbackPages();
    uint32_t progress = 0;
    ASSERT_EQ(tesselt_terminal_compress_pages(term, TESSELT_COMPRESS_FULL_PASS, &progress),
              TESSELT_SUCCESS);
    const TesseltGridRef first = ref(TESSELT_POINT_SCREEN, 0, 0);
    auto* node = static_cast<PageNode*>(first.node);
    ASSERT_TRUE(node->isCompressed());
    std::span<uint8_t> bytes = node->compressed.mutableBytes();
    // Overwriting the whole stored block makes decoding fail on the next access.
    std::memset(bytes.data(), 0xFF, bytes.size());
    // The start value of 1 makes it visible that the failing read leaves the output alone.
    uint64_t word = 1;
    // The decoding failure is reported under the out-of-memory code, and only on the first read;
    // the same ref then reads a cleared cell with success.
    EXPECT_EQ(tesselt_grid_ref_cell(&first, &word), TESSELT_OUT_OF_MEMORY);
    EXPECT_EQ(word, 1u);
    // The page was laid out blank: later reads see cleared rows, never half-decoded ones.
    ASSERT_EQ(tesselt_grid_ref_cell(&first, &word), TESSELT_SUCCESS);
    EXPECT_EQ(word, 0u);
}

// A selection set through the option takes only refs that name a cell of this terminal's
// pages, like every other grid-ref entry; a refused one leaves the selection as it was.
TEST_F(CApiGridRef, SelectionOptionRefusesRefsOutsideTheirNode) {
    const TesseltGridRef good = ref(TESSELT_POINT_ACTIVE, 1, 1);
    // This accepted selection, from column 1 to column 3, is the one that must survive every
    // refusal below.
    TesseltSelection selection{good, ref(TESSELT_POINT_ACTIVE, 3, 2), false};
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_SELECTION, &selection), TESSELT_SUCCESS);

    TesseltTerminal other = nullptr;
    ASSERT_EQ(tesselt_terminal_new(nullptr, &other, 10, 4), TESSELT_SUCCESS);
    TesseltGridRef foreign{};
    // The foreign ref is valid for its own terminal, so only the question of which terminal owns
    // the node can rule it out.
    ASSERT_EQ(tesselt_terminal_grid_ref(other, point(TESSELT_POINT_ACTIVE, 0, 0), &foreign),
              TESSELT_SUCCESS);
    TesseltGridRef pastColumn = good;
    // Valid columns are 0 to 9, so 10 is the first one outside.
    pastColumn.x = 10;
    TesseltGridRef pastRow = good;
    pastRow.y = 60000;
    // Each bad ref is tried as the end and then as the start, so checking only one of the two
    // would not pass.
    for (const TesseltGridRef& bad : {pastColumn, pastRow, foreign}) {
        TesseltSelection refused{good, bad, false};
        EXPECT_EQ(tesselt_terminal_set(term, TESSELT_OPT_SELECTION, &refused),
                  TESSELT_INVALID_VALUE);
        refused = TesseltSelection{bad, good, true};
        EXPECT_EQ(tesselt_terminal_set(term, TESSELT_OPT_SELECTION, &refused),
                  TESSELT_INVALID_VALUE);
    }
    TesseltSelection kept{};
    ASSERT_EQ(tesselt_terminal_get(term, TESSELT_DATA_SELECTION, &kept), TESSELT_SUCCESS);
    EXPECT_EQ(kept.start.x, 1);
    EXPECT_EQ(kept.end.x, 3);
    // Freed only after the last use of the foreign ref, whose node belongs to this terminal.
    tesselt_terminal_free(other);
}

}  // namespace
}  // namespace zaririrovi::testing
