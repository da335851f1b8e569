/* The terminal entries used from plain C11 through the public header alone: layouts, options,
 * data, callbacks, viewport scrolling, grid refs and tracked pins, fed with output recorded from
 * a real shell. */
#define _POSIX_C_SOURCE 200809L

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zaririrovi.h"

#include "support/CCheck.h"

/* ---- Layouts the host relies on ---- */

_Static_assert(sizeof(TesseltAllocator) == 16, "allocator");
/* Three bytes without padding let a palette be passed as a plain array, 256 entries taking 768
   bytes. */
_Static_assert(sizeof(TesseltColorRgb) == 3, "rgb");
/* These checks run at compile time. A host reads the structs by offset, so a moved field or
   changed padding would break it without a compile error on its side. The sizes assume 8-byte
   pointers and lengths. */
_Static_assert(sizeof(TesseltString) == 16 && offsetof(TesseltString, len) == 8, "string");
_Static_assert(sizeof(TesseltViewportScroll) == 24 && offsetof(TesseltViewportScroll, value) == 8,
               "scroll");
/* The column takes two bytes, and two more precede the row, which is aligned to four. */
_Static_assert(sizeof(TesseltPointCoordinate) == 8 && offsetof(TesseltPointCoordinate, y) == 4,
               "coordinate");
_Static_assert(sizeof(TesseltPoint) == 24 && offsetof(TesseltPoint, value) == 8, "point");
/* An 8-byte pointer is followed by two 16-bit coordinates at 8 and 10, and alignment rounds the 12
   bytes up to 16. */
_Static_assert(sizeof(TesseltGridRef) == 16 && offsetof(TesseltGridRef, x) == 8 &&
                   offsetof(TesseltGridRef, y) == 10,
               "grid ref");
/* Two 16-byte grid refs put the flag at 32, and alignment rounds the total up to 40. */
_Static_assert(sizeof(TesseltSelection) == 40 && offsetof(TesseltSelection, end) == 16 &&
                   offsetof(TesseltSelection, rectangle) == 32,
               "selection");
_Static_assert(sizeof(TesseltModeValue) == 4 && offsetof(TesseltModeValue, value) == 2, "mode");
_Static_assert(sizeof(TesseltScrollbar) == 24, "scrollbar");
_Static_assert(sizeof(TesseltScreenMemory) == 48, "screen memory");
/* The alternate screen's record starts at 64 and takes 48 bytes, which gives 112. The size check
   in checkEveryDataId uses 111, one byte less, as the value to refuse. */
_Static_assert(sizeof(TesseltMemoryUsage) == 112 &&
                   offsetof(TesseltMemoryUsage, alternate) == 64,
               "memory usage");
_Static_assert(sizeof(TesseltSizeReportSize) == 12 &&
                   offsetof(TesseltSizeReportSize, cell_height) == 8,
               "size record");
_Static_assert(sizeof(TesseltDeviceAttributes) == 160 &&
                   offsetof(TesseltDeviceAttributes, features) == 2 &&
                   offsetof(TesseltDeviceAttributes, feature_count) == 136 &&
                   offsetof(TesseltDeviceAttributes, device_type) == 144 &&
                   offsetof(TesseltDeviceAttributes, firmware_version) == 146 &&
                   offsetof(TesseltDeviceAttributes, rom_cartridge) == 148 &&
                   offsetof(TesseltDeviceAttributes, unit_id) == 152,
               "device attributes");
_Static_assert(sizeof(TesseltDesktopNotification) == 32, "notification");
_Static_assert(sizeof(TesseltProgressReport) == 8 && offsetof(TesseltProgressReport, progress) == 4,
               "progress");
/* Only offsets are fixed here, not the total size. */
_Static_assert(offsetof(TesseltSemanticPrompt, exit_status) == 12 &&
                   offsetof(TesseltSemanticPrompt, command_line) == 16 &&
                   offsetof(TesseltSemanticPrompt, error_text) == 32,
               "semantic prompt");
