// Moving a page list's viewport: to the active area, the top, a row, by rows, by prompts or to a
// pin.
#include <algorithm>

#include "page-list/PageList.h"
#include "page-list/PromptIterator.h"

namespace zaririrovi {

namespace {

uint16_t lastColumn(const PageNode* node) {
    return node->cols() == 0 ? 0 : static_cast<uint16_t>(node->cols() - 1);
}

uint64_t magnitude(int64_t n) {
    return n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

struct Up {
    Pin pin;
    uint64_t overflow = 0;  // rows that did not fit above
};

// The pin n rows higher, the column limited to the found node's last column; when the list
// begins first, its first row with the rows that did not fit.
Up pinUp(const Pin& from, uint64_t n) {
    if (n <= from.y) {
        return {Pin{from.node, static_cast<uint16_t>(from.y - n), from.x, false}, 0};
    }
    uint64_t remaining = n - from.y;
    PageNode* current = from.node;
    for (PageNode* prev = from.node->prev; prev != nullptr; prev = prev->prev) {
        if (prev->rows() >= remaining) {
            return {Pin{prev, static_cast<uint16_t>(prev->rows() - remaining),
                        std::min(from.x, lastColumn(prev)), false},
                    0};
        }
        remaining -= prev->rows();
        if (prev->rows() > 0) {
            current = prev;
        }
    }
    return {Pin{current, 0, std::min(from.x, lastColumn(current)), false}, remaining};
}

PromptKind promptKindAt(const Pin& pin) {
    return pin.node->access().row(pin.y).prompt_kind();
}

std::optional<Pin> rowBelow(const Pin& pin) {
    Pin::Down next = pin.down(1);
    if (next.overflow != 0) {
        return std::nullopt;
    }
    return next.pin;
}

}  // namespace

void PageList::settleViewport(const Pin& pin, bool allowTop) noexcept {
    viewportRowCache_.reset();
    if (inActiveArea(pin)) {
        viewportKind_ = ViewportKind::active;
    } else if (allowTop && pin.node == first_ && pin.y == 0) {
        viewportKind_ = ViewportKind::top;
    } else {
        scrollToPin(pin);
    }
}

void PageList::scrollRows(int64_t n) noexcept {
    if (n == 0 || first_ == nullptr) {
        return;
    }
    const uint64_t count = magnitude(n);
    switch (viewportKind_) {
        case ViewportKind::active:
            if (n < 0) {
                settleViewport(pinUp(activeTop(), count).pin, true);
            }
            return;
        case ViewportKind::top:
            if (n > 0) {
                settleViewport(Pin{first_, 0, 0, false}.down(count).pin, true);
            }
            return;
        case ViewportKind::pin:
            break;
    }
    if (n > 0) {
        Pin::Down moved = viewportPin_->down(count);
        if (moved.overflow != 0 || inActiveArea(moved.pin)) {
            viewportKind_ = ViewportKind::active;
            viewportRowCache_.reset();
            return;
        }
        *viewportPin_ = moved.pin;
        if (viewportRowCache_) {
            *viewportRowCache_ += count;
        }
        return;
    }
    Up moved = pinUp(*viewportPin_, count);
    if (moved.overflow != 0) {
        viewportKind_ = ViewportKind::top;
        viewportRowCache_.reset();
        return;
    }
    *viewportPin_ = moved.pin;
    if (viewportRowCache_) {
        *viewportRowCache_ -= count;
    }
}

void PageList::scrollPrompts(int64_t n) noexcept {
    if (n == 0 || first_ == nullptr) {
        return;
    }
    Pin start;
    switch (viewportKind_) {
        case ViewportKind::active:
            start = activeTop();
            break;
        case ViewportKind::top:
            start = Pin{first_, 0, 0, false};
            break;
        case ViewportKind::pin:
            start = *viewportPin_;
            start.garbage = false;
            break;
    }
    std::optional<Pin> from;
    if (n > 0) {
        from = rowBelow(start);
        if (promptKindAt(start) != PromptKind::none) {
            while (from && promptKindAt(*from) == PromptKind::promptContinuation) {
                from = rowBelow(*from);
            }
        }
    } else {
        Up above = pinUp(start, 1);
        if (above.overflow == 0) {
            from = above.pin;
        }
    }
    if (!from) {
        return;
    }
    PromptIterator prompts(*from, n > 0 ? WalkDirection::down : WalkDirection::up);
    std::optional<Pin> found;
    for (uint64_t left = magnitude(n); left > 0; --left) {
        std::optional<Pin> next = prompts.next();
        if (!next) {
            break;
        }
        found = next;
    }
    if (found) {
        found->x = 0;
        settleViewport(*found, false);
    }
}

void PageList::scroll(const ViewportScroll& request) noexcept {
    using Kind = ViewportScroll::Kind;
    switch (request.kind) {
        case Kind::active:
            viewportKind_ = ViewportKind::active;
            viewportRowCache_.reset();
            break;
        case Kind::top:
            viewportKind_ = ViewportKind::top;
            viewportRowCache_.reset();
            break;
        case Kind::row: {
            const uint64_t r = request.row;
            if (r == 0) {
                viewportKind_ = ViewportKind::top;
                viewportRowCache_.reset();
            } else if (totalRows_ <= rows_ || r >= totalRows_ - rows_) {
                viewportKind_ = ViewportKind::active;
                viewportRowCache_.reset();
            } else if (viewportKind_ == ViewportKind::pin && viewportRowCache_) {
                scrollRows(static_cast<int64_t>(r) - static_cast<int64_t>(*viewportRowCache_));
            } else {
                Pin at = r < totalRows_ / 2
                             ? Pin{first_, 0, 0, false}.down(r).pin
                             : pinUp(Pin{last_, static_cast<uint16_t>(last_->rows() - 1), 0,
                                         false},
                                     totalRows_ - 1 - r)
                                   .pin;
                at.x = 0;
                scrollToPin(at);
                viewportRowCache_ = r;
            }
            break;
        }
        case Kind::deltaRows:
            scrollRows(request.delta);
            break;
        case Kind::deltaPrompts:
            scrollPrompts(request.delta);
            break;
        case Kind::pin:
            if (request.pin.node != nullptr) {
                settleViewport(request.pin, true);
            }
            break;
    }
    bumpChangeCounter();
}

}  // namespace zaririrovi
