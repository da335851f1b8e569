// Selections and selection gestures through the C interface: the selection rules, and scripted
// press / drag / release / tick sequences kept as data.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "c-api/TerminalHandle.h"
#include "page-list/PageList.h"
#include "zaririrovi.h"

namespace {

// Pointer x in the scripts is the column times this width plus an offset, so column 3 with offset
// 7 is x 37. The expected selections depend on it: offset 6 is 60% of a cell, and another width
// would shift each step relative to that mark.
constexpr uint32_t cellWidth = 10;

// An expected position, compared member by member through EXPECT_EQ. Both numbers count from zero,
// so {6, 0} is the seventh column of the first active row.
struct CellPos {
    uint16_t x;
    uint16_t y;  // active row
    friend bool operator==(const CellPos&, const CellPos&) = default;
};

// Gives each test its own 20 by 5 terminal, one gesture and one event object for each of the five
// kinds. Events are reused from step to step and keep the options set on them, so what SetUp
// stores on the press, drag and tick events still applies when a test later adds a cell or a
// position.
class SelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(tesselt_terminal_new(nullptr, &term, 20, 5), TESSELT_SUCCESS);
        ASSERT_EQ(tesselt_selection_gesture_new(nullptr, &gesture), TESSELT_SUCCESS);
        // Kinds run from 0 to 4 and double as indexes into events, so each slot must hold an event
        // created with its own index as the kind.
        for (uint32_t kind = 0; kind < 5; ++kind) {
            ASSERT_EQ(tesselt_selection_gesture_event_new(nullptr, &events[kind], kind),
                      TESSELT_SUCCESS);
        }
        // The geometry matches the terminal: 20 columns of 10 points on a surface 50 points high,
        // which is why a pointer at y 50 stands for the bottom edge in the autoscroll test.
        const TesseltGestureGeometry geometry{20, cellWidth, 0, 50};
        for (uint32_t kind : {TESSELT_GESTURE_DRAG, TESSELT_GESTURE_AUTOSCROLL_TICK}) {
            ASSERT_EQ(tesselt_selection_gesture_event_set(events[kind], TESSELT_GESTURE_EVENT_GEOMETRY,
                                                          &geometry),
                      TESSELT_SUCCESS);
        }
        // These are the limits for counting repeated presses as one click series: 8 points and 500
        // ms, the interval being in nanoseconds. Presses at 0 and 400 ms, 3 points apart, make a
        // double click; one 10 points further on starts again at a single click.
        const double distance = 8.0;
        const uint64_t interval = 500'000'000;
        TesseltSelectionGestureEvent press = events[TESSELT_GESTURE_PRESS];
        ASSERT_EQ(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_MAX_DISTANCE, &distance),
                  TESSELT_SUCCESS);
        ASSERT_EQ(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_INTERVAL, &interval),
                  TESSELT_SUCCESS);
    }
    void TearDown() override {
        for (TesseltSelectionGestureEvent event : events) tesselt_selection_gesture_event_free(event);
        // The gesture goes before the terminal because a press leaves an anchor pinned in the
        // terminal's pages, and the gesture's free call takes the terminal to release it.
        tesselt_selection_gesture_free(gesture, term);
        tesselt_terminal_free(term);
    }
    void write(const std::string& bytes) {
        tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Turns an active-area cell into the grid ref that the event options take. It checks with
    // EXPECT because ASSERT returns without a value and so can't be used in a function that
    // returns one.
    TesseltGridRef ref(uint16_t x, uint16_t y) {
        TesseltPoint p{};
        p.tag = TESSELT_POINT_ACTIVE;
        p.value.coordinate.x = x;
        p.value.coordinate.y = y;
        TesseltGridRef r{};
        EXPECT_EQ(tesselt_terminal_grid_ref(term, p, &r), TESSELT_SUCCESS);
        return r;
    }
    // The inverse of ref, used to compare selection ends with scripted cells. The row comes back
    // wider than CellPos holds, and the explicit cast is needed because brace initialization
    // rejects an implicit narrowing.
    CellPos pos(const TesseltGridRef& r) {
        TesseltPointCoordinate c{};
        EXPECT_EQ(tesselt_terminal_grid_ref_point(term, &r, TESSELT_POINT_ACTIVE, &c), TESSELT_SUCCESS);
        return {c.x, uint16_t(c.y)};
    }
    // The getter writes through an untyped pointer, so the variable must have the type that
    // belongs to the id: one byte here, a bool for the moved flag, 32 bits for autoscroll.
    uint8_t clickCount() {
        uint8_t n = 0;
        EXPECT_EQ(tesselt_selection_gesture_get(gesture, term, TESSELT_GESTURE_DATA_CLICK_COUNT, &n),
                  TESSELT_SUCCESS);
        return n;
    }
    bool moved() {
        bool m = false;
        EXPECT_EQ(tesselt_selection_gesture_get(gesture, term, TESSELT_GESTURE_DATA_MOVED, &m),
                  TESSELT_SUCCESS);
        return m;
    }
    // The tests expect 1 while the pointer is at the top edge, 2 at the bottom edge and 0 once the
    // button is released.
    uint32_t autoscroll() {
        uint32_t a = 0;
        EXPECT_EQ(tesselt_selection_gesture_get(gesture, term, TESSELT_GESTURE_DATA_AUTOSCROLL, &a),
                  TESSELT_SUCCESS);
        return a;
    }

    TesseltTerminal term = nullptr;
    TesseltSelectionGesture gesture = nullptr;
    TesseltSelectionGestureEvent events[5] = {};
};

