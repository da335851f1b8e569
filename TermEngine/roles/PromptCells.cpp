// Linear cell addressing and cell reads for the prompt's command line.
#include "TermEngine/roles/PromptCells.h"

namespace TermEngine::PromptCells {
namespace {

// These values are compared with what tesselt_cell_get writes, so they must match the core's own
// numbering.
constexpr std::uint32_t kSemanticInput = 1;
constexpr std::uint32_t kSemanticPrompt = 2;
constexpr std::uint32_t kSpacerTail = 2;
constexpr std::uint32_t kSpacerHead = 3;

// Fetches the packed cell value that the tesselt_cell_get queries below take; a failed read is
// kept apart from a cell whose value is 0.
std::optional<std::uint64_t> cellWord(const TesseltGridRef& ref) {
    std::uint64_t cell = 0;
    if (tesselt_grid_ref_cell(&ref, &cell) != TESSELT_SUCCESS) return std::nullopt;
    return cell;
}

}  // namespace

std::optional<TesseltGridRef> cellAt(TesseltTerminal terminal, std::int64_t index,
                                     std::int64_t columns) {
    // The column test comes first because the division needs a nonzero divisor, and the row limit
    // keeps the cast to 32 bits from wrapping to another row.
    if (columns <= 0 || index < 0 || index / columns > UINT32_MAX) return std::nullopt;
    TesseltPoint point{};
    point.tag = TESSELT_POINT_SCREEN;
    // With 80 columns, index 165 becomes x 5 and y 2.
    point.value.coordinate.x = static_cast<std::uint16_t>(index % columns);
    point.value.coordinate.y = static_cast<std::uint32_t>(index / columns);
    TesseltGridRef ref{};
    if (tesselt_terminal_grid_ref(terminal, point, &ref) != TESSELT_SUCCESS) return std::nullopt;
    return ref;
}

// The inverse of cellAt: with 80 columns, x 5 and y 2 give 165 again.
std::optional<std::int64_t> indexOf(TesseltTerminal terminal, const TesseltGridRef& ref,
                                    std::int64_t columns) {
    TesseltPointCoordinate point{};
    if (tesselt_terminal_grid_ref_point(terminal, &ref, TESSELT_POINT_SCREEN, &point) !=
        TESSELT_SUCCESS) {
        return std::nullopt;
    }
    // The row is widened before the multiplication so that a long scrollback cannot overflow 32
    // bits.
    return static_cast<std::int64_t>(point.y) * columns + point.x;
}

// The cursor is reported relative to the active area, while linear indexes count from the start of
// the screen coordinates. Resolving the active point to a grid reference and passing it through
// indexOf converts between the two.
std::optional<std::int64_t> cursorIndex(TesseltTerminal terminal, std::int64_t columns) {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    if (tesselt_terminal_get(terminal, TESSELT_DATA_CURSOR_X, &x) != TESSELT_SUCCESS ||
        tesselt_terminal_get(terminal, TESSELT_DATA_CURSOR_Y, &y) != TESSELT_SUCCESS) {
        return std::nullopt;
    }
    TesseltPoint point{};
    point.tag = TESSELT_POINT_ACTIVE;
    point.value.coordinate.x = x;
    point.value.coordinate.y = y;
    TesseltGridRef ref{};
    if (tesselt_terminal_grid_ref(terminal, point, &ref) != TESSELT_SUCCESS) return std::nullopt;
    return indexOf(terminal, ref, columns);
}

// An absent role means the cell could not be read; a value that is neither input nor prompt counts
// as output.
std::optional<CellRole> role(const TesseltGridRef& ref) {
    const std::optional<std::uint64_t> cell = cellWord(ref);
    std::uint32_t content = 0;
    if (!cell ||
        tesselt_cell_get(*cell, TESSELT_CELL_SEMANTIC_CONTENT, &content) != TESSELT_SUCCESS) {
        return std::nullopt;
    }
    if (content == kSemanticInput) return CellRole::input;
    if (content == kSemanticPrompt) return CellRole::prompt;
    return CellRole::output;
}

// A failed read gives false, the same answer as for an empty cell.
bool hasText(const TesseltGridRef& ref) {
    const std::optional<std::uint64_t> cell = cellWord(ref);
    bool text = false;
    return cell && tesselt_cell_get(*cell, TESSELT_CELL_HAS_TEXT, &text) == TESSELT_SUCCESS && text;
}

std::int64_t characterCells(TesseltTerminal terminal, std::int64_t from, std::int64_t to,
                            std::int64_t columns) {
    std::int64_t count = 0;
    // A range with `from` at or past `to` counts 0. A wide character between two narrow ones fills
    // four cells but counts 3, since its spacer is skipped.
    for (std::int64_t index = from; index < to; ++index) {
        const std::optional<TesseltGridRef> ref = cellAt(terminal, index, columns);
        if (!ref) continue;
        const std::optional<std::uint64_t> cell = cellWord(*ref);
        // Stays 0 when the width query fails, which matches neither spacer value, so the cell is
        // counted.
        std::uint32_t wide = 0;
        if (cell && tesselt_cell_get(*cell, TESSELT_CELL_WIDE, &wide) == TESSELT_SUCCESS &&
            (wide == kSpacerTail || wide == kSpacerHead)) {
            continue;
        }
        ++count;
    }
    return count;
}

}  // namespace TermEngine::PromptCells
