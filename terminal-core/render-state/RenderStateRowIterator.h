#pragma once

#include <cstdint>
#include <span>

#include "render-state/RenderRow.h"
#include "render-state/RenderState.h"
#include "render-state/RenderStateRowCells.h"
#include "render-state/RenderWalk.h"

namespace zaririrovi {

// Walks the rows of a render state without copying them. Valid until the state's next update;
// the host resets it every frame.
class RenderStateRowIterator final {
public:
    void reset(const RenderState& state) noexcept {
        rows_ = state.table().data();
        palette_ = &state.colors().palette;
        offset_ = -int32_t{state.marginAbove()};
        walk_.reset(static_cast<uint32_t>(state.table().size()));
    }
    bool next() noexcept { return walk_.next(); }

    // The current row, or null before the first next and on an empty walk.
    const RenderRow* current() const noexcept {
        return walk_.onElement() ? &rows_[walk_.at()] : nullptr;
    }
    // The current row's position from the viewport's first row (negative for margin rows).
    int32_t position() const noexcept { return static_cast<int32_t>(walk_.at()) + offset_; }
    // Points cells at the current row; false when there is none.
    bool resetCells(RenderStateRowCells& cells) const noexcept {
        const RenderRow* row = current();
        if (row == nullptr) {
            return false;
        }
        cells.reset(*row, *palette_);
        return true;
    }

private:
    const RenderRow* rows_ = nullptr;
    const Palette* palette_ = nullptr;
    int32_t offset_ = 0;
    RenderWalk walk_;
};

}  // namespace zaririrovi
