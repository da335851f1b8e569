// The C entry of focus reports.
#include <cstring>

#include "input/FocusEncoder.h"
#include "zaririrovi.h"

// The length is stored before the buffer is checked, so a call with a null buffer returns
// TESSELT_OUT_OF_SPACE together with the size to provide. A short buffer receives no partial
// report.
extern "C" TesseltResult tesselt_focus_encode(TesseltFocusEvent event, uint8_t* buffer,
                                              size_t capacity, size_t* out_length) noexcept {
    if (event > TESSELT_FOCUS_LOST || !out_length) return TESSELT_INVALID_VALUE;
    const auto report = zaririrovi::focusReport(static_cast<zaririrovi::FocusEvent>(event));
    *out_length = report.size();
    if (!buffer || capacity < report.size()) return TESSELT_OUT_OF_SPACE;
    std::memcpy(buffer, report.data(), report.size());
    return TESSELT_SUCCESS;
}
