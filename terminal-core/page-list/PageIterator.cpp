/*
 * Cuts a walk over the linked pages into chunks of rows, one page per call. Each call reads
 * position_, works out where the following call resumes, stores that, and returns the current
 * chunk; an empty position_ means the walk is over. The link to the next page is read before the
 * chunk is handed out, so a caller may unlink or free the returned node and still call again.
 */
#include "page-list/PageIterator.h"

#include <algorithm>

#include "page-list/PageNode.h"

namespace zaririrovi {

namespace {

PageNode* nextWithRows(PageNode* node) {
    while (node != nullptr && node->rows() == 0) {
        node = node->next;
    }
    return node;
}

PageNode* previousWithRows(PageNode* node) {
    while (node != nullptr && node->rows() == 0) {
        node = node->prev;
    }
    return node;
}

std::optional<Pin> lastRowOf(PageNode* node) {
    if (node == nullptr) {
        return std::nullopt;
    }
    return Pin{node, static_cast<uint16_t>(node->rows() - 1), 0, false};
}

}  // namespace

std::optional<RowChunk> PageIterator::next() noexcept {
    if (!position_) {
        return std::nullopt;
    }
    return direction_ == WalkDirection::down ? nextDown() : nextUp();
}

std::optional<RowChunk> PageIterator::nextDown() noexcept {
    PageNode* node = position_->node;
    const uint16_t row = position_->y;
    // A position beyond the rows in use gives an empty chunk [row, row) instead of an end before
    // its start, and rows - row cannot go negative.
    const uint16_t rows = std::max(node->rows(), row);
    switch (limit_) {
        case Limit::none:
            position_.reset();
            if (node->next != nullptr) {
                position_ = Pin{node->next, 0, 0, false};
            }
            return RowChunk{node, row, rows};
        case Limit::count: {
            // With 10 rows in use, row 7 and count_ 5, this takes 3 rows and leaves 2 for the next
            // page that has rows.
            const auto take = static_cast<uint16_t>(std::min<uint64_t>(rows - row, count_));
            count_ -= take;
            position_.reset();
            if (count_ > 0) {
                if (PageNode* next = nextWithRows(node->next)) {
                    position_ = Pin{next, 0, 0, false};
                }
            }
            return RowChunk{node, row, static_cast<uint16_t>(row + take)};
        }
        case Limit::pin:
            position_.reset();
            if (node == limitPin_.node) {
                // The limit lies above the current row, so nothing is left; position_ is already
                // empty and later calls return nothing too.
                if (limitPin_.y < row) {
                    return std::nullopt;
                }
                return RowChunk{node, row, static_cast<uint16_t>(limitPin_.y + 1)};
            }
            if (node->next != nullptr) {
                position_ = Pin{node->next, 0, 0, false};
            }
            return RowChunk{node, row, rows};
    }
    return std::nullopt;
}

std::optional<RowChunk> PageIterator::nextUp() noexcept {
    PageNode* node = position_->node;
    const uint16_t row = position_->y;
    const auto end = static_cast<uint16_t>(row + 1);
    position_.reset();
    switch (limit_) {
        case Limit::none:
            position_ = lastRowOf(previousWithRows(node->prev));
            return RowChunk{node, 0, end};
        case Limit::count: {
            // Row 4 gives end 5: with count_ 3 the chunk is [2, 5) and the walk ends, while count_
            // 9 takes all 5 rows and carries 4 up the list.
            const auto take = static_cast<uint16_t>(std::min<uint64_t>(end, count_));
            count_ -= take;
            if (count_ > 0) {
                position_ = lastRowOf(previousWithRows(node->prev));
            }
            return RowChunk{node, static_cast<uint16_t>(end - take), end};
        }
        case Limit::pin:
            if (node == limitPin_.node) {
                if (row < limitPin_.y) {
                    return std::nullopt;
                }
                return RowChunk{node, limitPin_.y, end};
            }
            position_ = lastRowOf(previousWithRows(node->prev));
            return RowChunk{node, 0, end};
    }
    return std::nullopt;
}

}  // namespace zaririrovi