_Static_assert(sizeof(TesseltResizeRequest) == 16 && offsetof(TesseltResizeRequest, value) == 8,
               "resize request");
_Static_assert(offsetof(TesseltAgentStatus, progress) == 8 &&
                   offsetof(TesseltAgentStatus, id) == 16 &&
                   offsetof(TesseltAgentStatus, message) == 64,
               "agent status");
_Static_assert(offsetof(TesseltUnrecognizedSequence, capture) == 8 &&
                   offsetof(TesseltUnrecognizedCapture, data) == 8 &&
                   offsetof(TesseltUnrecognizedCapture, terminated_by_bel) == 24,
               "unrecognized");
_Static_assert(sizeof(TesseltClipboardItem) == 32, "clipboard item");
_Static_assert(sizeof(TesseltClipboardWriteReply) == 16 &&
                   offsetof(TesseltClipboardWriteReply, remember) == 12,
               "write reply");
_Static_assert(sizeof(TesseltClipboardReadReply) == 56 &&
                   offsetof(TesseltClipboardReadReply, items) == 16 &&
                   offsetof(TesseltClipboardReadReply, remember) == 48,
               "read reply");
_Static_assert(offsetof(TesseltClipboardWriteRequest, items) == 8 &&
                   offsetof(TesseltClipboardWriteRequest, name) == 24 &&
                   offsetof(TesseltClipboardWriteRequest, token) == 48,
               "write request");
_Static_assert(offsetof(TesseltClipboardReadRequest, mime_types) == 8 &&
                   offsetof(TesseltClipboardReadRequest, list) == 24 &&
                   offsetof(TesseltClipboardReadRequest, name) == 32,
               "read request");

/* ---- A counting allocator ---- */

#include "support/CountingAllocator.h"

/* ---- Output recorded from a real shell ---- */

typedef struct Bytes {
    /* Allocated by shellOutput and freed by the caller; null when the command could not be
       started. */
    uint8_t* data;
    size_t length;
} Bytes;

/* Collects everything the command prints as raw bytes with a length, since terminal output need
   not be text that ends at a null byte. */
static Bytes shellOutput(const char* command) {
    Bytes out = {NULL, 0};
    size_t capacity = 0;
    FILE* pipe = popen(command, "r");
    if (!pipe) return out;
    for (;;) {
        uint8_t chunk[4096];
        size_t n = fread(chunk, 1, sizeof chunk, pipe);
        if (n == 0) break;
        if (out.length + n > capacity) {
            /* Reserving twice the needed length keeps reallocations rare: a first read of 300
               bytes reserves 600. */
            capacity = (out.length + n) * 2;
            out.data = realloc(out.data, capacity);
            if (!out.data) break;
        }
        memcpy(out.data + out.length, chunk, n);
        out.length += n;
    }
    /* Closes the pipe and waits for the shell to finish, so no child process is left behind. */
    pclose(pipe);
    return out;
}

/* Measures the text with strlen, so the sequences passed here can't contain a null byte. */
static void feed(TesseltTerminal t, const char* text) {
    tesselt_terminal_vt_write(t, (const uint8_t*)text, strlen(text));
}

/* ---- Host callbacks ---- */

typedef struct Host {
    char written[512];
    /* Counts the bytes gathered since the last hostWrote, which sets it back to zero. */
    size_t writtenLength;
    int bells;
    int titleChanges;
    int syncOff;
    int resets;
    int progressCalls;
    char lastTitleSeen[64];
} Host;

/* Appends, because one reply may arrive in several calls. A piece that doesn't fit is dropped
   whole, and the comparison in hostWrote then fails instead of the buffer overflowing. */
