#pragma once

// Cursor motion carried out on a copy of the cursor: a run of motions (as a program sends them
// back to back) moves the copy in registers, clamped as the terminal's operations clamp, and
// writes the cursor back once. Only rows of the cursor's own page are reached; a motion that
// would leave them, or one whose effect depends on more than the position (CUB with reverse
// wrap), is declined and left to the terminal's operations.

#include <algorithm>
#include <cstdint>

#include "terminal/Terminal.h"

namespace zaririrovi {

class CursorMotionRun final {
public:
    // The cursor as a run moves it, held by the loop that feeds the run (in registers).
    struct Position {
        uint32_t x = 0;
        uint32_t y = 0;
        bool pendingWrap = false;
        bool rowMoved = false;
    };

    // Whether a final byte is one of the motions a run takes: CUU, CUD, CUF, CUB, CNL, CPL, CHA,
    // CUP ('A' to 'H'), CBT ('Z'), VPA ('d') and HVP ('f').
    static constexpr bool takes(uint8_t finalByte) noexcept {
        const unsigned bit = static_cast<unsigned>(finalByte) - 0x40u;
        return bit < 64 && ((motionFinals >> bit) & 1u) != 0;
    }

    // The limits of a run from the terminal's state: its size, margins and modes, and the rows
    // of the cursor's page.
    explicit CursorMotionRun(Terminal& terminal) noexcept
        : cursor_(terminal.screen().cursor()), tabstops_(terminal.tabstops) {
        const PageNode* node = cursor_.pin->node;
        rows_ = terminal.rows();
        cols_ = terminal.cols();
        region_ = terminal.region;
        origin_ = terminal.modes.get(Mode::origin);
        plainLeft_ = !terminal.modes.get(Mode::autowrap) ||
                     (!terminal.modes.get(Mode::reverseWraparound) &&
                      !terminal.modes.get(Mode::extendedReverseWraparound));
        // A compressed page (never the cursor's between operations) is left to the operations.
        if (node->isCompressed() || node->cols() < cols_) return;
        page_ = &node->header();
        rowArray_ = page_->rowArray();
        // Active row y is row y + offset of the page; the page holds active rows low to high.
        offset_ = int32_t{cursor_.pin->y} - int32_t{cursor_.y};
        const int32_t low = std::max<int32_t>(0, -offset_);
        const int32_t high = std::min<int32_t>(rows_ - 1, int32_t{node->rows()} - 1 - offset_);
        low_ = static_cast<uint32_t>(low);
        highFromLow_ = static_cast<uint32_t>(high - low);
    }
    CursorMotionRun(const CursorMotionRun&) = delete;
    CursorMotionRun& operator=(const CursorMotionRun&) = delete;

    // Whether the run can take motions at all (false: the cursor's page is not live).
    bool live() const noexcept { return page_ != nullptr; }
    // The cursor's position when the run starts.
    Position start() const noexcept { return {cursor_.x, cursor_.y, cursor_.pendingWrap, false}; }

    // Carries out the motion of `finalByte` with `count` parameters, the first two given (0
    // when absent), on `at` as the terminal's operation would on the cursor; false when the run
    // does not take it (`at` is then unchanged). The run must be live.
    [[gnu::always_inline]] bool take(Position& at, uint32_t finalByte, uint32_t count,
                                     uint32_t first, uint32_t second) const noexcept {
        // CUP takes two parameters, the others one: "n, default 1" (an explicit 0 is for each
        // motion to read).
        if (count > 1 && (count > 2 || (finalByte != 'H' && finalByte != 'f'))) [[unlikely]] {
            return false;
        }
        const uint32_t n = count == 0 ? 1u : first;
        uint32_t row = first;
        uint32_t column = second;
        switch (finalByte) {
            case 'H':
            case 'f': break;
            case 'G':
                row = parameterRow(at);
                column = n;
                break;
            case 'd':
                row = n;
                column = parameterColumn(at);
                break;
            case 'A': return up(at, n);
            case 'B': return down(at, n);
            case 'C': right(at, n); return true;
            case 'D': return left(at, n);
            case 'E':
            case 'F':
                if (!(finalByte == 'E' ? down(at, n) : up(at, n))) return false;
                carriageReturn(at);
                return true;
            case 'Z': backTab(at, n); return true;
            default: return false;
        }
        return position(at, row, column);
    }

    // The cursor written back at `at`: position, pending wrap, its pin and its row and cell
    // cache. The run must be live.
    void finish(const Position& at) noexcept {
        Pin& pin = *cursor_.pin;
        cursor_.pendingWrap = at.pendingWrap;
        if (at.rowMoved) {
            rowArray_[pin.y].set_dirty(true);
            pin.garbage = false;
        }
        if (at.y != cursor_.y) {
            pin.y = static_cast<uint16_t>(static_cast<int32_t>(at.y) + offset_);
            cursor_.row = &rowArray_[pin.y];
            cursor_.y = static_cast<uint16_t>(at.y);
        }
        pin.x = static_cast<uint16_t>(at.x);
        cursor_.x = static_cast<uint16_t>(at.x);
        cursor_.cell = page_->cells(*cursor_.row) + at.x;
    }

private:
    static constexpr uint64_t motionFinals = [] {
        uint64_t bits = 0;
        for (const char finalByte : {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'Z', 'd', 'f'}) {
            bits |= uint64_t{1} << (static_cast<unsigned>(finalByte) - 0x40u);
        }
        return bits;
    }();

