/*
 * Finds which way a selection runs and which corners bound it. order() turns both ends into a
 * screen row and column and compares them; topLeft() and bottomRight() each call it and return one
 * end's pin, or for a mirrored rectangle one end's row with the other end's column. No result is
 * cached, so tracked pins are read anew on each call.
 */
#include "page-list/Selection.h"

#include <algorithm>

#include "page-list/PageList.h"

namespace zaririrovi {

namespace {

struct Position {
    uint64_t row;
    uint16_t column;
};

// The end's row counted from the list's first row; a row that cannot be reached counts as row
// 0, column 0.
Position absolute(const PageList& list, const Pin& pin) {
    std::optional<Point> point = list.pointFromPin(PointTag::screen, pin);
    if (!point) {
        return {0, 0};
    }
    return {point->y, point->x};
}

// pin with another end's column, limited to the last column of pin's node.
Pin withColumn(Pin pin, uint16_t column) {
    const uint16_t cols = pin.node == nullptr ? 0 : pin.node->cols();
    // The zero test keeps cols - 1 from wrapping. With 80 columns, column 100 becomes 79.
    pin.x = cols == 0 ? 0 : std::min(column, static_cast<uint16_t>(cols - 1));
    return pin;
}

}  // namespace

SelectionOrder Selection::order(const PageList& list) const noexcept {
    const Position s = absolute(list, start.pin());
    const Position e = absolute(list, end.pin());
    if (!rectangle) {
        return s.row < e.row || (s.row == e.row && s.column <= e.column) ? SelectionOrder::forward
                                                                         : SelectionOrder::reverse;
    }
    // Ties in one axis count as plain reverse, so a one-column or one-row rectangle is not
    // mirrored: start (row 5, column 10) with end (2, 10) is reverse.
    if ((e.row < s.row && s.column >= e.column) || (s.row >= e.row && e.column < s.column)) {
        return SelectionOrder::reverse;
    }
    if (e.row < s.row && s.column < e.column) {
        return SelectionOrder::mirroredReverse;
    }
    if (s.row < e.row && e.column < s.column) {
        return SelectionOrder::mirroredForward;
    }
    return SelectionOrder::forward;
}

Pin Selection::topLeft(const PageList& list) const noexcept {
    const Pin& s = start.pin();
    const Pin& e = end.pin();
    switch (order(list)) {
        case SelectionOrder::forward:
            return s;
        case SelectionOrder::reverse:
            return e;
        case SelectionOrder::mirroredForward:
            // Start (2, 9) and end (5, 3) give (2, 3) here, and bottomRight() gives (5, 9).
            return withColumn(s, e.x);
        case SelectionOrder::mirroredReverse:
            return withColumn(e, s.x);
    }
    return s;
}

Pin Selection::bottomRight(const PageList& list) const noexcept {
    const Pin& s = start.pin();
    const Pin& e = end.pin();
    switch (order(list)) {
        case SelectionOrder::forward:
            return e;
        case SelectionOrder::reverse:
            return s;
        case SelectionOrder::mirroredForward:
            return withColumn(e, s.x);
        case SelectionOrder::mirroredReverse:
            return withColumn(s, e.x);
    }
    return e;
}

}  // namespace zaririrovi
