/*
 * Fills the current shelf from the left and opens one below it when a width no longer fits.
 */
#include "TermRender/packer/ShelfPacker.h"

#include <algorithm>

namespace TermRender {

std::optional<ShelfPacker::Place> ShelfPacker::allocate(int width, int height) {
    if (x_ + width > size_) {
        x_ = 0;
        y_ += rowHeight_;
        rowHeight_ = 0;
    }
    if (y_ + height > size_) {
        return std::nullopt;
    }
    const Place place{x_, y_};
    // The gap is left out of the fit test, so a 10 wide place fits a texture of size 10.
    x_ += width + 1;
    rowHeight_ = std::max(rowHeight_, height + 1);
    return place;
}

}  // namespace TermRender
