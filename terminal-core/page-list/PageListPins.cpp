// Coordinate spaces, point and pin conversions, and tracked pins of a page list.
#include <algorithm>
#include <limits>

#include "page-list/PageList.h"

namespace zaririrovi {

namespace {

// A page with no columns gives 0, since 0 - 1 cast to uint16_t would be 65535.
uint16_t lastColumn(const PageNode* node) {
    return node->cols() == 0 ? 0 : static_cast<uint16_t>(node->cols() - 1);
}

}  // namespace

// Counts rows_ rows back from the end of the list. With rows_ 24, a last page of 10 rows and 50
// rows in the page before it, 14 remain, so the top is row 36 of that earlier page. A list with
// fewer than rows_ rows starts at its first row; an empty one gives a null node, which callers
// must check.
Pin PageList::activeTop() const noexcept {
    uint64_t remaining = rows_;
    for (PageNode* node = last_; node != nullptr; node = node->prev) {
        if (node->rows() >= remaining) {
            return Pin{node, static_cast<uint16_t>(node->rows() - remaining), 0, false};
        }
        remaining -= node->rows();
    }
    return Pin{first_, 0, 0, false};
}

// Screen and history share the list's first row as origin; they differ only in where
// getBottomRight ends them.
Pin PageList::spaceTop(PointTag tag) const noexcept {
    switch (tag) {
        case PointTag::active:
            return activeTop();
        case PointTag::viewport:
            switch (viewportKind_) {
                case ViewportKind::active:
                    return activeTop();
                case ViewportKind::top:
                    return Pin{first_, 0, 0, false};
                case ViewportKind::pin:
                    return *viewportPin_;
            }
            break;
        case PointTag::screen:
        case PointTag::history:
            break;
    }
    return Pin{first_, 0, 0, false};
}

// The active area runs to the end of the list, so a row comparison is needed only on the page
// where it starts.
bool PageList::inActiveArea(const Pin& pin) const noexcept {
    const Pin top = activeTop();
    for (PageNode* node = top.node; node != nullptr; node = node->next) {
        if (node == pin.node) {
            return node != top.node || pin.y >= top.y;
        }
    }
    return false;
}

std::optional<Pin> PageList::pin(const Point& point) const noexcept {
    if (point.x >= cols_ || first_ == nullptr) {
        return std::nullopt;
    }
    const Pin top = spaceTop(point.tag);
    PageNode* node = top.node;
    if (node == nullptr) {
        return std::nullopt;
    }
    uint64_t row = 0;
    // Rows left on the top's page below the top itself; signed, so that a top on the page's last
    // row gives 0 and one past it -1.
    const int64_t left = static_cast<int64_t>(node->rows()) - top.y - 1;
    if (static_cast<int64_t>(point.y) <= left) {
        row = top.y + point.y;
    } else {
        // A count from 1 into the following pages: with the top at row 36 of 50, left is 13, so
        // point.y 20 leaves 7, which is row 6 of the next page. Pages without rows are passed
        // over.
        uint64_t remaining = static_cast<uint64_t>(point.y - left);
        for (node = node->next; node != nullptr; node = node->next) {
            if (node->rows() >= remaining) {
                row = remaining - 1;
                break;
            }
            remaining -= node->rows();
        }
        if (node == nullptr) {
            return std::nullopt;
        }
    }
    // Checked again because a page's own width can differ from cols_.
    if (point.x >= node->cols()) {
        return std::nullopt;
    }
    return Pin{node, static_cast<uint16_t>(std::min<uint64_t>(row, 65535)), point.x, false};
}

// The reverse of pin(): it walks forward only, so a pin above the top of the space, or on a page
// not reached from there, has no point.
std::optional<Point> PageList::pointFromPin(PointTag tag, const Pin& pin) const noexcept {
    const Pin top = spaceTop(tag);
    if (top.node == nullptr || pin.node == nullptr) {
        return std::nullopt;
    }
    uint64_t y = 0;
    if (pin.node == top.node) {
        if (pin.y < top.y) {
            return std::nullopt;
        }
        y = pin.y - top.y;
    } else {
        // Rows from the top to the end of its page, the top included: 50 - 36 = 14, so row 6 of
        // the next page becomes y 20.
        uint64_t sum = top.node->rows() > top.y ? top.node->rows() - top.y : 0;
        PageNode* node = top.node->next;
        for (; node != nullptr && node != pin.node; node = node->next) {
            sum += node->rows();
        }
        if (node == nullptr) {
            return std::nullopt;
        }
        y = sum + pin.y;
    }
    // Point holds y in 32 bits; a larger distance is refused rather than truncated.
    if (y > std::numeric_limits<uint32_t>::max()) {
        return std::nullopt;
    }
    return Point{tag, pin.x, static_cast<uint32_t>(y)};
}

Pin PageList::getTopLeft(PointTag tag) const noexcept {
    // A pinned viewport returns its pin unchanged, column and garbage flag included.
    if (tag == PointTag::viewport && viewportKind_ == ViewportKind::pin) {
        return *viewportPin_;
    }
    Pin top = spaceTop(tag);
    top.x = 0;
    return top;
}

std::optional<Pin> PageList::getBottomRight(PointTag tag) const noexcept {
    if (last_ == nullptr) {
        return std::nullopt;
    }
    switch (tag) {
        case PointTag::active:
        case PointTag::screen: {
            const uint16_t lastRow = last_->rows() == 0 ? 0 : static_cast<uint16_t>(last_->rows() - 1);
            return Pin{last_, lastRow, lastColumn(last_), false};
        }
        case PointTag::viewport: {
            Pin top = spaceTop(PointTag::viewport);
            top.x = 0;
            // The top row counts as one of the rows_ rows, hence one step fewer.
            Pin bottom = top.down(rows_ == 0 ? 0 : rows_ - 1u).pin;
            bottom.x = lastColumn(bottom.node);
            return bottom;
        }
        // History ends just above the active area: on the same page if the top is not its row 0,
        // else on the nearest earlier page that has rows. Without scrollback there is no such row.
        case PointTag::history: {
            const Pin top = activeTop();
            if (top.y > 0) {
                return Pin{top.node, static_cast<uint16_t>(top.y - 1), lastColumn(top.node), false};
            }
            for (PageNode* node = top.node->prev; node != nullptr; node = node->prev) {
                if (node->rows() > 0) {
                    return Pin{node, static_cast<uint16_t>(node->rows() - 1), lastColumn(node),
                               false};
                }
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

Result<Pin*> PageList::trackPin(const Pin& value) noexcept {
    Result<Pin*> record = pinPool_.take(value);
    if (!record) {
        return CoreError::outOfMemory;
    }
    // Room is reserved before the insert, so on failure the set is unchanged and only the pool
    // record has to go back.
    if (Status room = trackedPins_.reserve(trackedPins_.size() + 1); !room) {
        pinPool_.giveBack(*record);
        return CoreError::outOfMemory;
    }
    trackedPins_.insert(*record);
    return *record;
}

void PageList::untrackPin(Pin* record) noexcept {
    if (record == viewportPin_) {
        return;  // the viewport pin lives as long as the list
    }
    // Only a record found in the set returns to the pool, so untracking it again straight away
    // does not give it back twice.
    if (trackedPins_.remove(record)) {
        pinPool_.giveBack(record);
    }
}

}  // namespace zaririrovi
