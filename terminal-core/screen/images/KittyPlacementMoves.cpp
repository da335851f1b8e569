/*
 * Gathers pin destinations as active-area cells in an array that doubles as it grows, then
 * resolves them against the page list in one pass, so apply must run once the scroll is done.
 */
#include "screen/images/KittyPlacementMoves.h"

#include <algorithm>
#include <utility>

#include "page-list/PageList.h"

namespace zaririrovi {

PlacementMoves& PlacementMoves::operator=(PlacementMoves&& other) noexcept {
    if (this != &other) {
        release();
        // The allocator is copied, not taken: other ends up empty but can still be pushed to.
        allocator_ = other.allocator_;
        items_ = std::exchange(other.items_, nullptr);
        count_ = std::exchange(other.count_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

bool PlacementMoves::push(const Move& move) noexcept {
    if (allocator_ == nullptr) {
        return false;
    }
    if (count_ == capacity_) {
        const uint32_t capacity = capacity_ == 0 ? 8 : capacity_ * 2;
        // Doubling 2^31 entries wraps to 0 in 32 bits; the push then fails with the existing
        // entries untouched.
        if (capacity <= capacity_) {
            return false;
        }
        Move* grown = allocator_->allocateArray<Move>(capacity);
        if (grown == nullptr) {
            return false;
        }
        std::copy(items_, items_ + count_, grown);
        allocator_->deallocateArray(items_, capacity_);
        items_ = grown;
        capacity_ = capacity;
    }
    items_[count_++] = move;
    return true;
}

void PlacementMoves::apply(PageList& list) noexcept {
    for (uint32_t i = 0; i < count_; ++i) {
        const Move& move = items_[i];
        // A cell that does not resolve leaves its pin unchanged.
        if (std::optional<Pin> at = list.pin(Point{PointTag::active, move.column, move.row})) {
            *move.pin = *at;
        }
    }
    release();
}

void PlacementMoves::release() noexcept {
    if (allocator_ != nullptr) {
        allocator_->deallocateArray(items_, capacity_);
    }
    // Cleared so that a later release, such as the destructor's, cannot free the array twice.
    items_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

}  // namespace zaririrovi
