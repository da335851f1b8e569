#pragma once

#include <cstdint>
#include <optional>

#include "zaririrovi.h"

namespace TermEngine {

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
