#pragma once

#include "terminal/DynamicColor.h"
#include "terminal/DynamicPalette.h"

namespace zaririrovi {

// The colours of a terminal as one block: the palette with its default table and changed set,
// and the three dynamic colours. A new terminal takes the block from its options; a full reset
// restores only the palette (TerminalColors::fullReset).
struct TerminalColors {
    DynamicPalette palette;
    DynamicColor background;
    DynamicColor foreground;
    DynamicColor cursor;

    // Full reset: the palette back to its default table; the dynamic colours stay.
    void fullReset() noexcept { palette.restoreDefaults(); }
};

}  // namespace zaririrovi
