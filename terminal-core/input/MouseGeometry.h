// The surface a mouse encoder maps positions on: its size in pixels, the cell size and the
// padding around the grid, and the conversions between surface positions and cells.
#pragma once

#include <cstdint>

namespace zaririrovi {

struct MouseCell {
    uint32_t column = 0;
    uint32_t row = 0;
    bool operator==(const MouseCell&) const = default;
};

// The three spaces a pointer position can be given in.
enum class MousePointSpace : uint32_t {
    surface = 0,          // surface pixels, padding included
    surfaceUnpadded = 1,  // pixels from the grid's top-left corner
    cell = 2,             // column and row
};

struct MousePoint {
    double x = 0;
    double y = 0;
};

struct MouseGeometry {
    uint32_t screenWidth = 1;
    uint32_t screenHeight = 1;
    uint32_t cellWidth = 1;   // never 0
    uint32_t cellHeight = 1;  // never 0
    uint32_t paddingTop = 0;
    uint32_t paddingBottom = 0;
    uint32_t paddingRight = 0;
    uint32_t paddingLeft = 0;
    bool operator==(const MouseGeometry&) const = default;

    uint32_t gridColumns() const;
    uint32_t gridRows() const;

    // Whether a surface position lies on the surface (its edges included). NaN lies nowhere.
    bool contains(double x, double y) const;

    // The cell under a surface position, limited to the grid (cell 0 for a position before it).
    MouseCell cellAt(double x, double y) const;

    // Converts a position between spaces; a cell position comes out as whole column and row.
    MousePoint convert(MousePoint point, MousePointSpace from, MousePointSpace to) const;
};

}  // namespace zaririrovi