static void onWrite(TesseltTerminal t, void* u, const uint8_t* bytes, size_t length) {
    Host* host = u;
    (void)t;
    if (host->writtenLength + length < sizeof host->written) {
        memcpy(host->written + host->writtenLength, bytes, length);
        host->writtenLength += length;
    }
}
static void onBell(TesseltTerminal t, void* u) {
    (void)t;
    ((Host*)u)->bells++;
}
static void onReset(TesseltTerminal t, void* u) {
    (void)t;
    ((Host*)u)->resets++;
}
static void onTitle(TesseltTerminal t, void* u) {
    Host* host = u;
    TesseltString title;
    host->titleChanges++;
    /* Data may be read from inside a callback. */
    if (tesselt_terminal_get(t, TESSELT_DATA_TITLE, &title) == TESSELT_SUCCESS &&
        title.len < sizeof host->lastTitleSeen) {
        /* The title comes as a pointer and a length, so the terminator is added by hand; the
           strict length test leaves room for it. */
        memcpy(host->lastTitleSeen, title.ptr, title.len);
        host->lastTitleSeen[title.len] = '\0';
    }
}
static void onSync(TesseltTerminal t, void* u, bool on) {
    (void)t;
    /* Counts just the switch to off, which is what the resize check looks for. */
    if (!on) ((Host*)u)->syncOff++;
}
static void onProgress(TesseltTerminal t, void* u, const TesseltProgressReport* report) {
    (void)t;
    (void)report;
    ((Host*)u)->progressCalls++;
}
/* Answers 24 by 80 although the terminal under test is 20 by 5, so a reply with these numbers can
   only have come from the callback. */
static bool onSize(TesseltTerminal t, void* u, TesseltSizeReportSize* out) {
    (void)t;
    (void)u;
    out->rows = 24;
    out->cols = 80;
    out->cell_width = 10;
    out->cell_height = 20;
    return true;
}
static TesseltString onXtversion(TesseltTerminal t, void* u) {
    /* Points at a string literal, which stays valid after the callback returns. */
    TesseltString empty = {(const uint8_t*)"", 0};
    (void)t;
    (void)u;
    return empty;
}
/* Reports a dark scheme, which the terminal passes on as the 1 in its reply to the color scheme
   query. */
static bool onScheme(TesseltTerminal t, void* u, uint32_t* dark) {
    (void)t;
    (void)u;
    *dark = 1;
    return true;
}

/* Callback options take the function as the value pointer. */
static const void* fnValue(void (*fn)(void)) {
    const void* value;
    /* Standard C defines no conversion from a function pointer to an object pointer, so the bits
       are copied. This relies on both having the same size, as POSIX systems provide. */
    memcpy(&value, &fn, sizeof value);
    return value;
}
/* The cast to one common function type lets callbacks with different signatures share fnValue. The
   function must be converted back to its own type before it is called. */
#define FN(f) fnValue((void (*)(void))(f))

/* Demands exactly the expected bytes and nothing more. The buffer is emptied on a mismatch too, so
   one wrong reply doesn't spoil the next comparison. */
static int hostWrote(Host* host, const char* expected) {
    size_t n = strlen(expected);
    int same = host->writtenLength == n && memcmp(host->written, expected, n) == 0;
    host->writtenLength = 0;
    return same;
}

/* ---- Checks ---- */

static TesseltPoint point(TesseltPointTag tag, uint16_t x, uint32_t y) {
    TesseltPoint p;
    /* Clears the padding and the unused part of the value as well, so the point is passed with no
       undefined bytes. */
    memset(&p, 0, sizeof p);
    p.tag = tag;
    p.value.coordinate.x = x;
    p.value.coordinate.y = y;
    return p;
}

/* Goes from point to grid ref to packed cell to codepoint. A failure in any step gives 0, which
   can't match the characters that the checks compare with. */
static uint32_t codepointAt(TesseltTerminal t, TesseltPointTag tag, uint16_t x, uint32_t y) {
    TesseltGridRef ref;
    uint64_t cell = 0;
    uint32_t cp = 0;
    if (tesselt_terminal_grid_ref(t, point(tag, x, y), &ref) != TESSELT_SUCCESS) return 0;
    if (tesselt_grid_ref_cell(&ref, &cell) != TESSELT_SUCCESS) return 0;
    if (tesselt_cell_get(cell, TESSELT_CELL_CODEPOINT, &cp) != TESSELT_SUCCESS) return 0;
    return cp;
}

