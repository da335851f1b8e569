#pragma once

#include <cstdint>

namespace zaririrovi {

struct PageNode;

// The four ways callers count rows: `active` from the first row of the active area (the last
// `rows` rows of the list), `viewport` from the first row the user sees, `screen` and
// `history` from the first row of the list.
enum class PointTag : uint8_t { active = 0, viewport = 1, screen = 2, history = 3 };

// A position named in one of the coordinate spaces.
struct Point {
    PointTag tag = PointTag::active;
    uint16_t x = 0;
    uint32_t y = 0;

    friend constexpr bool operator==(const Point&, const Point&) = default;
};

// A position in a page list: a node, a row of the node's page and a column. A plain pin is valid
// until the list next changes shape; a tracked pin (a record the list keeps up to date) follows
// its text through every change. `garbage` says that the row the pin stood on went away: the
// pin was moved to a surviving row so that it stays safe to use, and its owner should treat the
// position as lost.
struct Pin {
    PageNode* node = nullptr;
    uint16_t y = 0;
    uint16_t x = 0;
    bool garbage = false;

    struct Down;
    // The pin n rows lower, the column limited to the found node's last column. When the list
    // ends first: its last row, with the rows that did not fit in `overflow`.
    Down down(uint64_t n) const noexcept;

    // Same node, row and column (the garbage flag aside).
    bool samePosition(const Pin& other) const noexcept {
        return node == other.node && y == other.y && x == other.x;
    }
};

struct Pin::Down {
    Pin pin;
    uint64_t overflow = 0;  // 0 when the pin fitted
};

}  // namespace zaririrovi
