/*
 * Checks how scroll requests through the C API move the viewport over a terminal holding 41 rows,
 * 5 of them visible. The fixture fills the terminal; a test then sends requests and reads the
 * position back as the scrollbar offset, the at-bottom flag and the marker of the viewport's top
 * row. Within a test each request starts where the last accepted one left the viewport, so the
 * order of steps matters. The bottom is offset 36, since 41 rows less the 5 visible leave 36
 * above.
 */
#include "support/CApiTestSupport.h"

namespace zaririrovi::testing {
namespace {

class CApiViewport : public CApiTerminalTest {
  protected:
    // 5 rows, 40 lines: lines 0-35 in scrollback, line 36-39 plus the blank cursor row active.
    void SetUp() override {
        make(10, 5);
        feedLines(0, 40);
    }

    TesseltScrollbar bar() {
        TesseltScrollbar out{};
        // EXPECT is used here because gtest's ASSERT macros only compile in functions returning
        // void.
        EXPECT_EQ(tesselt_terminal_get(term, TESSELT_DATA_SCROLLBAR, &out), TESSELT_SUCCESS);
        return out;
    }

    bool atBottom() {
        bool bottom = false;
        EXPECT_EQ(tesselt_terminal_get(term, TESSELT_DATA_VIEWPORT_AT_BOTTOM, &bottom),
                  TESSELT_SUCCESS);
        return bottom;
    }
};

TEST_F(CApiViewport, TopBottomAndRowRequests) {
    EXPECT_EQ(bar().total, 41u);
    EXPECT_EQ(bar().offset, 36u);
    ASSERT_EQ(scroll(TESSELT_SCROLL_TOP), TESSELT_SUCCESS);
    EXPECT_EQ(markerAt(TESSELT_POINT_VIEWPORT, 0), lineMarker + 0);
    EXPECT_EQ(bar().offset, 0u);
    EXPECT_FALSE(atBottom());
    ASSERT_EQ(scroll(TESSELT_SCROLL_BOTTOM), TESSELT_SUCCESS);
    EXPECT_TRUE(atBottom());

    struct Case {
        uint64_t row;
        bool bottom;
        uint64_t offset;
    };
    // Row 35 is still one short of the bottom, 36 is the first that counts as bottom, and 1000 is
    // clamped to 36.
    for (const Case c : {Case{0, false, 0}, Case{7, false, 7}, Case{12, false, 12},
                         Case{35, false, 35}, Case{36, true, 36}, Case{1000, true, 36}}) {
        SCOPED_TRACE(c.row);
        TesseltViewportScroll request{};
        request.tag = TESSELT_SCROLL_ROW;
        request.value.row = c.row;
        ASSERT_EQ(tesselt_terminal_scroll_viewport(term, request), TESSELT_SUCCESS);
        EXPECT_EQ(atBottom(), c.bottom);
        EXPECT_EQ(bar().offset, c.offset);
        // Every fed line takes one row from row 0 on, so a row offset and the number of the line
        // shown there are equal.
        EXPECT_EQ(markerAt(TESSELT_POINT_VIEWPORT, 0), lineMarker + c.offset);
    }
}

TEST_F(CApiViewport, DeltaRowsFromEachMode) {
    // Already at the bottom, so moving down changes nothing and the viewport still follows the
    // output.
    ASSERT_EQ(scroll(TESSELT_SCROLL_DELTA_ROW, 5), TESSELT_SUCCESS);
    EXPECT_TRUE(atBottom());
    // Moving up is counted from the bottom offset: 36 - 5 = 31. The next two requests go on from
    // there, to 21 and then 24.
    ASSERT_EQ(scroll(TESSELT_SCROLL_DELTA_ROW, -5), TESSELT_SUCCESS);
    EXPECT_EQ(bar().offset, 31u);
    EXPECT_EQ(markerAt(TESSELT_POINT_VIEWPORT, 0), lineMarker + 31);
    ASSERT_EQ(scroll(TESSELT_SCROLL_DELTA_ROW, -10), TESSELT_SUCCESS);
    EXPECT_EQ(markerAt(TESSELT_POINT_VIEWPORT, 0), lineMarker + 21);
    ASSERT_EQ(scroll(TESSELT_SCROLL_DELTA_ROW, 3), TESSELT_SUCCESS);
    EXPECT_EQ(markerAt(TESSELT_POINT_VIEWPORT, 0), lineMarker + 24);
    // Past the first row: the top.
    ASSERT_EQ(scroll(TESSELT_SCROLL_DELTA_ROW, -1000), TESSELT_SUCCESS);
    EXPECT_EQ(bar().offset, 0u);
    ASSERT_EQ(scroll(TESSELT_SCROLL_DELTA_ROW, -1), TESSELT_SUCCESS);
    EXPECT_EQ(bar().offset, 0u);
    ASSERT_EQ(scroll(TESSELT_SCROLL_DELTA_ROW, 2), TESSELT_SUCCESS);
    EXPECT_EQ(markerAt(TESSELT_POINT_VIEWPORT, 0), lineMarker + 2);
    // Past the last row: follows the active area again.
    ASSERT_EQ(scroll(TESSELT_SCROLL_DELTA_ROW, INT64_MAX), TESSELT_SUCCESS);
    EXPECT_TRUE(atBottom());
    // INT64_MIN has no positive counterpart in int64_t, so negating it to get a distance would
    // overflow. The request must still stop at row 0.
    ASSERT_EQ(scroll(TESSELT_SCROLL_DELTA_ROW, INT64_MIN), TESSELT_SUCCESS);
    EXPECT_EQ(bar().offset, 0u);
}

TEST_F(CApiViewport, RowRequestsWithAKnownRowMoveByTheDifference) {
    TesseltViewportScroll request{};
    request.tag = TESSELT_SCROLL_ROW;
    request.value.row = 10;
    ASSERT_EQ(tesselt_terminal_scroll_viewport(term, request), TESSELT_SUCCESS);
    // The viewport is now pinned at row 10, so this request starts from a known row and has to
    // move 6 rows up.
    request.value.row = 4;
    ASSERT_EQ(tesselt_terminal_scroll_viewport(term, request), TESSELT_SUCCESS);
    EXPECT_EQ(bar().offset, 4u);
    EXPECT_EQ(markerAt(TESSELT_POINT_VIEWPORT, 0), lineMarker + 4);
    // New output below does not move a pinned viewport.
    feedLines(40, 3);
    EXPECT_EQ(markerAt(TESSELT_POINT_VIEWPORT, 0), lineMarker + 4);
}

TEST_F(CApiViewport, PromptsMoveBetweenMarkedRows) {
    for (uint32_t line : {5u, 6u, 20u, 30u}) {
        TesseltGridRef ref{};
        ASSERT_EQ(tesselt_terminal_grid_ref(term, point(TESSELT_POINT_SCREEN, 0, line), &ref),
                  TESSELT_SUCCESS);
        Row& row = static_cast<PageNode*>(ref.node)->access().row(ref.y);
        row.raw |= uint64_t{line == 6 ? 2u : 1u} << Row::promptKindShift;
    }
    // The viewport is at the bottom, offset 36, so the nearest prompt above is row 30.
    ASSERT_EQ(scroll(TESSELT_SCROLL_PROMPT, -1), TESSELT_SUCCESS);
    EXPECT_EQ(bar().offset, 30u);
    ASSERT_EQ(scroll(TESSELT_SCROLL_PROMPT, -2), TESSELT_SUCCESS);
    EXPECT_EQ(bar().offset, 5u);  // 20, then the prompt at 5 with its continuation at 6
    ASSERT_EQ(scroll(TESSELT_SCROLL_PROMPT, -1), TESSELT_SUCCESS);
    EXPECT_EQ(bar().offset, 5u);  // nothing above: unchanged
    ASSERT_EQ(scroll(TESSELT_SCROLL_PROMPT, 1), TESSELT_SUCCESS);
    EXPECT_EQ(bar().offset, 20u);  // the continuation row is skipped
    ASSERT_EQ(scroll(TESSELT_SCROLL_PROMPT, 5), TESSELT_SUCCESS);
    EXPECT_EQ(bar().offset, 30u);  // fewer prompts than asked: the last one found
}

TEST_F(CApiViewport, EveryRequestCountsAndBadTagsAreRefused) {
    uint64_t before = 0, after = 0, scrolls = 0;
    ASSERT_EQ(tesselt_terminal_change_counter(term, &before), TESSELT_SUCCESS);
    // A refused tag must not advance the counter, which was read just before.
    EXPECT_EQ(scroll(5), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_terminal_scroll_viewport(nullptr, TesseltViewportScroll{}),
              TESSELT_INVALID_VALUE);
    // A delta of 0 moves nothing but is still an accepted request, so with the next one the
    // counter grows by 2.
    ASSERT_EQ(scroll(TESSELT_SCROLL_DELTA_ROW, 0), TESSELT_SUCCESS);
    ASSERT_EQ(scroll(TESSELT_SCROLL_TOP), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_terminal_change_counter(term, &after), TESSELT_SUCCESS);
    EXPECT_EQ(after, before + 2);
    ASSERT_EQ(tesselt_terminal_get(term, TESSELT_DATA_VIEWPORT_COUNTER, &scrolls),
              TESSELT_SUCCESS);
    EXPECT_EQ(scrolls, 2u);
}

}  // namespace
}  // namespace zaririrovi::testing
