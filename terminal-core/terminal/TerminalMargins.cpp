// Scrolling margins set by control sequences.
#include "terminal/Terminal.h"

namespace zaririrovi {

// Arguments are one-based, and a zero or a bottom past the last row means the screen edge, while
// the stored region is zero-based and inclusive. On 24 rows, (5, 0) stores 4 to 23.
void Terminal::setTopAndBottomMargin(uint16_t top, uint16_t bottom) noexcept {
    const uint16_t last = bottom != 0 && bottom <= rows_ ? bottom : rows_;
    const uint16_t first = top != 0 ? top : 1;
    // A region needs at least two rows; otherwise margins and cursor both stay as they were.
    if (first >= last) {
        return;
    }
    region.top = static_cast<uint16_t>(first - 1);
    region.bottom = static_cast<uint16_t>(last - 1);
    setCursorPos(1, 1);
}

void Terminal::setLeftAndRightMargin(uint16_t left, uint16_t right) noexcept {
    // Ignored while the left and right margin mode is off.
    if (!modes.get(Mode::leftRightMargins)) {
        return;
    }
    const uint16_t first = left != 0 ? left : 1;
    const uint16_t last = right != 0 && right <= cols_ ? right : cols_;
    if (first >= last) {
        return;
    }
    region.left = static_cast<uint16_t>(first - 1);
    region.right = static_cast<uint16_t>(last - 1);
    setCursorPos(1, 1);
}

void Terminal::resetLeftAndRightMargins() noexcept {
    if (cols_ < 2) {
        return;
    }
    region.left = 0;
    region.right = static_cast<uint16_t>(cols_ - 1);
    setCursorPos(1, 1);
}

}  // namespace zaririrovi
