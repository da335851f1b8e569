// The one mapping from the core's Status to the C interface's result.
#pragma once

#include "base/CoreError.h"
#include "zaririrovi.h"

namespace zaririrovi {

// Success 0; OutOfMemory -1; OutOfSpace -3 (the core returns it to the C entries only for a
// caller's buffer that is too small: the render-state text reads); InvalidValue and any other
// error -2. What each entry can meet: terminal creation OutOfMemory (its zero sizes are refused
// before the core sees them); resize OutOfMemory or InvalidValue; the render-state update
// OutOfMemory; its text reads OutOfSpace or InvalidValue; title, working directory and tracked
// pins OutOfMemory; snapshots a size that does not fit its field or limit -6.
inline TesseltResult resultOf(Status status) noexcept {
    if (status.ok()) return TESSELT_SUCCESS;
    switch (status.error()) {
        case CoreError::outOfMemory:
            return TESSELT_OUT_OF_MEMORY;
        case CoreError::outOfSpace:
            return TESSELT_OUT_OF_SPACE;
        // A snapshot value too large for its field or limit.
        case CoreError::payloadTooLarge:
        case CoreError::stringTooLong:
        case CoreError::pageCountOverflow:
        case CoreError::overflow:
        case CoreError::continuationLimitExceeded:
            return TESSELT_COUNT_OVERFLOW;
        default:
            return TESSELT_INVALID_VALUE;
    }
}

}  // namespace zaririrovi
