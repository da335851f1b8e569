// Column insertion and deletion across the scrolling region.
#include "terminal/Terminal.h"

namespace zaririrovi {

namespace {

// Runs the row edit once on every row of the region at the cursor column, then puts the
// cursor back (the edit has cleared its pending wrap). Nothing when the cursor is outside the
// region.
template <typename RowEdit>
void editColumns(Terminal& t, RowEdit edit) noexcept {
    Screen& s = t.screen();
    ScreenCursor& cursor = s.cursor();
    const uint16_t x = cursor.x;
    const uint16_t y = cursor.y;
    const ScrollingRegion& region = t.region;
    if (x < region.left || x > region.right || y < region.top || y > region.bottom) {
        return;
    }
    for (uint32_t row = region.top; row <= region.bottom; ++row) {
        s.cursorAbsolute(x, static_cast<uint16_t>(row));
        edit();
    }
    s.cursorAbsolute(x, y);
}

}  // namespace

void Terminal::insertColumns(uint16_t n) noexcept {
    editColumns(*this, [this, n] { insertBlanks(n); });
}

void Terminal::deleteColumns(uint16_t n) noexcept {
    editColumns(*this, [this, n] { deleteChars(n); });
}

}  // namespace zaririrovi
