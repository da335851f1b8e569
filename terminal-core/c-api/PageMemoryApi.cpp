// The C entries of the process's page memory.
#include "base/PageArena.h"
#include "zaririrovi.h"

extern "C" TesseltResult tesselt_page_memory_ready_ahead(uint64_t bytes,
                                                         uint64_t* out_ready) noexcept {
    // The arena is shared by the whole process, so this readies memory for no terminal in
    // particular.
    const uint64_t ready = zaririrovi::processPageArena().readyAhead(bytes);
    // The count is optional here, unlike in tesselt_page_memory_in_use, where it is the whole
    // answer.
    if (out_ready) *out_ready = ready;
    return TESSELT_SUCCESS;
}

extern "C" void tesselt_page_memory_release_readied(void) noexcept {
    zaririrovi::processPageArena().releaseReadied();
}

extern "C" TesseltResult tesselt_page_memory_in_use(uint64_t* out_bytes) noexcept {
    if (!out_bytes) return TESSELT_INVALID_VALUE;
    *out_bytes = zaririrovi::processPageArena().counts().bytesInUse;
    return TESSELT_SUCCESS;
}
