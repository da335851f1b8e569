/* The render-state entries used from plain C11 through the public header alone: a host's frame
 * loop over a terminal, the record layouts, and every boundary of the getters. */
#include <stddef.h>
#include <string.h>

#include "zaririrovi.h"

#include "support/CCheck.h"

/* Exercises the render-state getters as a host would: update the state from a terminal, bind a row
   iterator to it, bind cells to each row, and read values until next returns false. Every handle
   has to exist before it is bound, and a freshly bound iterator stands before its first element.
   The dirty level is read after an update and cleared before the next change, so each check sees
   the effect of one change. One pass of the frame loop runs on a counting allocator whose
   live-block count goes back to the caller. Output variables are mostly preset to odd values,
   which tells a written result from an untouched one. */
_Static_assert(sizeof(TesseltRenderStateCursor) == 24, "cursor record");
_Static_assert(offsetof(TesseltRenderStateCursor, viewport_x) == 10, "cursor column");
_Static_assert(offsetof(TesseltRenderStateCursor, wide_tail) == 14, "cursor wide tail");
_Static_assert(offsetof(TesseltRenderStateCursor, terminal_flag) == 17, "cursor flag");
_Static_assert(offsetof(TesseltRenderStateCursor, visual_style) == 20, "cursor style");
_Static_assert(sizeof(TesseltRenderStateColors) == 792, "colour record");
_Static_assert(offsetof(TesseltRenderStateColors, cursor_present) == 17, "cursor present");
/* The palette starts at 18 and holds 256 entries of 3 bytes, so it ends at 18 + 768 = 786; the
   remaining bytes up to 792 are padding. The size check on this record further down relies on that
   786. */
_Static_assert(offsetof(TesseltRenderStateColors, palette) == 18, "palette");
_Static_assert(offsetof(TesseltRowSelection, start) == 8, "selection start");
_Static_assert(offsetof(TesseltRowSelection, end) == 10, "selection end");
/* A buffer pointer, its capacity and the length written back, 8 bytes each. */
_Static_assert(sizeof(TesseltCellText) == 24, "cell text");
_Static_assert(sizeof(TesseltRowSource) == 16, "row source");

/* A host allocator table over a fixed arena that counts what is live. */
static unsigned char arena[1 << 20];
/* Offset of the first unused arena byte. It only grows during a run, and the entry point sets it
   back to 0. */
static size_t arenaUsed;
/* Allocations minus frees. A leak leaves it above 0 and a surplus free pushes it below, so only 0
   means that the two balance. */
static long liveBlocks;

/* Hands out arena space front to back. When the request does not fit it returns null and changes
   neither counter. */
static void* countingAlloc(void* context, uint64_t length, uint8_t alignment_log2, uint64_t ra) {
    (void)context;
    (void)ra;
    const size_t alignment = (size_t)1 << alignment_log2;
    /* Rounds the offset up to the alignment, which is a power of two. With arenaUsed 13 and
       alignment_log2 3, (13 + 7) & ~7 gives 16. */
    size_t start = (arenaUsed + alignment - 1) & ~(alignment - 1);
    if (start + length > sizeof arena) return NULL;
    arenaUsed = start + (size_t)length;
    ++liveBlocks;
    return arena + start;
}
/* Gives no space back to the arena; it only takes the block out of the live count. */
static void countingFree(void* context, void* memory, uint64_t length, uint8_t alignment_log2,
                         uint64_t ra) {
    (void)context;
    (void)memory;
    (void)length;
    (void)alignment_log2;
    (void)ra;
    --liveBlocks;
}
/* Only the first and last entries are filled, so objects made on this table have to manage with
   plain allocation and release. */
static const TesseltAllocatorVtable countingTable = {countingAlloc, NULL, NULL, countingFree};

/* Starts from 99, so a getter that reports success without writing fails the comparison in the
   caller. */
static uint32_t dirtyLevel(TesseltRenderState state) {
    uint32_t level = 99;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_DIRTY, &level) == TESSELT_SUCCESS);
    return level;
}

