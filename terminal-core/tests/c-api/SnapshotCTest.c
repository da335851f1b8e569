/* The snapshot entries used from plain C11 through the public header alone: a terminal written
 * through the callback, restored through a reader, and written again to the same bytes. */
#define _POSIX_C_SOURCE 200809L

#include <stdlib.h>
#include <string.h>

#include "zaririrovi.h"

#include "support/CCheck.h"

typedef struct Collected {
    /* Owned by this record and grown by collect; the caller frees it. */
    uint8_t* bytes;
    size_t length;
    size_t calls;
} Collected;

static bool collect(void* userdata, const uint8_t* bytes, size_t length) {
    Collected* out = userdata;
    /* The new pointer is kept apart until it is known to be valid. On failure the old block stays
       in the record, and returning false stops the write. */
    uint8_t* grown = realloc(out->bytes, out->length + length);
    if (grown == NULL) return false;
    memcpy(grown + out->length, bytes, length);
    out->bytes = grown;
    out->length += length;
    out->calls += 1;
    return true;
}

static bool refuse(void* userdata, const uint8_t* bytes, size_t length) {
    (void)bytes;
    (void)length;
    ((Collected*)userdata)->calls += 1;
    /* Returning false must end the snapshot at once with a host failure, which is why the test
       expects exactly one call. */
    return false;
}

static void feed(TesseltTerminal terminal, const char* text) {
    tesselt_terminal_vt_write(terminal, (const uint8_t*)text, strlen(text));
}

int zaririrovi_c_snapshot_check(const char** first_failure, int* line) {
    TesseltTerminal terminal = NULL;
    CHECK(tesselt_terminal_new(NULL, &terminal, 40, 10) == TESSELT_SUCCESS);
    uint64_t capture = 128;
    CHECK(tesselt_terminal_set(terminal, TESSELT_OPT_PENDING_TAIL, &capture) == TESSELT_SUCCESS);
    /* Fifty lines on ten rows fill the scrollback too, so the snapshot covers more than the
       visible screen. */
    for (int i = 0; i < 50; ++i) feed(terminal, "\x1b[1;32mbuild\x1b[0m step done\r\n");
    /* The text stops inside an unfinished color sequence, so the snapshot is taken while the
       parser is in the middle of its input. */
    feed(terminal, "\x1b]2;c title\x07\x1b[38;5");

    Collected first = {0};
    CHECK(tesselt_terminal_write_snapshot(terminal, collect, &first) == TESSELT_SUCCESS);
    /* The length is tested first so that comparing the 8 signature bytes stays within the buffer. */
    CHECK(first.length > 10 && memcmp(first.bytes, "TESSLSNP", 8) == 0);
    Collected refused = {0};
    CHECK(tesselt_terminal_write_snapshot(terminal, refuse, &refused) == TESSELT_HOST_FAILED);
    CHECK(refused.calls == 1);

    TesseltSnapshotReader reader = NULL;
    CHECK(tesselt_snapshot_reader_new(NULL, &reader, first.bytes, first.length) == TESSELT_SUCCESS);
    bool keep = true;
    CHECK(tesselt_snapshot_reader_set(reader, TESSELT_SNAPSHOT_OPT_KEEP_RECORDING, &keep) ==
          TESSELT_SUCCESS);
    CHECK(tesselt_snapshot_reader_set(reader, 99, &keep) == TESSELT_UNKNOWN_ID);
    TesseltTerminal restored = NULL;
    CHECK(tesselt_snapshot_reader_restore(reader, &restored) == TESSELT_SUCCESS);
    uint64_t read = 0;
    CHECK(tesselt_snapshot_reader_get(reader, TESSELT_SNAPSHOT_DATA_BYTES_READ, &read) ==
          TESSELT_SUCCESS);
    CHECK(read == first.length);
    /* The reader is freed before the restored terminal is used, so the terminal must not depend on
       it. */
    tesselt_snapshot_reader_free(reader);

    Collected second = {0};
    CHECK(restored != NULL);
    CHECK(tesselt_terminal_write_snapshot(restored, collect, &second) == TESSELT_SUCCESS);
    /* Equal bytes show that state survived the round trip without comparing it field by field. */
    CHECK(second.length == first.length && memcmp(second.bytes, first.bytes, first.length) == 0);

    free(first.bytes);
    free(second.bytes);
    tesselt_terminal_free(restored);
    tesselt_terminal_free(terminal);
    *first_failure = firstFailure;
    *line = firstLine;
    return failures;
}
