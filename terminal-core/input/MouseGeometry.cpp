#include "input/MouseGeometry.h"

#include <algorithm>
#include <cmath>

namespace zaririrovi {

namespace {

uint32_t cellsAcross(uint32_t extent, uint32_t paddingBefore, uint32_t paddingAfter,
                     uint32_t cell) {
    const int64_t usable = int64_t{extent} - paddingBefore - paddingAfter;
    return usable <= 0 ? 0 : static_cast<uint32_t>(usable / cell);
}

// floor(max(position - padding, 0) / cell), limited to the last of count cells.
uint32_t cellIndex(double position, uint32_t padding, uint32_t cell, uint32_t count) {
    const uint32_t last = count == 0 ? 0 : count - 1;
    const double offset = position - padding;
    if (!(offset > 0)) return 0;  // also NaN
    const double index = std::floor(offset / cell);
    return index >= last ? last : static_cast<uint32_t>(index);
}

}  // namespace

uint32_t MouseGeometry::gridColumns() const {
    return cellsAcross(screenWidth, paddingLeft, paddingRight, cellWidth);
}

uint32_t MouseGeometry::gridRows() const {
    return cellsAcross(screenHeight, paddingTop, paddingBottom, cellHeight);
}

bool MouseGeometry::contains(double x, double y) const {
    return x >= 0 && y >= 0 && x <= screenWidth && y <= screenHeight;
}

MouseCell MouseGeometry::cellAt(double x, double y) const {
    return {cellIndex(x, paddingLeft, cellWidth, gridColumns()),
            cellIndex(y, paddingTop, cellHeight, gridRows())};
}

MousePoint MouseGeometry::convert(MousePoint point, MousePointSpace from,
                                  MousePointSpace to) const {
    MousePoint surface = point;
    if (from == MousePointSpace::cell) {
        surface = {point.x * cellWidth + paddingLeft, point.y * cellHeight + paddingTop};
    } else if (from == MousePointSpace::surfaceUnpadded) {
        surface = {point.x + paddingLeft, point.y + paddingTop};
    }
    switch (to) {
        case MousePointSpace::surface:
            return surface;
        case MousePointSpace::surfaceUnpadded:
            return {surface.x - paddingLeft, surface.y - paddingTop};
        case MousePointSpace::cell: {
            const MouseCell cell = cellAt(surface.x, surface.y);
            return {static_cast<double>(cell.column), static_cast<double>(cell.row)};
        }
    }
    return surface;
}

}  // namespace zaririrovi