    // To row y (of the screen) and column x; false when row y is not on the cursor's page. A
    // row changed marks the row reached, as the cursor's move does (and the row it left, which
    // is the row a move before reached, or the first, which finish marks).
    [[gnu::always_inline]] bool moveTo(Position& at, uint32_t x, uint32_t y) const noexcept {
        if (y != at.y) {
            if (y - low_ > highFromLow_) return false;
            rowArray_[static_cast<int32_t>(y) + offset_].set_dirty(true);
            at.y = y;
            at.rowMoved = true;
        }
        at.x = x;
        return true;
    }

    // CUP: 1-based, 0 read as 1, clamped to the screen or in origin mode to the margins.
    [[gnu::always_inline]] bool position(Position& at, uint32_t row,
                                         uint32_t column) const noexcept {
        const uint32_t r = std::max<uint32_t>(row, 1);
        const uint32_t c = std::max<uint32_t>(column, 1);
        uint32_t x = 0;
        uint32_t y = 0;
        if (origin_) {
            y = std::min<uint32_t>(region_.top + r, region_.bottom + 1u) - 1;
            x = std::min<uint32_t>(region_.left + c, region_.right + 1u) - 1;
        } else {
            y = std::min<uint32_t>(r, rows_) - 1;
            x = std::min<uint32_t>(c, cols_) - 1;
        }
        if (!moveTo(at, x, y)) return false;
        at.pendingWrap = false;
        return true;
    }

    // The cursor's row and column as 1-based parameters, from the margins in origin mode (1
    // when the cursor is above or left of them).
    uint32_t parameterRow(const Position& at) const noexcept {
        if (origin_) return (at.y >= region_.top ? at.y - region_.top : 0u) + 1u;
        return at.y + 1u;
    }
    uint32_t parameterColumn(const Position& at) const noexcept {
        if (origin_) return (at.x >= region_.left ? at.x - region_.left : 0u) + 1u;
        return at.x + 1u;
    }

    // CUU and CUD: up to the top or bottom margin, or the screen's edge outside the region.
    [[gnu::always_inline]] bool up(Position& at, uint32_t n) const noexcept {
        const uint32_t limit = at.y >= region_.top ? at.y - region_.top : at.y;
        const uint32_t count = std::min<uint32_t>(std::max<uint32_t>(n, 1), limit);
        if (!moveTo(at, at.x, at.y - count)) return false;
        at.pendingWrap = false;
        return true;
    }
    [[gnu::always_inline]] bool down(Position& at, uint32_t n) const noexcept {
        const uint32_t limit =
            at.y <= region_.bottom ? region_.bottom - at.y : rows_ - 1u - at.y;
        const uint32_t count = std::min<uint32_t>(std::max<uint32_t>(n, 1), limit);
        if (!moveTo(at, at.x, at.y + count)) return false;
        at.pendingWrap = false;
        return true;
    }

    // CUF: up to the right margin, or the screen's edge right of it.
    [[gnu::always_inline]] void right(Position& at, uint32_t n) const noexcept {
        const uint32_t limit = at.x <= region_.right ? region_.right - at.x : cols_ - 1u - at.x;
        at.x += std::min<uint32_t>(std::max<uint32_t>(n, 1), limit);
        at.pendingWrap = false;
    }

    // CUB without reverse wrap: down to the left margin, or column 0 left of it.
    [[gnu::always_inline]] bool left(Position& at, uint32_t n) const noexcept {
        if (!plainLeft_) return false;
        const uint32_t bound = at.x >= region_.left ? region_.left : 0u;
        at.x -= std::min<uint32_t>(std::max<uint32_t>(n, 1), at.x - bound);
        at.pendingWrap = false;
        return true;
    }

    // The column part of CNL and CPL.
    void carriageReturn(Position& at) const noexcept {
        at.pendingWrap = false;
        at.x = (origin_ || at.x >= region_.left) ? region_.left : 0u;
    }

    // CBT: n tab stops left, not past the left margin in origin mode (0 moves nothing).
    [[gnu::always_inline]] void backTab(Position& at, uint32_t n) const noexcept {
        const uint16_t limit = origin_ ? region_.left : uint16_t{0};
        uint16_t x = static_cast<uint16_t>(at.x);
        // The n-th stop left, or the limit when fewer stops lie between it and the cursor.
        if (n != 0 && x > limit) x = std::max(tabstops_.previousStop(x, n).value_or(limit), limit);
        // A pending wrap left behind a cursor that moved would send the next character to the
        // following row instead of the column reached.
        if (x != at.x) at.pendingWrap = false;
        at.x = x;
    }

    ScreenCursor& cursor_;
    const Tabstops& tabstops_;
    const Page* page_ = nullptr;  // the cursor's page; none: the run is not live
    Row* rowArray_ = nullptr;
    ScrollingRegion region_;
    int32_t offset_ = 0;
    // The screen rows on the cursor's page: low_ to low_ + highFromLow_.
    uint32_t low_ = 0;
    uint32_t highFromLow_ = 0;
    uint32_t rows_ = 0;
    uint32_t cols_ = 0;
    bool origin_ = false;
    bool plainLeft_ = false;
};

}  // namespace zaririrovi