/* Turns a zero-based column and row of the active area into a grid reference, the form in which a
   selection takes its two ends. */
static TesseltGridRef refAt(TesseltTerminal terminal, uint16_t x, uint32_t y) {
    TesseltPoint point;
    TesseltGridRef ref;
    memset(&point, 0, sizeof point);
    memset(&ref, 0, sizeof ref);
    /* The tag selects which coordinate space the point's value is read in, so it is set along with
       x and y. */
    point.tag = TESSELT_POINT_ACTIVE;
    point.value.coordinate.x = x;
    point.value.coordinate.y = y;
    CHECK(tesselt_terminal_grid_ref(terminal, point, &ref) == TESSELT_SUCCESS);
    return ref;
}

/* Walks one frame; returns the number of rows and the selected cells it saw. */
static void walk(TesseltRenderState state, TesseltRenderStateRowIterator rows,
                 TesseltRenderStateRowCells cells, int* rowCount, int* selectedCells) {
    *rowCount = 0;
    *selectedCells = 0;
    /* Comes before the row walk, so the cells are read with the colour spans already applied. */
    CHECK(tesselt_render_state_apply_color_spans(state) == TESSELT_SUCCESS);
    /* Binds the existing iterator to the state rather than making a new one, and puts it back
       before the first row. That is why walk can be called again with the same handle. */
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_ROW_ITERATOR, &rows) ==
          TESSELT_SUCCESS);
    bool dirty = false;
    /* No row is current until next has been called once, so even a valid id is refused here. */
    CHECK(tesselt_render_state_row_iterator_get(rows, TESSELT_RENDER_STATE_ROW_DATA_DIRTY, &dirty) ==
          TESSELT_INVALID_VALUE);
    while (tesselt_render_state_row_iterator_next(rows)) {
        int32_t position = -1;
        CHECK(tesselt_render_state_row_iterator_get(rows, TESSELT_RENDER_STATE_ROW_DATA_POSITION,
                                                    &position) == TESSELT_SUCCESS);
        /* Positions have to run 0, 1, 2 without gaps, in step with the count of rows seen so far. */
        CHECK(position == *rowCount);
        TesseltCellWords words = {NULL, 0};
        CHECK(tesselt_render_state_row_iterator_get(rows, TESSELT_RENDER_STATE_ROW_DATA_CELL_WORDS,
                                                    &words) == TESSELT_SUCCESS);
        /* Eight words match the 8 columns of the terminal built in checkFrameLoop; walk works only
           for that width. */
        CHECK(words.ptr != NULL && words.len == 8);
        TesseltRowSource source = {0, 0};
        CHECK(tesselt_render_state_row_iterator_get(rows, TESSELT_RENDER_STATE_ROW_DATA_SOURCE,
                                                    &source) == TESSELT_SUCCESS);
        CHECK(source.row >= 1);
        /* Binds the cells handle to the current row. It has to be repeated for each row, and it
           puts the handle back before column 0. */
        CHECK(tesselt_render_state_row_iterator_get(rows, TESSELT_RENDER_STATE_ROW_DATA_CELLS,
                                                    &cells) == TESSELT_SUCCESS);
        uint64_t word = 1;
        /* The same rule as for rows: there is no current cell before the first next. */
        CHECK(tesselt_render_state_row_cells_get(cells, TESSELT_RENDER_STATE_CELL_DATA_CELL, &word) ==
              TESSELT_INVALID_VALUE);
        int column = 0;
        while (tesselt_render_state_row_cells_next(cells)) {
            bool selected = false;
            uint32_t length = 99;
            uint8_t bytes[4];
            /* The capacity of 4 holds one code point in UTF-8. The length starts at 99, so the 0
               expected for a blank cell has to be written by the getter. */
            TesseltCellText text = {bytes, sizeof bytes, 99};
            TesseltColorRgb color;
            CHECK(tesselt_render_state_row_cells_get(cells, TESSELT_RENDER_STATE_CELL_DATA_CELL,
                                                     &word) == TESSELT_SUCCESS);
            /* The word read cell by cell must equal the one in the row's array at the same column. */
            CHECK(word == words.ptr[column]);
            CHECK(tesselt_render_state_row_cells_get(cells, TESSELT_RENDER_STATE_CELL_DATA_TEXT_LENGTH,
                                                     &length) == TESSELT_SUCCESS);
            CHECK(length == 0);
            CHECK(tesselt_render_state_row_cells_get(cells, TESSELT_RENDER_STATE_CELL_DATA_UTF8,
                                                     &text) == TESSELT_SUCCESS);
            CHECK(text.len == 0);
            /* A cell in the default colour reports no value instead of a colour, so color is never
               read here. */
            CHECK(tesselt_render_state_row_cells_get(cells, TESSELT_RENDER_STATE_CELL_DATA_FOREGROUND,
                                                     &color) == TESSELT_NO_VALUE);
            CHECK(tesselt_render_state_row_cells_get(cells, TESSELT_RENDER_STATE_CELL_DATA_SELECTED,
                                                     &selected) == TESSELT_SUCCESS);
            if (selected) ++*selectedCells;
            ++column;
        }
        CHECK(column == 8);
        /* Ids 0 and 10 fail in different ways: 0 is an invalid value, while 10 is unknown. The
           loop has already run past the last cell at this point. */
        CHECK(tesselt_render_state_row_cells_get(cells, 0, &word) == TESSELT_INVALID_VALUE);
        CHECK(tesselt_render_state_row_cells_get(cells, 10, &word) == TESSELT_UNKNOWN_ID);
        ++*rowCount;
    }
}

