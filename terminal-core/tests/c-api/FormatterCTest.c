/* The formatter entries as a C11 host sees them through the public header alone. */
#include <stdbool.h>
#include <stdint.h>
#include <string.h>

#include "zaririrovi.h"

/* Adds up the lengths only, so the total can be compared with the length from the allocating call;
   returning true asks for the next piece. */
static bool append(void* user_data, const uint8_t* bytes, size_t length) {
    size_t* total = (size_t*)user_data;
    *total += length;
    (void)bytes;
    return true;
}

/* 0 when every step behaves; otherwise the number of the failed step. */
int formatter_c_test(void) {
    TesseltTerminal terminal = NULL;
    if (tesselt_terminal_new(NULL, &terminal, 20, 4) != TESSELT_SUCCESS) return 1;
    const char* text = "\x1b[1mhi\x1b[0m there";
    tesselt_terminal_vt_write(terminal, (const uint8_t*)text, strlen(text));

    TesseltFormatter formatter = NULL;
    if (tesselt_formatter_new(NULL, &formatter, terminal) != TESSELT_SUCCESS) return 2;
    uint8_t buffer[64];
    size_t length = 0;
    if (tesselt_formatter_format_buf(formatter, buffer, sizeof buffer, &length) != TESSELT_SUCCESS)
        return 3;
    /* A new formatter writes plain text: the bold sequences are dropped and "hi there" leaves 8
       bytes, without a terminating zero in the count. */
    if (length != 8 || memcmp(buffer, "hi there", 8) != 0) return 4;

    TesseltFormatKind html = TESSELT_FORMAT_HTML;
    if (tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_FORMAT, &html) != TESSELT_SUCCESS)
        return 5;
    uint8_t* bytes = NULL;
    if (tesselt_formatter_format_alloc(formatter, NULL, &bytes, &length) != TESSELT_SUCCESS)
        return 6;
    size_t total = 0;
    if (tesselt_formatter_format_cb(formatter, append, &total) != TESSELT_SUCCESS) return 7;
    /* The callback pieces must add up to the allocated length. HTML output is not empty here, so
       the block must exist. */
    if (total != length || bytes == NULL) return 8;
    tesselt_free(NULL, bytes, length);

    /* The formatter goes first because it was made over the terminal. */
    tesselt_formatter_free(formatter);
    tesselt_terminal_free(terminal);
    return 0;
}
