// The core objects' creation, and lock-held reads of the core terminal's data (a failed read
// gives the neutral value).
#include "TermEngine/core/EngineCore.h"

#include <algorithm>

#include "TermText/text/Utf8Replacing.h"

namespace TermEngine {
EngineCore::EngineCore(std::uint16_t columns, std::uint16_t rows) {
    // Each constructor's result; on a failure the handles made so far free themselves.
    auto check = [](TesseltResult code) {
        if (code != 0) throw EngineError(code);
    };
    check(tesselt_terminal_new(nullptr, terminal_.put(), columns, rows));
    check(tesselt_render_state_new(nullptr, renderState_.put()));
    check(tesselt_render_state_row_iterator_new(nullptr, rowIterator_.put()));
    check(tesselt_render_state_row_cells_new(nullptr, rowCells_.put()));
    check(tesselt_key_encoder_new(nullptr, keyEncoder_.put()));
    check(tesselt_key_event_new(nullptr, keyEvent_.put()));
}

bool EngineCore::alternateScreenActive() const {
    return readCoreData<std::uint32_t>(TESSELT_DATA_ACTIVE_SCREEN).value_or(0) == 1;
}

bool EngineCore::mouseReportingActive() const {
    return readCoreData<std::uint8_t>(TESSELT_DATA_MOUSE_REPORTING).value_or(0) != 0;
}

std::optional<bool> EngineCore::modeValue(std::uint16_t mode) const {
    TesseltModeValue value{mode, false};
    if (tesselt_terminal_get(terminal(), TESSELT_DATA_MODE, &value) != 0) return std::nullopt;
    return value.value;
}

std::string EngineCore::readText(TesseltTerminalData data) const {
    const auto text = readCoreData<TesseltString>(data);
    if (!text || text->ptr == nullptr || text->len == 0) return {};
    return decodeUtf8Replacing(text->ptr, text->len);
}

std::int64_t EngineCore::totalRows() const {
    return static_cast<std::int64_t>(
        readCoreData<std::uint64_t>(TESSELT_DATA_TOTAL_ROWS).value_or(0));
}

std::uint16_t EngineCore::viewportRowCount() const {
    return readCoreData<std::uint16_t>(TESSELT_DATA_ROWS).value_or(0);
}

std::uint16_t EngineCore::columnCount() const {
    return readCoreData<std::uint16_t>(TESSELT_DATA_COLS).value_or(0);
}

std::int64_t EngineCore::cursorPromptRow() const {
    const std::int64_t cursorRow = readCoreData<std::uint16_t>(TESSELT_DATA_CURSOR_Y).value_or(0);
    const std::int64_t cursorColumn =
        readCoreData<std::uint16_t>(TESSELT_DATA_CURSOR_X).value_or(0);
    std::int64_t row = totalRows() - viewportRowCount() + cursorRow;
    if (cursorColumn == 0) --row;
    return std::max<std::int64_t>(0, row);
}

std::optional<bool> EngineCore::wrapContinuation(std::int64_t row) const {
    if (row < 0 || row > UINT32_MAX) return std::nullopt;
    TesseltPoint point{};
    point.tag = TESSELT_POINT_SCREEN;
    point.value.coordinate.y = static_cast<std::uint32_t>(row);
    TesseltGridRef ref{};
    std::uint64_t word = 0;
    bool value = false;
    if (tesselt_terminal_grid_ref(terminal(), point, &ref) != 0 ||
        tesselt_grid_ref_row(&ref, &word) != 0) {
        return std::nullopt;
    }
    if (tesselt_row_get(word, TESSELT_ROW_WRAP_CONTINUATION, &value) != 0) return std::nullopt;
    return value;
}

std::int64_t EngineCore::rowsBelowViewport() const {
    const auto bar = readCoreData<TesseltScrollbar>(TESSELT_DATA_SCROLLBAR);
    if (!bar) return 0;
    const auto total = static_cast<std::int64_t>(bar->total);
    const auto below =
        total - static_cast<std::int64_t>(bar->offset) - static_cast<std::int64_t>(bar->length);
    return std::max<std::int64_t>(0, below);
}

}  // namespace TermEngine