/* The allocator serves the state, the iterator and the cells; null selects the library's default.
   The terminal is always made with null, so its blocks never enter the live count. */
static void checkFrameLoop(const TesseltAllocator* allocator) {
    TesseltTerminal terminal = NULL;
    TesseltRenderState state = NULL;
    TesseltRenderStateRowIterator rows = NULL;
    TesseltRenderStateRowCells cells = NULL;
    int rowCount = 0;
    int selected = 0;

    CHECK(tesselt_terminal_new(NULL, &terminal, 8, 3) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_new(allocator, &state) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_row_iterator_new(allocator, &rows) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_row_cells_new(allocator, &cells) == TESSELT_SUCCESS);
    /* The calls below need all four handles, so a failed creation ends the test here after its
       check has been recorded. */
    if (!terminal || !state || !rows || !cells) return;

    /* A new state is clean until its first update, and that update marks everything dirty because
       nothing has been drawn yet. */
    CHECK(dirtyLevel(state) == TESSELT_RENDER_STATE_DIRTY_NONE);
    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);
    CHECK(dirtyLevel(state) == TESSELT_RENDER_STATE_DIRTY_FULL);
    uint16_t cols = 0;
    uint16_t rowsInState = 0;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_COLS, &cols) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_ROWS, &rowsInState) ==
          TESSELT_SUCCESS);
    CHECK(cols == 8 && rowsInState == 3);
    walk(state, rows, cells, &rowCount, &selected);
    CHECK(rowCount == 3 && selected == 0);
    /* Without this the next update would still show the old full level, and the check for an
       unchanged terminal could not tell the difference. */
    CHECK(tesselt_render_state_clear_dirty(state) == TESSELT_SUCCESS);

    /* Nothing changed. */
    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);
    CHECK(dirtyLevel(state) == TESSELT_RENDER_STATE_DIRTY_NONE);

    /* A selection set through the terminal's option: full redraw, 2 + 8 + 3 cells selected. */
    TesseltSelection selection;
    memset(&selection, 0, sizeof selection);
    /* Both ends are inclusive: columns 6 and 7 of row 0, all 8 of row 1, and columns 0 to 2 of row
       2. */
    selection.start = refAt(terminal, 6, 0);
    selection.end = refAt(terminal, 2, 2);
    CHECK(tesselt_terminal_set(terminal, TESSELT_OPT_SELECTION, &selection) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);
    CHECK(dirtyLevel(state) == TESSELT_RENDER_STATE_DIRTY_FULL);
    walk(state, rows, cells, &rowCount, &selected);
    CHECK(selected == 13);
    /* walk ran the iterator to its end, so it is bound again to get back to row 0. */
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_ROW_ITERATOR, &rows) ==
          TESSELT_SUCCESS);
    CHECK(tesselt_render_state_row_iterator_next(rows));
    /* The first field is the record's size as the caller knows it. A size of 11 stops inside end,
       which starts at offset 10, so the getter has to refuse it. */
    TesseltRowSelection range = {11, 0, 0};
    CHECK(tesselt_render_state_row_iterator_get(rows, TESSELT_RENDER_STATE_ROW_DATA_SELECTION,
                                                &range) == TESSELT_INVALID_VALUE);
    range.size = sizeof range;
    CHECK(tesselt_render_state_row_iterator_get(rows, TESSELT_RENDER_STATE_ROW_DATA_SELECTION,
                                                &range) == TESSELT_SUCCESS);
    /* The range is given in inclusive columns, and 7 is the last column of an 8-column row. */
    CHECK(range.start == 6 && range.end == 7);
    CHECK(tesselt_render_state_row_iterator_get(rows, 8, &range) == TESSELT_UNKNOWN_ID);
    CHECK(tesselt_render_state_clear_dirty(state) == TESSELT_SUCCESS);

    /* A null value clears the selection. This too has to cause a full redraw, since the
       highlighted cells must be painted again without it. */
    CHECK(tesselt_terminal_set(terminal, TESSELT_OPT_SELECTION, NULL) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);
    CHECK(dirtyLevel(state) == TESSELT_RENDER_STATE_DIRTY_FULL);
    walk(state, rows, cells, &rowCount, &selected);
    CHECK(selected == 0);
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_ROW_ITERATOR, &rows) ==
          TESSELT_SUCCESS);
    CHECK(tesselt_render_state_row_iterator_next(rows));
    /* A row without selected cells answers with no value rather than with an empty range. */
    CHECK(tesselt_render_state_row_iterator_get(rows, TESSELT_RENDER_STATE_ROW_DATA_SELECTION,
                                                &range) == TESSELT_NO_VALUE);

    /* All three objects that may come from the counting allocator are released here, which is what
       brings liveBlocks back to 0. */
    tesselt_render_state_row_cells_free(cells);
    tesselt_render_state_row_iterator_free(rows);
    tesselt_render_state_free(state);
    tesselt_terminal_free(terminal);
}