/* Gives each option a value of its own type, then null. Callback options are set to null and so
   removed, which is why this has to run after the checks that depend on callbacks. */
static void checkEveryOption(TesseltTerminal t) {
    static const TesseltColorRgb palette[256];
    TesseltColorRgb rgb = {1, 2, 3};
    uint64_t u64 = 4096;
    uint32_t style = 3;
    uint8_t setting = 7;
    bool yes = true;
    TesseltModeValue mode = {2027, true};
    TesseltString text = {(const uint8_t*)"text", 4};
    TesseltSelection selection;
    uint32_t option;

    memset(&selection, 0, sizeof selection);
    /* Both ends must be refs into this very terminal, so they are taken from it just before use. */
    CHECK(tesselt_terminal_grid_ref(t, point(TESSELT_POINT_ACTIVE, 0, 0), &selection.start) == 0);
    CHECK(tesselt_terminal_grid_ref(t, point(TESSELT_POINT_ACTIVE, 3, 1), &selection.end) == 0);

    /* Id 0 is an invalid value, and 49, one past the last option, is unknown. */
    CHECK(tesselt_terminal_set(t, 0, NULL) == TESSELT_INVALID_VALUE);
    CHECK(tesselt_terminal_set(t, 49, NULL) == TESSELT_UNKNOWN_ID);
    /* An unknown id is reported even when the terminal is null, while a known id with a null
       terminal gives an invalid value in the loop. */
    CHECK(tesselt_terminal_set(NULL, 49, NULL) == TESSELT_UNKNOWN_ID);
    for (option = 1; option <= 48; ++option) {
        const void* value = NULL;
        switch (option) {
            /* The cases are grouped by the type behind the pointer. An option placed in the wrong
               group would make the library read an object of another type. */
            case TESSELT_OPT_TITLE: case TESSELT_OPT_PWD: case TESSELT_OPT_TEMPORARY_FILE_TEXT:
            case TESSELT_OPT_TERMINAL_NAME:
                value = &text;
                break;
            case TESSELT_OPT_DEFAULT_FOREGROUND: case TESSELT_OPT_DEFAULT_BACKGROUND:
            case TESSELT_OPT_DEFAULT_CURSOR_COLOR:
                value = &rgb;
                break;
            case TESSELT_OPT_PALETTE:
                value = palette;
                break;
            case TESSELT_OPT_IMAGE_STORAGE_LIMIT: case TESSELT_OPT_APC_PAYLOAD_LIMITS:
            case TESSELT_OPT_KITTY_PAYLOAD_LIMIT: case TESSELT_OPT_MAX_SCROLLBACK_BYTES:
            case TESSELT_OPT_MAX_SCROLLBACK_ROWS: case TESSELT_OPT_PENDING_TAIL:
            case TESSELT_OPT_CAPTURE_LIMIT: case TESSELT_OPT_CLIPBOARD_LIMIT:
                value = &u64;
                break;
            case TESSELT_OPT_SELECTION:
                value = &selection;
                break;
            case TESSELT_OPT_DEFAULT_CURSOR_STYLE:
                value = &style;
                break;
            case TESSELT_OPT_CHECKSUM_SETTING:
                value = &setting;
                break;
            case TESSELT_OPT_MODE_DEFAULT: case TESSELT_OPT_MODE:
                value = &mode;
                break;
            case TESSELT_OPT_IMAGE_FILES_ALLOWED: case TESSELT_OPT_SHARED_MEMORY_ALLOWED:
            case TESSELT_OPT_DEFAULT_CURSOR_BLINK: case TESSELT_OPT_GLYPH_REGISTRATION:
            case TESSELT_OPT_TITLE_REPORT: case TESSELT_OPT_CURSOR_ANCHORED_RESIZE:
            case TESSELT_OPT_CHECKSUM_REPORT:
                value = &yes;
                break;
            default:
                value = NULL; /* user data and callbacks: removed */
                break;
        }
        /* Skipping these two keeps the host record and the write callback installed, so output
           from the remaining checks still has somewhere to go. */
        if (option == TESSELT_OPT_USERDATA || option == TESSELT_OPT_WRITE) continue;
        CHECK(tesselt_terminal_set(NULL, option, value) == TESSELT_INVALID_VALUE);
        CHECK(tesselt_terminal_set(t, option, value) == TESSELT_SUCCESS);
        /* Null restores the default, except for the two mode options. */
        if (option == TESSELT_OPT_MODE_DEFAULT || option == TESSELT_OPT_MODE) {
            CHECK(tesselt_terminal_set(t, option, NULL) == TESSELT_INVALID_VALUE);
        } else {
            CHECK(tesselt_terminal_set(t, option, NULL) == TESSELT_SUCCESS);
        }
    }
    /* One above the 3 that was accepted in the loop, which marks the upper bound. */
    style = 4;
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_DEFAULT_CURSOR_STYLE, &style) == TESSELT_INVALID_VALUE);
    setting = 32;
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_CHECKSUM_SETTING, &setting) == TESSELT_INVALID_VALUE);
    /* Mode 2027 was accepted as a default in the loop, but the alternate screen mode 1049 is
       refused. */
    mode.mode = 1049;
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_MODE_DEFAULT, &mode) == TESSELT_INVALID_VALUE);
    /* The text behind the pointer is four bytes long, so the length has to be refused before the
       text is read. */
    text.len = 129;
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_TERMINAL_NAME, &text) == TESSELT_INVALID_VALUE);
    text.len = 1025;
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_TEMPORARY_FILE_TEXT, &text) == TESSELT_INVALID_VALUE);
}