// One scripted step: an event at a cell (column, active row) with the pointer `offset` points
// into that cell, and what it must yield.
struct Step {
    // Also the index of the event object in events, so it must stay below 5.
    uint32_t kind;
    uint16_t x, y;
    double offset;
    // Read for presses alone, as time matters for the click series and not for drags or releases.
    uint64_t timeMs;
    TesseltResult result;
    // Compared only when result is success; steps that yield no selection leave both at zero. The
    // start is the earlier cell even when the drag runs backward.
    CellPos start{0, 0}, end{0, 0};
    // Serves twice: it is the option sent with a drag and the flag expected on the selection that
    // comes back.
    bool rectangle = false;
    // Independent of the row in y. The scripts leave it at 5 even for drags to rows 1 and 2, so
    // the selected row has to come from the cell and not from the pointer.
    double pointerY = 5;
};

struct Script {
    // Becomes the suffix of the test name, so it must be unique in the suite and made of letters,
    // digits and underscores.
    const char* name;
    std::vector<Step> steps;
};

class GestureScriptTest : public SelectionTest, public ::testing::WithParamInterface<Script> {};

TEST_P(GestureScriptTest, ReproducesTheSelection) {
    // Row 0 has "foo.bar" in columns 0 to 6, the parentheses at 7 and 11, and "qux" in 13 to 15.
    // Row 1 has "ls" in 2 and 3 and "-la" in 5 to 7, with blanks on both sides. The expected cells
    // in the scripts are counted from this text.
    write("foo.bar(baz) qux\r\n  ls -la  \r\nthird row");
    for (const Step& step : GetParam().steps) {
        // The steps share the same assertions, so without the trace a failure wouldn't tell which
        // step of the script it belongs to.
        SCOPED_TRACE(::testing::Message() << "step at " << step.x << "," << step.y << " +"
                                        << step.offset);
        TesseltSelectionGestureEvent event = events[step.kind];
        const TesseltGridRef cell = ref(step.x, step.y);
        // A tick carries a viewport cell instead of a grid ref, as the autoscroll test shows, so
        // it is left out here.
        if (step.kind != TESSELT_GESTURE_AUTOSCROLL_TICK) {
            ASSERT_EQ(tesselt_selection_gesture_event_set(event, TESSELT_GESTURE_EVENT_CELL, &cell),
                      TESSELT_SUCCESS);
        }
        if (step.kind != TESSELT_GESTURE_RELEASE) {
            const TesseltGesturePosition position{step.x * double(cellWidth) + step.offset, step.pointerY};
            ASSERT_EQ(tesselt_selection_gesture_event_set(event, TESSELT_GESTURE_EVENT_POSITION, &position),
                      TESSELT_SUCCESS);
        }
        if (step.kind == TESSELT_GESTURE_PRESS) {
            // Milliseconds become the nanoseconds that the interval uses: 400 gives 400,000,000,
            // which is inside the 500,000,000 limit.
            const uint64_t time = step.timeMs * 1'000'000;
            ASSERT_EQ(tesselt_selection_gesture_event_set(event, TESSELT_GESTURE_EVENT_TIME, &time),
                      TESSELT_SUCCESS);
        }
        // Set on each drag, false included, because the drag event is reused and would otherwise
        // keep the value of an earlier step.
        if (step.kind == TESSELT_GESTURE_DRAG) {
            const bool rectangle = step.rectangle;
            ASSERT_EQ(tesselt_selection_gesture_event_set(event, TESSELT_GESTURE_EVENT_RECTANGLE, &rectangle),
                      TESSELT_SUCCESS);
        }
        TesseltSelection selection{};
        ASSERT_EQ(tesselt_selection_gesture_handle_event(gesture, term, event, &selection), step.result);
        if (step.result == TESSELT_SUCCESS) {
            EXPECT_EQ(pos(selection.start), step.start);
            EXPECT_EQ(pos(selection.end), step.end);
            EXPECT_EQ(selection.rectangle, step.rectangle);
        }
    }
}

