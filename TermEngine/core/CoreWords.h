#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "zaririrovi.h"

namespace TermEngine {

// Code points one cell holds that a reader takes in (its base character and grapheme extension).
inline constexpr std::size_t kCellCodepoints = 16;

// The core's point at the start of a screen row.
inline TesseltPoint screenPoint(std::int64_t row) {
    TesseltPoint point{};
    point.tag = TESSELT_POINT_SCREEN;
    point.value.coordinate.y = static_cast<std::uint32_t>(row);
    return point;
}

// The point of the same screen row, counted from the active area's top when the row lies in it
// (the newest `activeRows` of `totalRows`): the core finds such a point without walking the
// scrollback from its oldest page.
inline TesseltPoint nearScreenPoint(std::int64_t row, std::int64_t totalRows,
                                    std::int64_t activeRows) {
    const std::int64_t activeTop = totalRows - activeRows;
    if (row < activeTop || activeTop < 0) return screenPoint(row);
    TesseltPoint point{};
    point.tag = TESSELT_POINT_ACTIVE;
    point.value.coordinate.y = static_cast<std::uint32_t>(row - activeTop);
    return point;
}

// Reads of the core's packed row and cell words; absent when the core cannot answer, so that
// every caller names the value it uses instead.
template <typename Value>
std::optional<Value> rowWordField(std::uint64_t row, TesseltRowField field) {
    Value value{};
    if (tesselt_row_get(row, field, &value) != 0) return std::nullopt;
    return value;
}

template <typename Value>
std::optional<Value> cellWordField(std::uint64_t cell, TesseltCellField field) {
    Value value{};
    if (tesselt_cell_get(cell, field, &value) != 0) return std::nullopt;
    return value;
}

}  // namespace TermEngine