/* Covers sized records, which the getter must refuse untouched when the caller's size is too
   small, and then the answers to null handles, null outputs and ids outside the known set. */
static void checkRecordsAndBoundaries(void) {
    TesseltTerminal terminal = NULL;
    TesseltRenderState state = NULL;
    CHECK(tesselt_terminal_new(NULL, &terminal, 5, 2) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_new(NULL, &state) == TESSELT_SUCCESS);
    if (!terminal || !state) return;
    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);

    TesseltRenderStateCursor cursor;
    memset(&cursor, 0xAB, sizeof cursor);
    /* One byte less than the 24-byte record. The 0xAB check afterwards shows that a refused call
       wrote nothing. */
    cursor.size = 23;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_CURSOR, &cursor) ==
          TESSELT_INVALID_VALUE);
    CHECK(cursor.in_viewport == 0xAB);
    cursor.size = sizeof cursor;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_CURSOR, &cursor) ==
          TESSELT_SUCCESS);
    CHECK(cursor.in_viewport == 1 && cursor.viewport_x == 0 && cursor.viewport_y == 0);
    CHECK(cursor.wide_tail == 0 && cursor.visible == 1 && cursor.visual_style == 1);
    CHECK(cursor.reserved0 == 0xAB); /* bytes the record does not define stay as they were */

    TesseltRenderStateColors colors;
    memset(&colors, 0xCD, sizeof colors);
    /* One byte short of the palette's end at 786. The full struct size of 792 is not required,
       because the rest is padding. */
    colors.size = 785;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_COLORS, &colors) ==
          TESSELT_INVALID_VALUE);
    CHECK(colors.background.r == 0xCD);
    colors.size = 786;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_COLORS, &colors) ==
          TESSELT_SUCCESS);
    CHECK(colors.foreground.r == 255 && colors.background.g == 0);
    /* No cursor colour is set, so the present flag is 0 and the colour beside it keeps the 0xCD
       fill. A host has to test the flag before it uses the colour. */
    CHECK(colors.cursor_present == 0 && colors.cursor.r == 0xCD);
    CHECK(colors.palette[1].r == 0xcc && colors.palette[1].g == 0x66 && colors.palette[1].b == 0x66);
    /* The last entry of the grey ramp, which begins at index 232 with 8 and rises by 10: 8 + 10 *
       23 = 238. */
    CHECK(colors.palette[255].r == 238);

    /* This getter has no size field to check, so the caller must provide room for all 256 entries. */
    TesseltColorRgb palette[256];
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_PALETTE, palette) ==
          TESSELT_SUCCESS);
    /* Entries 16 to 231 are the 6 x 6 x 6 colour cube, which runs from black to white. */
    CHECK(palette[16].r == 0 && palette[231].b == 255);
    TesseltColorRgb rgb;
    /* The same absent cursor colour, this time reported through the result code rather than a
       flag. */
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_CURSOR_COLOR, &rgb) ==
          TESSELT_NO_VALUE);
    uint32_t packed = 7;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_MARGINS, &packed) ==
          TESSELT_SUCCESS);
    CHECK(packed == 0);

    uint16_t column = 9;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_CURSOR_VIEWPORT_X, &column) ==
          TESSELT_SUCCESS);
    CHECK(column == 0);

    CHECK(tesselt_render_state_get(state, 0, &packed) == TESSELT_INVALID_VALUE);
    CHECK(tesselt_render_state_get(state, 25, &packed) == TESSELT_UNKNOWN_ID);
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_COLS, NULL) ==
          TESSELT_INVALID_VALUE);
    CHECK(tesselt_render_state_get(NULL, TESSELT_RENDER_STATE_DATA_COLS, &packed) ==
          TESSELT_INVALID_VALUE);
    /* Binding needs an iterator that already exists; a null handle is refused and no iterator is
       created for it. */
    TesseltRenderStateRowIterator noIterator = NULL;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_ROW_ITERATOR, &noIterator) ==
          TESSELT_INVALID_VALUE);
    CHECK(tesselt_render_state_update(NULL, terminal) == TESSELT_INVALID_VALUE);
    CHECK(tesselt_render_state_update(state, NULL) == TESSELT_INVALID_VALUE);
    CHECK(tesselt_render_state_clear_dirty(NULL) == TESSELT_INVALID_VALUE);
    CHECK(tesselt_render_state_apply_color_spans(NULL) == TESSELT_INVALID_VALUE);
    CHECK(tesselt_render_state_new(NULL, NULL) == TESSELT_INVALID_VALUE);
    /* Calling next on a null handle returns false, so a loop written over it ends at once. */
    CHECK(!tesselt_render_state_row_iterator_next(NULL));
    CHECK(!tesselt_render_state_row_cells_next(NULL));
    /* Releasing a null handle does nothing, as with free. */
    tesselt_render_state_free(NULL);
    tesselt_render_state_row_iterator_free(NULL);
    tesselt_render_state_row_cells_free(NULL);

    tesselt_render_state_free(state);
    tesselt_terminal_free(terminal);
}

