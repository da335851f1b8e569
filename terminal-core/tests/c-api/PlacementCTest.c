/* A host's drawing loop over the kitty image placements of a render state, in plain C11 through
 * the public header alone: the draw records of ordinary placements, the placeholder runs of each
 * row, and the generation that says when to upload again. */
#include <stddef.h>
#include <string.h>

#include "support/CCheck.h"
#include "zaririrovi.h"

/* Plays a host that draws kitty images: it feeds escape sequences to a terminal, updates a render
   state from it and reads back what a frame would show. Data goes from writeText into the
   terminal, then by tesselt_render_state_update into the state, and drawFrame condenses the
   placement iterator into a Frame of counts and last records. The test updates the state after its
   writes and before it reads a frame. The assertions here stop the build when a public record
   changes size or moves a checked field. */
_Static_assert(sizeof(TesseltPlacementDraw) == 80, "draw record");
_Static_assert(offsetof(TesseltPlacementDraw, viewport_x) == 28, "draw viewport column");
_Static_assert(offsetof(TesseltPlacementDraw, source_x) == 60, "draw source");
_Static_assert(sizeof(TesseltVirtualPlacementRun) == 88, "run record");
_Static_assert(offsetof(TesseltVirtualPlacementRun, destination_x) == 32, "run destination");
_Static_assert(offsetof(TesseltVirtualPlacementRun, image_id) == 64, "run image id");
_Static_assert(offsetof(TesseltVirtualPlacementRun, state) == 84, "run state");
_Static_assert(sizeof(TesseltPlacementRunList) == 24, "run list");
_Static_assert(sizeof(TesseltPlacementIterator) == 160, "iterator");

static void writeText(TesseltTerminal terminal, const char* text) {
    tesselt_terminal_vt_write(terminal, (const uint8_t*)text, strlen(text));
}

/* What one frame draws. */
typedef struct Frame {
    /* Counts the ordinary draw records; resolved placeholder runs are counted in slices instead. */
    int images;
    int slices;
    TesseltPlacementDraw lastDraw;
    TesseltVirtualPlacementRun lastSlice;
    /* Index of the row list that held lastSlice, plus the iterator's row_offset. */
    int lastSliceRow;
} Frame;

/* Keeps only the last draw and the last resolved run, which is enough because the test never puts
   more than one of each on screen. */
static Frame drawFrame(TesseltRenderState state) {
    Frame frame;
    memset(&frame, 0, sizeof frame);
    TesseltPlacementIterator iterator;
    /* The 0xAB fill makes the zero checks below meaningful: reserved and row_offset can read 0
       only if the getter wrote them. The two caller slots must come through the call unchanged. */
    memset(&iterator, 0xAB, sizeof iterator);
    iterator.caller[0] = 11;
    iterator.caller[1] = 12;
    /* The getter takes the address of a pointer to the record, not the address of the record
       itself. */
    TesseltPlacementIterator* target = &iterator;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_PLACEMENT_ITERATOR, &target) ==
          TESSELT_SUCCESS);
    CHECK(iterator.caller[0] == 11 && iterator.caller[1] == 12);
    for (size_t i = 0; i < 13; ++i) CHECK(iterator.reserved[i] == 0);
    CHECK(iterator.row_offset == 0);

    for (uint64_t i = 0; i < iterator.draw_count; ++i) {
        const TesseltPlacementDraw* draw = &iterator.draws[i];
        CHECK(draw->image != 0);
        CHECK(draw->layer <= TESSELT_PLACEMENT_LAYER_ABOVE_TEXT);
        frame.lastDraw = *draw;
        ++frame.images;
    }
    for (uint64_t row = 0; row < iterator.row_count; ++row) {
        const TesseltPlacementRunList* list = &iterator.row_runs[row];
        CHECK(list->count <= list->capacity);
        for (uint64_t i = 0; i < list->count; ++i) {
            const TesseltVirtualPlacementRun* run = &list->runs[i];
            /* Runs in another state are passed over, so a placeholder that did not resolve shows
               up as a missing slice. */
            if (run->state != TESSELT_PLACEMENT_RUN_RESOLVED) continue;
            frame.lastSlice = *run;
            frame.lastSliceRow = (int)(row + (uint64_t)iterator.row_offset);
            ++frame.slices;
        }
    }
    return frame;
}

static uint64_t generation(TesseltRenderState state) {
    uint64_t value = 0;
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_PLACEMENT_GENERATION, &value) ==
          TESSELT_SUCCESS);
    return value;
}