static void checkEveryDataId(TesseltTerminal t) {
    /* Large enough for any datum. */
    union {
        /* Holds even 256 colors of three bytes, 768 in all. The other members give the union the
           alignment their types need. */
        uint8_t bytes[800];
        TesseltMemoryUsage memory;
        TesseltModeValue mode;
    } out;
    uint32_t id;
    CHECK(tesselt_terminal_get(t, 0, &out) == TESSELT_INVALID_VALUE);
    CHECK(tesselt_terminal_get(t, 43, &out) == TESSELT_UNKNOWN_ID);
    /* A null output is refused before the id is looked at, so the unknown id 43 reports an invalid
       value here. */
    CHECK(tesselt_terminal_get(t, 43, NULL) == TESSELT_INVALID_VALUE);
    for (id = 1; id <= 42; ++id) {
        TesseltResult result;
        memset(&out, 0, sizeof out);
        /* The caller states the size of its record in the record itself, and it has to be set
           again after the memset. */
        if (id == TESSELT_DATA_MEMORY_USAGE) out.memory.size = sizeof out.memory;
        /* The mode record is input as well as output: it names the mode to read, here cursor
           visibility. */
        if (id == TESSELT_DATA_MODE) out.mode.mode = 25;
        result = tesselt_terminal_get(t, id, &out);
        switch (id) {
            case TESSELT_DATA_FOREGROUND: case TESSELT_DATA_BACKGROUND:
            case TESSELT_DATA_CURSOR_COLOR: case TESSELT_DATA_DEFAULT_FOREGROUND:
            case TESSELT_DATA_DEFAULT_BACKGROUND: case TESSELT_DATA_DEFAULT_CURSOR_COLOR:
            case TESSELT_DATA_SELECTION: case TESSELT_DATA_MAX_SCROLLBACK_ROWS:
                /* These values may be unset, so both results are accepted; for the other ids a
                   missing value counts as a failure. */
                CHECK(result == TESSELT_SUCCESS || result == TESSELT_NO_VALUE);
                break;
            default:
                CHECK(result == TESSELT_SUCCESS);
                break;
        }
        CHECK(tesselt_terminal_get(NULL, id, &out) == TESSELT_INVALID_VALUE);
    }
    /* One byte short of the full 112, so the terminal must refuse rather than write past what the
       caller says it has. */
    out.memory.size = 111;
    CHECK(tesselt_terminal_get(t, TESSELT_DATA_MEMORY_USAGE, &out) == TESSELT_INVALID_VALUE);
}

