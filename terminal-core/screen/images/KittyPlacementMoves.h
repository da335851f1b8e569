#pragma once

#include <cstdint>

#include "base/Allocator.h"
#include "page-list/Pin.h"

namespace zaririrovi {

class PageList;

// Where the pins of placements go after a region scroll: each entry names a tracked pin record
// and the cell of the active area it must stand on once the scroll is done. The list is
// allocated from the screen's general allocator and freed by apply or the destructor.
class PlacementMoves final {
public:
    struct Move {
        Pin* pin;
        uint32_t row;  // in the active area
        uint16_t column;
    };

    PlacementMoves() noexcept = default;
    explicit PlacementMoves(Allocator& allocator) noexcept : allocator_(&allocator) {}
    PlacementMoves(PlacementMoves&& other) noexcept { *this = static_cast<PlacementMoves&&>(other); }
    PlacementMoves& operator=(PlacementMoves&& other) noexcept;
    ~PlacementMoves() { release(); }

    // False when the list cannot grow (the entry is then not recorded).
    bool push(const Move& move) noexcept;

    // Moves each pin to its cell when that cell resolves in list's active area, then frees the
    // list.
    void apply(PageList& list) noexcept;
    void release() noexcept;

    uint32_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    const Move& operator[](uint32_t i) const noexcept { return items_[i]; }

private:
    Allocator* allocator_ = nullptr;
    Move* items_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};

}  // namespace zaririrovi