// Short names keep the script table readable; they are also used as indexes into events by the
// tests further down.
constexpr uint32_t P = TESSELT_GESTURE_PRESS, R = TESSELT_GESTURE_RELEASE, D = TESSELT_GESTURE_DRAG;
// The value none means the event was accepted but leaves nothing selected, as after a single
// press; it is not an error.
constexpr TesseltResult ok = TESSELT_SUCCESS, none = TESSELT_NO_VALUE;

// A drag takes in a cell once the pointer passes 60% of it. Pressing at x 32 and dragging to 37
// selects cell 3, and going back to 35 drops it. Pressing at 37 is already past the mark, so a
// forward drag leaves cell 3 out: 43 selects nothing and 46 selects cell 4 alone. Dragging
// backward from the same press to 12 brings the anchor in, giving cells 1 to 3. After a double
// click the drag grows by whole words, so reaching column 14 extends the end to 15.
INSTANTIATE_TEST_SUITE_P(
    Scripts, GestureScriptTest,
    ::testing::Values(
        Script{"single_double_triple",
               {{P, 1, 0, 2, 0, none},
                {R, 1, 0, 0, 0, none},
                {P, 1, 0, 5, 400, ok, {0, 0}, {6, 0}},    // word foo.bar
                {P, 1, 0, 5, 800, ok, {0, 0}, {15, 0}},   // line
                {P, 1, 0, 5, 1200, ok, {0, 0}, {15, 0}},  // still the line
                {P, 2, 1, 5, 1300, none}}},               // 9+ points away: a new series
        Script{"word_on_boundary_and_trimmed_line",
               {{P, 7, 0, 2, 0, none},
                {P, 7, 0, 2, 100, ok, {7, 0}, {7, 0}},  // the parenthesis alone
                {P, 4, 1, 0, 1000, none},
                {P, 4, 1, 0, 1100, ok, {4, 1}, {4, 1}},    // the space between words
                {P, 4, 1, 0, 1200, ok, {2, 1}, {7, 1}}}},  // "ls -la", spaces trimmed
        Script{"partial_cells_same_cell",
               {{P, 3, 0, 2, 0, none},
                {D, 3, 0, 7, 0, ok, {3, 0}, {3, 0}},
                {D, 3, 0, 5, 0, none}}},
        Script{"partial_cells_next_cell",
               {{P, 3, 0, 7, 0, none},
                {D, 4, 0, 3, 0, none},
                {D, 4, 0, 6, 0, ok, {4, 0}, {4, 0}},
                {D, 0, 1, 6, 0, ok, {4, 0}, {0, 1}},  // across the row end
                {D, 1, 0, 2, 0, ok, {1, 0}, {3, 0}}}},  // backward: pressed past 60%, anchor in
        Script{"rectangle",
               {{P, 2, 0, 0, 0, none},
                {D, 5, 2, 9, 0, ok, {2, 0}, {5, 2}, true}}},
        Script{"word_drag",
               {{P, 1, 0, 0, 0, none},
                {P, 1, 0, 0, 10, ok, {0, 0}, {6, 0}},
                {D, 14, 0, 0, 0, ok, {0, 0}, {15, 0}},
                {D, 3, 1, 0, 0, ok, {0, 0}, {3, 1}}}}),  // through "ls"
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

TEST_F(SelectionTest, AutoscrollTicksScrollAndExtend) {
    std::string lines;
    // Twenty lines and the empty row after them make 21 rows on a 5-row screen, so 16 rows lie in
    // scrollback for the upward tick to reveal.
    for (int i = 0; i < 20; ++i) lines += "line " + std::to_string(i) + "\r\n";
    write(lines);
    TesseltGridRef anchor = ref(2, 2);
    ASSERT_EQ(tesselt_selection_gesture_event_set(events[P], TESSELT_GESTURE_EVENT_CELL, &anchor), TESSELT_SUCCESS);
    // The selection output may be null when just the result code matters; the press still sets the
    // anchor.
    ASSERT_EQ(tesselt_selection_gesture_handle_event(gesture, term, events[P], nullptr), none);
    TesseltGridRef top = ref(1, 0);
    ASSERT_EQ(tesselt_selection_gesture_event_set(events[D], TESSELT_GESTURE_EVENT_CELL, &top), TESSELT_SUCCESS);
    // The x of 15 is the middle of column 1, matching the cell, and y 0.5 is close enough to the
    // top edge to start scrolling up.
    const TesseltGesturePosition high{15, 0.5};
    ASSERT_EQ(tesselt_selection_gesture_event_set(events[D], TESSELT_GESTURE_EVENT_POSITION, &high), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_selection_gesture_handle_event(gesture, term, events[D], nullptr), ok);
    EXPECT_EQ(autoscroll(), 1u);

    TesseltSelectionGestureEvent tick = events[TESSELT_GESTURE_AUTOSCROLL_TICK];
    // A tick names a viewport cell because scrolling puts a different row under a pointer that has
    // not moved; a grid ref would keep naming the old row.
    const TesseltPointCoordinate under{1, 0, 0};
    ASSERT_EQ(tesselt_selection_gesture_event_set(tick, TESSELT_GESTURE_EVENT_VIEWPORT_CELL, &under), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_selection_gesture_event_set(tick, TESSELT_GESTURE_EVENT_POSITION, &high), TESSELT_SUCCESS);
    TesseltSelection selection{};
    ASSERT_EQ(tesselt_selection_gesture_handle_event(gesture, term, tick, &selection), ok);
    // The viewport has left the live rows, which shows that the tick itself did the scrolling and
    // did not just report a selection.
    EXPECT_NE(term->terminal.primary().pages().viewportKind(), zaririrovi::ViewportKind::active);
    TesseltPointCoordinate screen{};
    // The drag runs upward from row 2, so the moving end is the start of the selection. It is
    // converted to viewport coordinates because the viewport no longer matches the active area.
    ASSERT_EQ(tesselt_terminal_grid_ref_point(term, &selection.start, TESSELT_POINT_VIEWPORT, &screen), TESSELT_SUCCESS);
    EXPECT_EQ(screen.y, 0u);  // the row that scrolled in under the pointer

    // Surface bottom: autoscroll down; a release elsewhere sets moved and stops scrolling.
    const TesseltGesturePosition low{15, 50};
    ASSERT_EQ(tesselt_selection_gesture_event_set(events[D], TESSELT_GESTURE_EVENT_POSITION, &low), TESSELT_SUCCESS);
    (void)tesselt_selection_gesture_handle_event(gesture, term, events[D], nullptr);
    EXPECT_EQ(autoscroll(), 2u);
    // The release is on column 1 of row 0 while the anchor is column 2 of row 2, and this
    // difference is what sets the moved flag.
    ASSERT_EQ(tesselt_selection_gesture_event_set(events[R], TESSELT_GESTURE_EVENT_CELL, &top), TESSELT_SUCCESS);
    EXPECT_EQ(tesselt_selection_gesture_handle_event(gesture, term, events[R], nullptr), none);
    EXPECT_EQ(autoscroll(), 0u);
    EXPECT_TRUE(moved());
}

TEST_F(SelectionTest, ReleaseOnTheAnchorKeepsMovedClear) {
    write("hello");
    TesseltGridRef cell = ref(1, 0);
    // Press and release name the same cell, so the gesture stays a plain click. The count must
    // still read 1 afterwards: a release doesn't end the click series.
    for (uint32_t kind : {P, R}) {
        ASSERT_EQ(tesselt_selection_gesture_event_set(events[kind], TESSELT_GESTURE_EVENT_CELL, &cell), TESSELT_SUCCESS);
        EXPECT_EQ(tesselt_selection_gesture_handle_event(gesture, term, events[kind], nullptr), none);
    }
    EXPECT_FALSE(moved());
    EXPECT_EQ(clickCount(), 1u);
}

TEST_F(SelectionTest, EventOptionsAreChecked) {
    TesseltSelectionGestureEvent press = events[P];
    // A null list with a nonzero length has to be refused before an element is read.
    const TesseltCodepoints missing{nullptr, 2};
    EXPECT_EQ(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_WORD_BOUNDARIES, &missing),
              TESSELT_INVALID_VALUE);
    // Unicode ends at 0x10FFFF. The valid space comes first, so the check has to look beyond the
    // first element.
    const uint32_t tooLarge[] = {' ', 0x200000};
    const TesseltCodepoints bad{tooLarge, 2};
    EXPECT_EQ(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_WORD_BOUNDARIES, &bad),
              TESSELT_INVALID_VALUE);
    const uint32_t map[3] = {4, 0, 0};
    EXPECT_EQ(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_MODE_MAP, map), TESSELT_INVALID_VALUE);
    // Id 11 is reported as unknown, while 0 counts as an invalid value; callers can tell the two
    // apart.
    EXPECT_EQ(tesselt_selection_gesture_event_set(press, 11, nullptr), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_selection_gesture_event_set(press, 0, nullptr), TESSELT_INVALID_VALUE);
    // The option id exists, so setting it on a release event gives an invalid value and not an
    // unknown id.
    EXPECT_EQ(tesselt_selection_gesture_event_set(events[R], TESSELT_GESTURE_EVENT_WORD_BOUNDARIES, nullptr),
              TESSELT_INVALID_VALUE);
    const TesseltGridRef nullNode{nullptr, 0, 0};
    // The refused set must store nothing, since the press handled further down is expected to fail
    // for want of a cell.
    EXPECT_EQ(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_CELL, &nullNode), TESSELT_INVALID_VALUE);
    const TesseltGestureGeometry zero{0, 10, 0, 10};
    EXPECT_EQ(tesselt_selection_gesture_event_set(events[D], TESSELT_GESTURE_EVENT_GEOMETRY, &zero), TESSELT_INVALID_VALUE);
    TesseltSelectionGestureEvent unused = nullptr;
    EXPECT_EQ(tesselt_selection_gesture_event_new(nullptr, &unused, 5), TESSELT_INVALID_VALUE);
    // Press without a cell; a ref that is no cell of this terminal is refused, not read.
    EXPECT_EQ(tesselt_selection_gesture_handle_event(gesture, term, press, nullptr), TESSELT_INVALID_VALUE);
    // Setting a cell takes no terminal, so a non-null pointer is accepted there. Whether it
    // belongs to the terminal can first be decided when the event is handled.
    uint64_t foreign[8] = {};
    const TesseltGridRef stranger{foreign, 0, 0};
    ASSERT_EQ(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_CELL, &stranger), TESSELT_SUCCESS);
    EXPECT_EQ(tesselt_selection_gesture_handle_event(gesture, term, press, nullptr), TESSELT_INVALID_VALUE);
    uint8_t count = 0;
    EXPECT_EQ(tesselt_selection_gesture_get(gesture, term, 6, &count), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_selection_gesture_get(gesture, term, 0, &count), TESSELT_INVALID_VALUE);
}

