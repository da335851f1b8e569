/* The check macro of the C11 test programs: counts failed conditions and keeps the first one
 * with its line, for the program's report to the GoogleTest side. */
#ifndef ZARIRIROVI_TESTS_C_CHECK_H
#define ZARIRIROVI_TESTS_C_CHECK_H

static int failures;
static const char* firstFailure;
static int firstLine;

#define CHECK(condition)                   \
    do {                                   \
        if (!(condition)) {                \
            if (!failures) {               \
                firstFailure = #condition; \
                firstLine = __LINE__;      \
            }                              \
            ++failures;                    \
        }                                  \
    } while (0)

#endif
