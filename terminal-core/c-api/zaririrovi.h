/* The terminal core's C interface. Every entry point returns a TesseltResult and never throws. */
#ifndef ZARIRIROVI_H
#define ZARIRIROVI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t TesseltResult;

enum {
    TESSELT_SUCCESS = 0,
    TESSELT_OUT_OF_MEMORY = -1,
    TESSELT_INVALID_VALUE = -2,
    TESSELT_OUT_OF_SPACE = -3,
    TESSELT_NO_VALUE = -4,
    TESSELT_HOST_FAILED = -5,
    TESSELT_COUNT_OVERFLOW = -6,
    TESSELT_PASTE_UNSAFE = -7,
    TESSELT_UNKNOWN_ID = -8,
};

#ifdef __cplusplus
}
#endif

#endif /* ZARIRIROVI_H */
