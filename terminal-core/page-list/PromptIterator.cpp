#include "page-list/PromptIterator.h"

#include <algorithm>

#include "page-list/PageNode.h"

namespace zaririrovi {

namespace {

PromptKind kindOf(const Pin& pin) { return pin.node->access().row(pin.y).prompt_kind(); }

uint16_t clampColumn(uint16_t x, const PageNode* node) {
    return node->cols() == 0 ? 0 : std::min(x, static_cast<uint16_t>(node->cols() - 1));
}

// The row below or above, across nodes (empty nodes passed over).
std::optional<Pin> below(const Pin& pin) {
    if (pin.y + 1 < pin.node->rows()) {
        return Pin{pin.node, static_cast<uint16_t>(pin.y + 1), pin.x, false};
    }
    for (PageNode* node = pin.node->next; node != nullptr; node = node->next) {
        if (node->rows() > 0) {
            return Pin{node, 0, clampColumn(pin.x, node), false};
        }
    }
    return std::nullopt;
}

std::optional<Pin> above(const Pin& pin) {
    if (pin.y > 0) {
        return Pin{pin.node, static_cast<uint16_t>(pin.y - 1), pin.x, false};
    }
    for (PageNode* node = pin.node->prev; node != nullptr; node = node->prev) {
        if (node->rows() > 0) {
            return Pin{node, static_cast<uint16_t>(node->rows() - 1), clampColumn(pin.x, node),
                       false};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Pin> PromptIterator::next() noexcept {
    if (!current_) {
        return std::nullopt;
    }
    return direction_ == WalkDirection::down ? nextDown() : nextUp();
}

std::optional<Pin> PromptIterator::nextDown() noexcept {
    while (current_) {
        const Pin pin = *current_;
        if (kindOf(pin) != PromptKind::none) {
            current_.reset();
            if (isLimit(pin)) {
                return pin;
            }
            // Start the next call after this prompt's continuation rows.
            for (std::optional<Pin> row = below(pin); row; row = below(*row)) {
                if (kindOf(*row) != PromptKind::promptContinuation) {
                    current_ = row;
                    break;
                }
                if (isLimit(*row)) {
                    break;
                }
            }
            return pin;
        }
        if (isLimit(pin)) {
            current_.reset();
            return std::nullopt;
        }
        current_ = below(pin);
    }
    return std::nullopt;
}

std::optional<Pin> PromptIterator::nextUp() noexcept {
    while (current_) {
        const Pin pin = *current_;
        const PromptKind kind = kindOf(pin);
        if (kind == PromptKind::none) {
            current_ = isLimit(pin) ? std::nullopt : above(pin);
            continue;
        }
        if (kind == PromptKind::prompt) {
            current_ = isLimit(pin) ? std::nullopt : above(pin);
            return pin;
        }
        // A continuation row: find what heads its run.
        current_.reset();
        if (isLimit(pin)) {
            return pin;
        }
        Pin topmost = pin;
        for (std::optional<Pin> row = above(pin); row; row = above(*row)) {
            const PromptKind rowKind = kindOf(*row);
            if (rowKind == PromptKind::prompt) {
                current_ = isLimit(*row) ? std::nullopt : above(*row);
                return row;
            }
            if (rowKind == PromptKind::none) {
                current_ = row;
                return topmost;
            }
            if (isLimit(*row)) {
                return pin;
            }
            topmost = *row;
        }
        return pin;
    }
    return std::nullopt;
}

}  // namespace zaririrovi