/* The length comes from strlen, so the text cannot contain a zero byte. */
static void writeText(TesseltTerminal terminal, const char* text) {
    tesselt_terminal_vt_write(terminal, (const uint8_t*)text, strlen(text));
}

/* Reads row y's cell x: its UTF-8 text into text (NUL-terminated) and its foreground. */
static TesseltResult readCell(TesseltRenderState state, TesseltRenderStateRowIterator rows,
                              TesseltRenderStateRowCells cells, int y, int x, char* text,
                              size_t capacity, TesseltColorRgb* foreground) {
    /* Each call binds the iterator afresh, so cells can be read in any order, at the cost of
       walking from the top every time. */
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_ROW_ITERATOR, &rows) ==
          TESSELT_SUCCESS);
    /* The iterator starts before row 0, so reaching row y takes y + 1 steps; the columns below
       work the same way. */
    for (int i = 0; i <= y; ++i) CHECK(tesselt_render_state_row_iterator_next(rows));
    CHECK(tesselt_render_state_row_iterator_get(rows, TESSELT_RENDER_STATE_ROW_DATA_CELLS, &cells) ==
          TESSELT_SUCCESS);
    for (int i = 0; i <= x; ++i) CHECK(tesselt_render_state_row_cells_next(cells));
    /* One byte is held back for the terminator. With the 16-byte buffers used here, 15 bytes are
       offered and text[out.len] stays inside the buffer. */
    TesseltCellText out = {text, capacity - 1, 0};
    CHECK(tesselt_render_state_row_cells_get(cells, TESSELT_RENDER_STATE_CELL_DATA_UTF8, &out) ==
          TESSELT_SUCCESS);
    text[out.len] = '\0';
    /* The foreground result is handed back unchecked, because a cell in the default colour rightly
       answers TESSELT_NO_VALUE and the caller decides which of the two it expects. */
    return tesselt_render_state_row_cells_get(cells, TESSELT_RENDER_STATE_CELL_DATA_FOREGROUND,
                                              foreground);
}

