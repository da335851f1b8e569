// Absolute and relative cursor motion and backward tabulation for control sequences.
#include <algorithm>

#include "terminal/Terminal.h"

namespace zaririrovi {

namespace {

// A 1-based parameter computed in 32 bits, held at the largest value a parameter can take.
uint16_t saturate(uint32_t value) noexcept {
    return static_cast<uint16_t>(std::min<uint32_t>(value, UINT16_MAX));
}

}  // namespace

void Terminal::setCursorPos(uint16_t row, uint16_t column) noexcept {
    const uint32_t r = std::max<uint32_t>(row, 1);
    const uint32_t c = std::max<uint32_t>(column, 1);
    uint32_t x = 0;
    uint32_t y = 0;
    if (modes.get(Mode::origin)) {
        y = std::min<uint32_t>(region.top + r, region.bottom + 1u) - 1;
        x = std::min<uint32_t>(region.left + c, region.right + 1u) - 1;
    } else {
        y = std::min<uint32_t>(r, rows_) - 1;
        x = std::min<uint32_t>(c, cols_) - 1;
    }
    Screen& s = screen();
    s.cursor().pendingWrap = false;
    // On its own row only the column changes, in place.
    if (y != s.cursor().y) {
        s.cursorMove(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    } else {
        setCursorColumn(static_cast<uint16_t>(x));
    }
}

namespace {

// The cursor's row and column as 1-based parameters, measured from the top and left margins
// in origin mode (1 when the cursor is above or left of them).
struct ParameterPosition {
    uint32_t row;
    uint32_t column;
};

ParameterPosition parameterPosition(const Terminal& t, const ScreenCursor& cursor) noexcept {
    uint32_t r = cursor.y;
    uint32_t c = cursor.x;
    if (t.modes.get(Mode::origin)) {
        r = cursor.y >= t.region.top ? cursor.y - t.region.top : 0;
        c = cursor.x >= t.region.left ? cursor.x - t.region.left : 0;
    }
    return {r + 1, c + 1};
}

}  // namespace

void Terminal::cursorToColumn(uint16_t column) noexcept {
    setCursorPos(saturate(parameterPosition(*this, screen().cursor()).row), column);
}

void Terminal::cursorRowAbsolute(uint16_t row) noexcept {
    setCursorPos(row, saturate(parameterPosition(*this, screen().cursor()).column));
}

void Terminal::cursorRowRelative(uint16_t n) noexcept {
    const ParameterPosition at = parameterPosition(*this, screen().cursor());
    setCursorPos(saturate(at.row + n), saturate(at.column));
}

void Terminal::cursorColumnRelative(uint16_t n) noexcept {
    const ParameterPosition at = parameterPosition(*this, screen().cursor());
    setCursorPos(saturate(at.row), saturate(at.column + n));
}

void Terminal::cursorUp(uint16_t n) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    cursor.pendingWrap = false;
    const uint16_t limit = cursor.y >= region.top ? cursor.y - region.top : cursor.y;
    const uint16_t count = std::min(std::max<uint16_t>(n, 1), limit);
    if (count != 0) {
        s.cursorMove(cursor.x, static_cast<uint16_t>(cursor.y - count));
    }
}

void Terminal::cursorDown(uint16_t n) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    cursor.pendingWrap = false;
    const uint16_t limit =
        cursor.y <= region.bottom ? region.bottom - cursor.y : rows_ - 1 - cursor.y;
    const uint16_t count = std::min(std::max<uint16_t>(n, 1), limit);
    if (count != 0) {
        s.cursorMove(cursor.x, static_cast<uint16_t>(cursor.y + count));
    }
}

void Terminal::cursorRight(uint16_t n) noexcept {
    Screen& s = screen();
    ScreenCursor& cursor = s.cursor();
    cursor.pendingWrap = false;
    const uint16_t limit =
        cursor.x <= region.right ? region.right - cursor.x : cols_ - 1 - cursor.x;
    const uint16_t count = std::min(std::max<uint16_t>(n, 1), limit);
    setCursorColumn(static_cast<uint16_t>(cursor.x + count));
}

void Terminal::cursorBackTab(uint16_t n) noexcept {
    Screen& s = screen();
    const uint16_t limit = modes.get(Mode::origin) ? region.left : 0;
    uint16_t x = s.cursor().x;
    for (uint16_t round = 0; round < n; ++round) {
        if (x <= limit) {
            break;
        }
        x = std::max(tabstops.previousStop(x).value_or(limit), limit);
    }
    // A pending wrap left behind a cursor that moved would send the next character to the
    // following row instead of the column reached.
    if (x != s.cursor().x) {
        s.cursor().pendingWrap = false;
    }
    setCursorColumn(x);
}

}  // namespace zaririrovi
