/* The search, selection and gesture entries used from plain C11 through the public header alone,
 * with every object made on a counting allocator that must end with nothing live. */
#define _POSIX_C_SOURCE 200809L

#include <stdlib.h>
#include <string.h>

#include "zaririrovi.h"

#include "support/CCheck.h"

/* Drives search, selection and gestures on one terminal that is filled with known lines, so that
   match counts and columns can be worked out beforehand. The search is run to completion before
   its matches are read, and a match can be passed on as the terminal's selection. The gesture gets
   one reusable press event twice, which makes a double click. The whole sequence runs once on the
   default allocator and once on a counting one, which must end with nothing live. */
_Static_assert(sizeof(TesseltSelectionArray) == 24, "selection array");
_Static_assert(sizeof(TesseltGesturePosition) == 16, "gesture position");
_Static_assert(sizeof(TesseltGestureGeometry) == 16, "gesture geometry");
_Static_assert(sizeof(TesseltCodepoints) == 16, "codepoints");

#include "support/CountingAllocator.h"

static void feed(TesseltTerminal t, const char* text) {
    tesselt_terminal_vt_write(t, (const uint8_t*)text, strlen(text));
}

/* Alternates update and tick until the search reports completion. After 10000 rounds it gives up
   and returns the unfinished progress, so a search that never ends fails the caller's check
   instead of hanging. */
static int32_t runSearch(TesseltSearch search) {
    int32_t progress = 0;
    int steps = 0;
    do {
        CHECK(tesselt_search_update(search) == TESSELT_SUCCESS);
        CHECK(tesselt_search_tick(search, &progress) == TESSELT_SUCCESS);
    } while (progress != TESSELT_SEARCH_PROGRESS_COMPLETE && ++steps < 10000);
    return progress;
}