/* Program output through the terminal's own feeding entry, then the viewport scrolled back. */
static void checkProgramOutput(void) {
    TesseltTerminal terminal = NULL;
    TesseltRenderState state = NULL;
    TesseltRenderStateRowIterator rows = NULL;
    TesseltRenderStateRowCells cells = NULL;
    CHECK(tesselt_terminal_new(NULL, &terminal, 10, 3) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_new(NULL, &state) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_row_iterator_new(NULL, &rows) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_row_cells_new(NULL, &cells) == TESSELT_SUCCESS);
    if (!terminal || !state || !rows || !cells) return;

    /* Columns 0 to 2 of row 1 hold the red word and column 3 a space, so the wide character starts
       at column 4. The reset before it gives that cell the default colour again. */
    writeText(terminal, "$ ls\r\n\x1b[1;31mred\x1b[m \xe4\xb8\xad\r\n$ ");
    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_apply_color_spans(state) == TESSELT_SUCCESS);
    CHECK(dirtyLevel(state) == TESSELT_RENDER_STATE_DIRTY_FULL);
    char text[16];
    TesseltColorRgb fg = {0, 0, 0};
    CHECK(readCell(state, rows, cells, 1, 0, text, sizeof text, &fg) == TESSELT_SUCCESS);
    /* Colour 31 is palette entry 1, whose default is cc 66 66; the bold attribute does not change
       it to a brighter entry. */
    CHECK(strcmp(text, "r") == 0 && fg.r == 0xcc && fg.g == 0x66);
    CHECK(readCell(state, rows, cells, 1, 4, text, sizeof text, &fg) == TESSELT_NO_VALUE);
    CHECK(strcmp(text, "\xe4\xb8\xad") == 0);
    /* Starts the typing step from a clean state, so that only the row typed on can be dirty. */
    CHECK(tesselt_render_state_clear_dirty(state) == TESSELT_SUCCESS);

    /* Typing on the prompt line: one row. */
    writeText(terminal, "x");
    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);
    CHECK(dirtyLevel(state) == TESSELT_RENDER_STATE_DIRTY_PARTIAL);
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_ROW_ITERATOR, &rows) ==
          TESSELT_SUCCESS);
    /* The partial level says only that some rows changed; the flags on the rows say which, so a
       host can redraw just those. */
    int dirtyRows = 0;
    while (tesselt_render_state_row_iterator_next(rows)) {
        bool dirty = false;
        CHECK(tesselt_render_state_row_iterator_get(rows, TESSELT_RENDER_STATE_ROW_DATA_DIRTY,
                                                    &dirty) == TESSELT_SUCCESS);
        dirtyRows += dirty ? 1 : 0;
    }
    CHECK(dirtyRows == 1);
    /* Typing within the line moves nothing up, so the preset 9 has to become 0. */
    uint16_t scrolled = 9;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_SCROLLED_ROWS, &scrolled) ==
          TESSELT_SUCCESS);
    CHECK(scrolled == 0);
    CHECK(tesselt_render_state_clear_dirty(state) == TESSELT_SUCCESS);

    /* Enough output to scroll, then the viewport to the top: the cursor is out of sight. */
    writeText(terminal, "\r\n1\r\n2\r\n3\r\n4");
    /* Seven lines have now been written to a screen of three rows. Four of them are in the
       scrollback and the cursor is on the last. */
    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);
    CHECK(dirtyLevel(state) == TESSELT_RENDER_STATE_DIRTY_FULL);
    CHECK(tesselt_render_state_clear_dirty(state) == TESSELT_SUCCESS);
    TesseltViewportScroll scroll;
    memset(&scroll, 0, sizeof scroll);
    /* The top of the scrollback is the first line written, so viewport row 0 shows the ls prompt
       again. */
    scroll.tag = TESSELT_SCROLL_TOP;
    CHECK(tesselt_terminal_scroll_viewport(terminal, scroll) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);
    CHECK(dirtyLevel(state) == TESSELT_RENDER_STATE_DIRTY_FULL);
    /* These two values differ from what the getters would write, so a call that wrongly touches
       its output is noticed. */
    uint16_t column = 7;
    bool inViewport = true;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_CURSOR_IN_VIEWPORT, &inViewport) ==
          TESSELT_SUCCESS);
    CHECK(!inViewport);
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_CURSOR_VIEWPORT_X, &column) ==
          TESSELT_NO_VALUE);
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y, &column) ==
          TESSELT_NO_VALUE);
    /* Shares the bool with the viewport query above; the expected answer is that there is no value
       for a cursor out of view. */
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_CURSOR_WIDE_TAIL, &inViewport) ==
          TESSELT_NO_VALUE);
    CHECK(column == 7);
    TesseltRenderStateCursor cursor;
    memset(&cursor, 0xEE, sizeof cursor);
    cursor.size = sizeof cursor;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_CURSOR, &cursor) ==
          TESSELT_SUCCESS);
    /* The record as a whole still succeeds while the cursor is out of view: the position fields
       keep the 0xEE fill, and in_viewport tells the host not to read them. */
    CHECK(cursor.in_viewport == 0 && cursor.viewport_x == 0xEEEE && cursor.wide_tail == 0xEE);
    /* Visibility and style belong to the cursor itself and are filled in wherever the viewport
       stands. */
    CHECK(cursor.visible == 1 && cursor.visual_style == 1);
    /* The top-left cell is the prompt sign of the very first line, in the default colour, which
       confirms that the viewport really moved. */
    CHECK(readCell(state, rows, cells, 0, 0, text, sizeof text, &fg) == TESSELT_NO_VALUE);
    CHECK(strcmp(text, "$") == 0);

    tesselt_render_state_row_cells_free(cells);
    tesselt_render_state_row_iterator_free(rows);
    tesselt_render_state_free(state);
    tesselt_terminal_free(terminal);
}

/* Returns the number of failed checks and hands out the first one with its line. The counters and
   the arena are reset first, so that a repeated call starts afresh. */
int zaririrovi_c_render_state_check(const char** first_failure, int* line, long* leaked_blocks) {
    const TesseltAllocator counting = {NULL, &countingTable};
    failures = 0;
    firstFailure = NULL;
    liveBlocks = 0;
    arenaUsed = 0;
    checkFrameLoop(NULL);
    /* The only run that moves liveBlocks; the others use the default allocator. */
    checkFrameLoop(&counting);
    checkRecordsAndBoundaries();
    checkProgramOutput();
    *first_failure = firstFailure;
    *line = firstLine;
    *leaked_blocks = liveBlocks;
    return failures;
}