static void checkHostLoop(void) {
    TesseltTerminal terminal = NULL;
    TesseltRenderState state = NULL;
    CHECK(tesselt_terminal_new(NULL, &terminal, 20, 6) == TESSELT_SUCCESS);
    CHECK(tesselt_render_state_new(NULL, &state) == TESSELT_SUCCESS);
    if (!terminal || !state) return;
    /* Cells become 10 x 20 pixels here; the run's destination size checked later follows from
       these numbers. */
    CHECK(tesselt_terminal_resize(terminal, 20, 6, 10, 20) == TESSELT_SUCCESS);

    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);
    Frame frame = drawFrame(state);
    CHECK(frame.images == 0 && frame.slices == 0);
    /* Taken before any image exists, as the value that the first placement has to move away from. */
    const uint64_t empty = generation(state);

    /* A 4 x 4 RGB image (48 zero bytes), shown at row 2, column 1 and through placeholders. */
    writeText(terminal,
              "\x1b_Ga=t,f=24,s=4,v=4,i=7,q=2;"
              "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\x1b\\");
    /* Cursor addresses count from 1, so 3;2 is viewport row 2, column 1. The negative z puts the
       image below the text, and C=1 leaves the cursor where it is. */
    writeText(terminal, "\x1b[3;2H\x1b_Ga=p,i=7,p=3,z=-1,C=1,q=2\x1b\\");
    /* U=1 makes a virtual placement, which draws nothing by itself; placeholder cells show it in a
       box of 2 columns by 1 row. */
    writeText(terminal, "\x1b_Ga=p,U=1,i=7,p=4,c=2,r=1,q=2\x1b\\");
    /* Foreground colour 7 names the image and underline colour 4 the placement. The first
       placeholder carries marks for row 0 and column 0; the second has none and continues the run,
       hence one run of 2 cells. */
    writeText(terminal,
              "\x1b[5;4H\x1b[38;5;7m\x1b[58;5;4m\xf4\x8e\xbb\xae\xcc\x85\xcc\x85\xf4\x8e\xbb\xae");

    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);
    frame = drawFrame(state);
    CHECK(frame.images == 1);
    CHECK(frame.lastDraw.image_id == 7 && frame.lastDraw.placement_id == 3);
    CHECK(frame.lastDraw.kind == TESSELT_PLACEMENT_KIND_PIN);
    CHECK(frame.lastDraw.layer == TESSELT_PLACEMENT_LAYER_BELOW_TEXT);
    CHECK(frame.lastDraw.viewport_x == 1 && frame.lastDraw.viewport_y == 2);
    /* Without c or r the image keeps its own size, and 4 x 4 pixels fit in a single 10 x 20 cell. */
    CHECK(frame.lastDraw.grid_cols == 1 && frame.lastDraw.grid_rows == 1);
    CHECK(frame.lastDraw.width == 4 && frame.lastDraw.height == 4);
    CHECK(frame.slices == 1);
    CHECK(frame.lastSliceRow == 4 && frame.lastSlice.col == 3 && frame.lastSlice.cells == 2);
    CHECK(frame.lastSlice.image == frame.lastDraw.image);
    /* The key is the placement id 4 doubled plus one, so 9. */
    CHECK(frame.lastSlice.placement_key == 4 * 2 + 1 && frame.lastSlice.found == 1);
    CHECK(frame.lastSlice.source_width == 4 && frame.lastSlice.source_height == 4);
    /* Two 10-pixel columns by one 20-pixel row give a 20 x 20 box, which the square image fills
       completely. */
    CHECK(frame.lastSlice.destination_x == 0 && frame.lastSlice.destination_width == 20);
    CHECK(frame.lastSlice.destination_height == 20);

    /* The host uploads again only when the generation moves. */
    const uint64_t shown = generation(state);
    CHECK(shown != empty);
    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);
    /* An update with no change in between must leave the number alone. */
    CHECK(generation(state) == shown);
    /* The lowercase d=i removes placement 3 but keeps the image data, so the virtual placement
       still resolves to a slice below. */
    writeText(terminal, "\x1b_Ga=d,d=i,i=7,p=3,q=2\x1b\\");
    CHECK(tesselt_render_state_update(state, terminal) == TESSELT_SUCCESS);
    CHECK(generation(state) != shown);
    frame = drawFrame(state);
    CHECK(frame.images == 0 && frame.slices == 1);

    /* Boundaries. */
    TesseltPlacementIterator* none = NULL;
    /* The address passed is valid, but the record pointer stored there is null; the next check
       passes a null address instead. */
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_PLACEMENT_ITERATOR, &none) ==
          TESSELT_INVALID_VALUE);
    CHECK(tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_PLACEMENT_ITERATOR, NULL) ==
          TESSELT_INVALID_VALUE);
    CHECK(tesselt_render_state_get(NULL, TESSELT_RENDER_STATE_DATA_PLACEMENT_GENERATION, &none) ==
          TESSELT_INVALID_VALUE);
    CHECK(tesselt_render_state_get(state, 25, &none) == TESSELT_UNKNOWN_ID);

    tesselt_render_state_free(state);
    tesselt_terminal_free(terminal);
}

int zaririrovi_c_placement_check(const char** first_failure, int* line) {
    checkHostLoop();
    *first_failure = firstFailure;
    *line = firstLine;
    return failures;
}
