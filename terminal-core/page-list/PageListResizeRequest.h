#pragma once

#include <cstdint>
#include <optional>

#include "page-list/Pin.h"

namespace zaririrovi {

// The cursor a resize keeps in place: its tracked page pin (may be absent) and its position in
// the active area.
struct PageListResizeCursor {
    Pin* pin = nullptr;
    uint16_t x = 0;
    uint16_t y = 0;
};

// What a page-list resize changes: the width and the active height (absent = keep), whether a
// width change re-wraps the text, and which row stays in place (the cursor's distance from the
// bottom when anchorCursor, else the top row of the active area).
struct PageListResizeRequest {
    std::optional<PageListResizeCursor> cursor;
    std::optional<uint16_t> cols;
    std::optional<uint16_t> rows;
    bool reflow = false;
    bool anchorCursor = true;
};

}  // namespace zaririrovi
