// Lock-held reads of the core terminal's data; a failed read gives the neutral value.
#include "engine/TerminalEngine.h"
#include "text/Utf8Replacing.h"

namespace TermEngine {
namespace {

// Reads one item of the core terminal by its key. The core writes straight into `value`, so Value
// has to be the type that belongs to the key; the compiler cannot check this. Callers choose their
// own neutral value for an absent result.
template <typename Value>
std::optional<Value> readData(TesseltTerminal terminal, TesseltTerminalData data) {
    Value value{};
    if (tesselt_terminal_get(terminal, data, &value) != 0) return std::nullopt;
    return value;
}

}  // namespace

// An unreadable screen number counts as 0, hence as not being the alternate screen.
bool TerminalEngine::alternateScreenActive() const {
    return readData<std::uint32_t>(terminal_, TESSELT_DATA_ACTIVE_SCREEN).value_or(0) == 1;
}

bool TerminalEngine::mouseReportingActive() const {
    return readData<std::uint8_t>(terminal_, TESSELT_DATA_MOUSE_REPORTING).value_or(0) != 0;
}

std::optional<bool> TerminalEngine::modeValue(std::uint16_t mode) const {
    TesseltModeValue value{mode, false};
    // The mode number travels in the same struct that brings the flag back; a failed read stays
    // distinct from a mode that is off.
    if (tesselt_terminal_get(terminal_, TESSELT_DATA_MODE, &value) != 0) return std::nullopt;
    return value.value;
}

std::string TerminalEngine::readText(TesseltTerminalData data) const {
    const auto text = readData<TesseltString>(terminal_, data);
    // A failed read, a null pointer and a zero length all give the empty string, so callers cannot
    // tell them apart.
    if (!text || text->ptr == nullptr || text->len == 0) return {};
    return decodeUtf8Replacing(text->ptr, text->len);
}

std::int64_t TerminalEngine::totalRows() const {
    return static_cast<std::int64_t>(readData<std::uint64_t>(terminal_, TESSELT_DATA_TOTAL_ROWS).value_or(0));
}

std::uint16_t TerminalEngine::viewportRowCount() const {
    return readData<std::uint16_t>(terminal_, TESSELT_DATA_ROWS).value_or(0);
}

std::uint16_t TerminalEngine::columnCount() const {
    return readData<std::uint16_t>(terminal_, TESSELT_DATA_COLS).value_or(0);
}

std::int64_t TerminalEngine::cursorPromptRow() const {
    const std::int64_t cursorRow = readData<std::uint16_t>(terminal_, TESSELT_DATA_CURSOR_Y).value_or(0);
    const std::int64_t cursorColumn = readData<std::uint16_t>(terminal_, TESSELT_DATA_CURSOR_X).value_or(0);
    // The active area begins at total minus viewport rows: 50 rows in total, 20 in the viewport
    // and cursor row 3 give row 33, or 32 when the cursor is in column 0.
    std::int64_t row = totalRows() - viewportRowCount() + cursorRow;
    if (cursorColumn == 0) --row;
    return std::max<std::int64_t>(0, row);
}

std::optional<bool> TerminalEngine::wrapContinuation(std::int64_t row) const {
    // Checked before the cast to 32 bits, which would otherwise turn -1 into the largest row
    // number.
    if (row < 0 || row > UINT32_MAX) return std::nullopt;
    TesseltPoint point{};
    point.tag = TESSELT_POINT_SCREEN;
    point.value.coordinate.y = static_cast<std::uint32_t>(row);
    TesseltGridRef ref{};
    std::uint64_t word = 0;
    bool value = false;
    if (tesselt_terminal_grid_ref(terminal_, point, &ref) != 0 || tesselt_grid_ref_row(&ref, &word) != 0) {
        return std::nullopt;
    }
    (void)tesselt_row_get(word, TESSELT_ROW_WRAP_CONTINUATION, &value);
    return value;
}

std::int64_t TerminalEngine::rowsBelowViewport() const {
    const auto bar = readData<TesseltScrollbar>(terminal_, TESSELT_DATA_SCROLLBAR);
    if (!bar) return 0;
    // The fields are made signed before subtracting, so an offset plus length beyond the total
    // gives a negative number that the clamp turns into 0, not a huge unsigned one.
    const auto total = static_cast<std::int64_t>(bar->total);
    const auto below = total - static_cast<std::int64_t>(bar->offset) - static_cast<std::int64_t>(bar->length);
    return std::max<std::int64_t>(0, below);
}

}  // namespace TermEngine