TEST_F(SelectionTest, AnchorOnTheOtherScreenOrAFreedTerminalIsNeverRead) {
    write("hello");
    // The count is taken as a baseline because the test cares about the change: one more pin after
    // the press, and back to this number once the gesture is freed.
    const size_t pinsBefore = term->terminal.primary().pages().trackedPins().size();
    TesseltGridRef cell = ref(1, 0);
    ASSERT_EQ(tesselt_selection_gesture_event_set(events[P], TESSELT_GESTURE_EVENT_CELL, &cell), TESSELT_SUCCESS);
    (void)tesselt_selection_gesture_handle_event(gesture, term, events[P], nullptr);
    EXPECT_EQ(term->terminal.primary().pages().trackedPins().size(), pinsBefore + 1);
    TesseltGridRef anchor{};
    EXPECT_EQ(tesselt_selection_gesture_get(gesture, term, TESSELT_GESTURE_DATA_ANCHOR, &anchor), TESSELT_SUCCESS);
    // Mode 1049 switches to the alternate screen. The anchor lives on the primary one, so it reads
    // as no value until the screen is switched back.
    write("\x1b[?1049h");
    EXPECT_EQ(tesselt_selection_gesture_get(gesture, term, TESSELT_GESTURE_DATA_ANCHOR, &anchor), TESSELT_NO_VALUE);
    write("\x1b[?1049l");

    // A second gesture freed after its terminal: the terminal detached it, nothing is read.
    TesseltTerminal other = nullptr;
    ASSERT_EQ(tesselt_terminal_new(nullptr, &other, 10, 3), TESSELT_SUCCESS);
    TesseltSelectionGesture orphan = nullptr;
    ASSERT_EQ(tesselt_selection_gesture_new(nullptr, &orphan), TESSELT_SUCCESS);
    TesseltPoint p{};
    TesseltGridRef otherCell{};
    ASSERT_EQ(tesselt_terminal_grid_ref(other, p, &otherCell), TESSELT_SUCCESS);
    // The shared press event now holds a cell of the other terminal and must be handled together
    // with that terminal.
    ASSERT_EQ(tesselt_selection_gesture_event_set(events[P], TESSELT_GESTURE_EVENT_CELL, &otherCell), TESSELT_SUCCESS);
    (void)tesselt_selection_gesture_handle_event(orphan, other, events[P], nullptr);
    tesselt_terminal_free(other);
    tesselt_selection_gesture_free(orphan, other);  // a dangling terminal argument is not followed

    // Freeing the gesture with its terminal leaves no anchor pinned.
    tesselt_selection_gesture_free(gesture, term);
    // TearDown frees this member too, so it is cleared to avoid freeing the same gesture twice.
    gesture = nullptr;
    EXPECT_EQ(term->terminal.primary().pages().trackedPins().size(), pinsBefore);
}