static void checkSearch(const TesseltAllocator* allocator) {
    TesseltTerminal t = NULL;
    TesseltSearch search = NULL;
    CHECK(tesselt_terminal_new(allocator, &t, 30, 4) == TESSELT_SUCCESS);
    /* i % 7 is 0 for i = 0, 7, up to 196, so 29 of the 200 lines contain the word. The others hold
       no match. */
    for (int i = 0; i < 200; ++i) feed(t, i % 7 ? "plain row\r\n" : "an Error here\r\n");
    CHECK(tesselt_search_new(allocator, NULL, t) == TESSELT_INVALID_VALUE);
    CHECK(tesselt_search_new(allocator, &search, NULL) == TESSELT_INVALID_VALUE && search == NULL);
    CHECK(tesselt_search_new(allocator, &search, t) == TESSELT_SUCCESS);

    /* The lowercase needle has to find the capitalised word, so matching ignores case. The string
       carries its length and needs no terminator. */
    TesseltString needle = {(const uint8_t*)"error", 5};
    CHECK(tesselt_search_set(search, TESSELT_SEARCH_OPT_NEEDLE, &needle) == TESSELT_SUCCESS);
    CHECK(runSearch(search) == TESSELT_SEARCH_PROGRESS_COMPLETE);
    uint64_t total = 0;
    CHECK(tesselt_search_get(search, TESSELT_SEARCH_DATA_TOTAL, &total) == 0 && total == 29);
    TesseltSelection all[29];
    /* The fields are the buffer, its capacity and the count written back; the capacity equals the
       number of matches. */
    TesseltSelectionArray array = {all, 29, 0};
    CHECK(tesselt_search_get(search, TESSELT_SEARCH_DATA_MATCHES, &array) == 0 && array.len == 29);
    /* With nothing selected yet, this lands on the first entry of the match list. */
    CHECK(tesselt_search_select_previous(search) == TESSELT_SUCCESS);
    TesseltSelection selected;
    CHECK(tesselt_search_get(search, TESSELT_SEARCH_DATA_SELECTED, &selected) == TESSELT_SUCCESS);
    /* In the matching line the word covers columns 3 to 7, both ends included. */
    CHECK(selected.start.node == all[0].start.node && selected.start.x == 3 && selected.end.x == 7);
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_SELECTION, &selected) == TESSELT_SUCCESS);
    CHECK(tesselt_search_select_next(search) == TESSELT_SUCCESS);  /* wraps to the highest */
    uint64_t index = 0;
    /* Indexes count from 0, so the highest of 29 matches is 28. */
    CHECK(tesselt_search_get(search, TESSELT_SEARCH_DATA_SELECTED_INDEX, &index) == 0 && index == 28);
    CHECK(tesselt_search_get(search, 99, &index) == TESSELT_UNKNOWN_ID);

    /* Selection entries on the same terminal. */
    TesseltSelection whole;
    CHECK(tesselt_terminal_select_all(t, &whole) == TESSELT_SUCCESS);
    bool inside = false;
    TesseltPoint point;
    /* Zeroed, the point is column 0, row 0, which a selection of everything has to contain. */
    memset(&point, 0, sizeof point);
    CHECK(tesselt_terminal_selection_contains(t, &whole, point, &inside) == 0 && inside);
    CHECK(tesselt_terminal_selection_contains(t, NULL, point, &inside) == TESSELT_INVALID_VALUE);

    /* A gesture: double click on a word. */
    TesseltSelectionGesture gesture = NULL;
    TesseltSelectionGestureEvent press = NULL;
    CHECK(tesselt_selection_gesture_new(allocator, &gesture) == TESSELT_SUCCESS);
    CHECK(tesselt_selection_gesture_event_new(allocator, &press, TESSELT_GESTURE_PRESS) == 0);
    /* Characters that end a word for this gesture; the space is what stops the word after the
       fifth letter below. */
    const uint32_t boundaries[] = {' ', '.'};
    TesseltCodepoints set = {boundaries, 2};
    CHECK(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_WORD_BOUNDARIES, &set) == 0);
    /* The presses come at times 100 and 300. The gap of 200 is within 500, so the second counts as
       a repeat. */
    const uint64_t interval = 500;
    const double distance = 8.0;
    CHECK(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_INTERVAL, &interval) == 0);
    CHECK(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_MAX_DISTANCE, &distance) == 0);
    TesseltGridRef cell;
    point.tag = TESSELT_POINT_ACTIVE;
    point.value.coordinate.x = 1;
    point.value.coordinate.y = 0;
    CHECK(tesselt_terminal_grid_ref(t, point, &cell) == TESSELT_SUCCESS);
    CHECK(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_CELL, &cell) == 0);
    uint64_t time = 100;
    CHECK(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_TIME, &time) == 0);
    TesseltSelection word;
    /* A single press selects nothing yet, but the gesture remembers it for the next one. */
    CHECK(tesselt_selection_gesture_handle_event(gesture, t, press, &word) == TESSELT_NO_VALUE);
    time = 300;
    /* Only the time is set again; the event keeps its cell, boundaries and limits from before. */
    CHECK(tesselt_selection_gesture_event_set(press, TESSELT_GESTURE_EVENT_TIME, &time) == 0);
    CHECK(tesselt_selection_gesture_handle_event(gesture, t, press, &word) == TESSELT_SUCCESS);
    /* Column 1 lies inside the first word, which spans columns 0 to 4. */
    CHECK(word.start.x == 0 && word.end.x == 4);
    uint8_t clicks = 0;
    CHECK(tesselt_selection_gesture_get(gesture, t, TESSELT_GESTURE_DATA_CLICK_COUNT, &clicks) == 0 &&
          clicks == 2);

    /* The terminal goes first: search and gesture are detached and freed afterwards. */
    tesselt_terminal_free(t);
    /* The search handle outlives its terminal: using it is refused with an error, and it still has
       to be freed. */
    CHECK(tesselt_search_update(search) == TESSELT_INVALID_VALUE);
    tesselt_search_free(search);
    /* The terminal is already gone, so null is passed in its place. */
    tesselt_selection_gesture_free(gesture, NULL);
    tesselt_selection_gesture_event_free(press);
    tesselt_search_free(NULL);
    tesselt_selection_gesture_free(NULL, NULL);
    tesselt_selection_gesture_event_free(NULL);
}

int zaririrovi_c_search_check(const char** first_failure, int* line) {
    Counting counting = {0, 0, 0};
    TesseltAllocator allocator;
    /* The counters live on this stack frame. That works because checkSearch frees its objects
       before it returns. */
    allocator.context = &counting;
    allocator.vtable = &countingTable;

    checkSearch(NULL);
    checkSearch(&allocator);
    /* Shows that the allocator was really used; if it had been ignored, the live totals below
       would be 0 as well. */
    CHECK(counting.calls > 0);
    CHECK(counting.liveBytes == 0 && counting.liveBlocks == 0);

    *first_failure = firstFailure;
    *line = firstLine;
    return failures;
}