/* Shell output, scrolling, pins across scrolling, pruning and screen switches, callbacks. */
static void checkTerminal(const TesseltAllocator* allocator) {
    TesseltTerminal t = NULL;
    TesseltTrackedPin first = NULL, alternatePin = NULL, pruned = NULL;
    Host host;
    Bytes output;
    TesseltPointCoordinate at;
    TesseltViewportScroll scroll;
    TesseltScrollbar bar;
    uint16_t cursorY = 0;
    uint64_t total = 0;
    bool flag = false;
    TesseltString title;

    /* The host record lives on this function's stack and is handed over as user data, so the
       terminal has to be freed before the function returns. */
    memset(&host, 0, sizeof host);
    CHECK(tesselt_terminal_new(allocator, NULL, 80, 24) == TESSELT_INVALID_VALUE);
    /* A zero width is refused and the handle stays null, so the same variable can be used for the
       real terminal. */
    CHECK(tesselt_terminal_new(allocator, &t, 0, 24) == TESSELT_INVALID_VALUE && t == NULL);
    CHECK(tesselt_terminal_new(allocator, &t, 20, 5) == TESSELT_SUCCESS);
    if (!t) return;
    /* Each callback gets this pointer back and casts it to Host, so it has to be in place before
       the first output is fed. */
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_USERDATA, &host) == 0);
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_WRITE, FN(&onWrite)) == 0);
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_BELL, FN(&onBell)) == 0);
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_TITLE_CHANGED, FN(&onTitle)) == 0);
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_SYNCHRONIZED_OUTPUT, FN(&onSync)) == 0);
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_FULL_RESET, FN(&onReset)) == 0);
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_PROGRESS, FN(&onProgress)) == 0);
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_SIZE, FN(&onSize)) == 0);
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_XTVERSION, FN(&onXtversion)) == 0);
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_COLOR_SCHEME, FN(&onScheme)) == 0);

    /* Real output: a shell prints numbered lines. */
    output = shellOutput("/bin/sh -c 'printf \"line %s\\r\\n\" $(seq 1 40); printf \"\\a\"'");
    CHECK(output.length > 0);
    /* Fed in two pieces split inside a line. */
    tesselt_terminal_vt_write(t, output.data, 7);
    tesselt_terminal_vt_write(t, output.data + 7, output.length - 7);
    /* The terminal has taken in the bytes by now, and the checks on its cells that follow read no
       memory of this buffer. */
    free(output.data);
    CHECK(host.bells == 1);
    CHECK(tesselt_terminal_get(t, TESSELT_DATA_CURSOR_Y, &cursorY) == 0 && cursorY == 4);
    CHECK(tesselt_terminal_get(t, TESSELT_DATA_TOTAL_ROWS, &total) == 0 && total == 41);
    CHECK(codepointAt(t, TESSELT_POINT_SCREEN, 0, 0) == 'l');
    CHECK(codepointAt(t, TESSELT_POINT_SCREEN, 5, 0) == '1');
    CHECK(codepointAt(t, TESSELT_POINT_ACTIVE, 6, 3) == '0'); /* "line 40" */

    /* Replies go through the write callback. */
    feed(t, "\x1b[?996n");
    CHECK(hostWrote(&host, "\x1b[?997;1n"));
    feed(t, "\x1b[18t");
    /* The size is the one from onSize and not the terminal's own 20 by 5. */
    CHECK(hostWrote(&host, "\x1b[8;24;80t"));
    feed(t, "\x1b[>q");
    CHECK(hostWrote(&host, "\x1bP>|zaririrovi\x1b\\"));

    /* Pins: on a scrollback line, and on a line that pruning will drop. */
    CHECK(tesselt_tracked_pin_new(t, point(TESSELT_POINT_SCREEN, 5, 9), &first) == 0);
    CHECK(tesselt_tracked_pin_new(t, point(TESSELT_POINT_SCREEN, 0, 0), &pruned) == 0);

    /* Viewport scrolling with every tag. */
    memset(&scroll, 0, sizeof scroll);
    scroll.tag = TESSELT_SCROLL_TOP;
    CHECK(tesselt_terminal_scroll_viewport(t, scroll) == 0);
    CHECK(codepointAt(t, TESSELT_POINT_VIEWPORT, 5, 0) == '1');
    scroll.tag = TESSELT_SCROLL_DELTA_ROW;
    /* Nine rows down from the top puts screen row 9 first in the viewport, so the pin must convert
       to viewport row 0. */
    scroll.value.delta = 9;
    CHECK(tesselt_terminal_scroll_viewport(t, scroll) == 0);
    CHECK(tesselt_tracked_pin_point(first, TESSELT_POINT_VIEWPORT, &at) == 0 && at.y == 0);
    scroll.tag = TESSELT_SCROLL_ROW;
    scroll.value.row = 20;
    CHECK(tesselt_terminal_scroll_viewport(t, scroll) == 0);
    /* The offset counts rows above the viewport. With 41 rows and 5 visible it can reach 36, so 20
       is neither end. */
    CHECK(tesselt_terminal_get(t, TESSELT_DATA_SCROLLBAR, &bar) == 0 && bar.offset == 20 &&
          bar.total == 41 && bar.length == 5);
    scroll.tag = TESSELT_SCROLL_PROMPT;
    scroll.value.delta = -1; /* no prompt marks: stays */
    CHECK(tesselt_terminal_scroll_viewport(t, scroll) == 0);
    CHECK(tesselt_terminal_get(t, TESSELT_DATA_SCROLLBAR, &bar) == 0 && bar.offset == 20);
    scroll.tag = TESSELT_SCROLL_BOTTOM;
    CHECK(tesselt_terminal_scroll_viewport(t, scroll) == 0);
    CHECK(tesselt_terminal_get(t, TESSELT_DATA_VIEWPORT_AT_BOTTOM, &flag) == 0 && flag);
    /* The first value after the five valid tags must be refused. */
    scroll.tag = 5;
    CHECK(tesselt_terminal_scroll_viewport(t, scroll) == TESSELT_INVALID_VALUE);

    /* The alternate screen: a pin placed there converts against it after leaving. */
    feed(t, "\x1b[?1049h\x1b[3;1Halt");
    CHECK(tesselt_tracked_pin_new(t, point(TESSELT_POINT_ACTIVE, 0, 2), &alternatePin) == 0);
    feed(t, "\x1b[?1049l");
    /* The row written with the one-based position 3;1 is row 2 counted from zero. It still
       converts because the pin remembers its own screen, not the one now showing. */
    CHECK(tesselt_tracked_pin_point(alternatePin, TESSELT_POINT_SCREEN, &at) == 0 && at.y == 2);
    CHECK(tesselt_tracked_pin_is_valid(first));
    CHECK(tesselt_tracked_pin_point(first, TESSELT_POINT_SCREEN, &at) == 0 && at.y == 9 &&
          at.x == 5);

    /* Pruning: the scrollback emptied at once; the pins on it go stale. */
    total = 0;
    /* The option takes 64 bits, and total has just been set to zero for it, which allows no
       scrollback at all. */
    CHECK(tesselt_terminal_set(t, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &total) == 0);
    CHECK(!tesselt_tracked_pin_is_valid(pruned));
    CHECK(tesselt_tracked_pin_point(pruned, TESSELT_POINT_SCREEN, &at) == TESSELT_NO_VALUE);

    /* Resize with synchronized output on and in-band size reports. */
    feed(t, "\x1b[?2026h\x1b[?2048h");
    /* Switching the modes on may already produce a reply; dropping it leaves the report from the
       resize alone for the comparison. */
    host.writtenLength = 0;
    CHECK(tesselt_terminal_resize(t, 30, 6, 10, 20) == 0);
    /* A resize has to end synchronized output, or the host would go on holding back frames at the
       old size. */
    CHECK(host.syncOff == 1);
    /* The report lists rows, columns, height and width: 6 rows of 20 make 120, and 30 columns of
       10 make 300. */
    CHECK(hostWrote(&host, "\x1b[48;6;30;120;300t"));

    /* A full reset tells the host; the alternate screen's pin is stale from then on. */
    feed(t, "\x1b" "c");
    /* No progress sequence was fed in this function, so the single progress call comes from the
       reset. */
    CHECK(host.resets == 1 && host.progressCalls == 1);
    CHECK(!tesselt_tracked_pin_is_valid(alternatePin));
    /* An empty title still has a non-null pointer, so a host can pass pointer and length on
       without a special case. */
    CHECK(tesselt_terminal_get(t, TESSELT_DATA_TITLE, &title) == 0 && title.ptr && !title.len);

    /* Comes after the callback checks because it removes callbacks and sets options back to their
       defaults. */
    checkEveryOption(t);
    checkEveryDataId(t);

    /* Freed before its pins: they stay valid to free, reading as stale. */
    tesselt_terminal_free(t);
    /* The pin handles are separate from the terminal and outlive it. They must report stale
       instead of following the freed terminal, and each still has to be freed. */
    CHECK(!tesselt_tracked_pin_is_valid(first));
    CHECK(tesselt_tracked_pin_point(first, TESSELT_POINT_SCREEN, &at) == TESSELT_NO_VALUE);
    tesselt_tracked_pin_free(first);
    tesselt_tracked_pin_free(alternatePin);
    tesselt_tracked_pin_free(pruned);
    tesselt_terminal_free(NULL);
}