TEST_F(SelectionTest, SelectionRules) {
    write("foo.bar(baz) qux\r\n   ls -la   \r\n \t   ");
    TesseltSelection all{};
    ASSERT_EQ(tesselt_terminal_select_all(term, &all), TESSELT_SUCCESS);
    EXPECT_EQ(pos(all.start), (CellPos{0, 0}));
    // The text of row 1 ends at column 8. Its trailing blanks and the whitespace-only row after it
    // are left out.
    EXPECT_EQ(pos(all.end), (CellPos{8, 1}));

    // Contains: a linear selection from (2,8) to (4,3), and the same as a rectangle.
    TesseltSelection s{ref(8, 1), ref(3, 3), false};
    // Captures s by reference, so the assignments to s further down change what the following
    // calls test.
    const auto contains = [&](uint16_t x, uint32_t y) {
        TesseltPoint p{};
        p.tag = TESSELT_POINT_ACTIVE;
        p.value.coordinate.x = x;
        p.value.coordinate.y = y;
        bool inside = false;
        EXPECT_EQ(tesselt_terminal_selection_contains(term, &s, p, &inside), TESSELT_SUCCESS);
        return inside;
    };
    // With zero-based corners (8,1) and (3,3), row 2 is covered in full, row 1 from column 8 to
    // the right edge, and row 3 up to column 3.
    EXPECT_TRUE(contains(0, 2));
    EXPECT_TRUE(contains(19, 1));
    EXPECT_FALSE(contains(7, 1));
    EXPECT_FALSE(contains(4, 3));
    // As a rectangle the same corners span columns 3 to 8 on each row, although the start column
    // is the larger one. Column 5 is inside and column 9 is outside.
    s.rectangle = true;
    EXPECT_TRUE(contains(5, 2));
    EXPECT_FALSE(contains(9, 2));
    // The start lies after the end here; the order of the ends must not matter.
    s = TesseltSelection{ref(5, 0), ref(2, 0), false};
    EXPECT_TRUE(contains(2, 0));
    EXPECT_FALSE(contains(3, 1));
    bool inside = false;
    TesseltSelection stale{{nullptr, 0, 0}, ref(0, 0), false};
    EXPECT_EQ(tesselt_terminal_selection_contains(term, &stale, TesseltPoint{}, &inside), TESSELT_INVALID_VALUE);
}

