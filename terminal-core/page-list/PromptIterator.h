#pragma once

#include <optional>

#include "page-list/PageIterator.h"
#include "page-list/Pin.h"

namespace zaririrovi {

// Finds the prompts the shell-integration marks left in the rows' prompt kinds, downward or
// upward from a position, up to an optional limit row (the row whose node, row and column equal
// the limit pin's). Each call gives the first row of the next prompt; a prompt spanning several
// rows (a prompt row followed by continuation rows) is given once.
class PromptIterator {
public:
    PromptIterator(const Pin& start, WalkDirection direction,
                   std::optional<Pin> limit = std::nullopt) noexcept
        : direction_(direction), limit_(limit) {
        if (start.node != nullptr) {
            current_ = start;
        }
    }

    std::optional<Pin> next() noexcept;

private:
    std::optional<Pin> nextDown() noexcept;
    std::optional<Pin> nextUp() noexcept;
    bool isLimit(const Pin& pin) const noexcept { return limit_ && limit_->samePosition(pin); }

    std::optional<Pin> current_;
    WalkDirection direction_;
    std::optional<Pin> limit_;
};

}  // namespace zaririrovi