static void checkFieldsAndWidths(void) {
    const uint32_t family[] = {0x1F468, 0x200D, 0x1F469};
    uint8_t width = 0;
    uint32_t value = 0;
    /* Man, zero width joiner and woman form one cluster, so three codepoints are consumed for a
       single width of 2. */
    CHECK(tesselt_codepoints_width(family, 3, &width) == 3 && width == 2);
    /* The cell value is built by hand to pin down its packing: the codepoint starts at bit 2. */
    CHECK(tesselt_cell_get((uint64_t)'Q' << 2, TESSELT_CELL_CODEPOINT, &value) == 0 &&
          value == 'Q');
    /* In the packed row the prompt field starts at bit 37, and the value 3 must come back
       unshifted. */
    CHECK(tesselt_row_get((uint64_t)3 << 37, TESSELT_ROW_SEMANTIC_PROMPT, &value) == 0 &&
          value == 3);
    CHECK(tesselt_cell_get(0, 12, &value) == TESSELT_UNKNOWN_ID);
    /* Freeing null with length 0 must do nothing. */
    tesselt_free(NULL, NULL, 0);
}

/* Runs the whole terminal check twice, with the default allocator and with the counting one, and
   returns the number of failed checks, so 0 means success. */
int zaririrovi_c_terminal_check(const char** first_failure, int* line) {
    Counting counting = {0, 0, 0};
    TesseltAllocator allocator;
    /* The allocator refers to this local counter, so everything allocated through it must be
       released before the function ends. */
    allocator.context = &counting;
    allocator.vtable = &countingTable;

    checkTerminal(NULL);
    checkTerminal(&allocator);
    /* Without this check the leak test after it would also pass if the allocator had never been
       used. */
    CHECK(counting.calls > 0);
    /* By now checkTerminal has freed its terminal and its pins, so any remaining byte or block is
       a leak. */
    CHECK(counting.liveBytes == 0 && counting.liveBlocks == 0);
    checkFieldsAndWidths();

    *first_failure = firstFailure;
    *line = firstLine;
    return failures;
}