TEST_F(SelectionTest, SelectAllOnBlankScreenAndCommandOutput) {
    write(" \t  ");
    TesseltSelection out{};
    // Spaces and a tab count as blank, so there is nothing to select.
    EXPECT_EQ(tesselt_terminal_select_all(term, &out), TESSELT_NO_VALUE);
    // The OSC 133 marks are A for prompt, B for typed input and C for command output. The result
    // is "$ ls" on row 1, the output on rows 2 and 3 and a new prompt on row 4, which just fits
    // the five rows without scrolling.
    write("\r\n\x1b]133;A\x07$ \x1b]133;B\x07ls\r\n\x1b]133;C\x07out1\r\nout2\r\n\x1b]133;A\x07$ ");
    const TesseltGridRef output = ref(1, 3);
    ASSERT_EQ(tesselt_terminal_select_output(term, &output, &out), TESSELT_SUCCESS);
    EXPECT_EQ(pos(out.start), (CellPos{0, 2}));
    EXPECT_EQ(pos(out.end), (CellPos{3, 3}));
    // Any cell of the output should give the same range, so the first cell is tried as well as one
    // in the last row.
    const TesseltGridRef other = ref(0, 2);
    TesseltSelection again{};
    ASSERT_EQ(tesselt_terminal_select_output(term, &other, &again), TESSELT_SUCCESS);
    EXPECT_EQ(pos(again.start), pos(out.start));
    EXPECT_EQ(pos(again.end), pos(out.end));
    const TesseltGridRef prompt = ref(0, 1);
    EXPECT_EQ(tesselt_terminal_select_output(term, &prompt, &out), TESSELT_NO_VALUE);
}

}  // namespace
