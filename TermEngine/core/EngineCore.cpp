// The core objects' creation, and lock-held reads of the core terminal's data (a failed read
// gives the neutral value).
#include "TermEngine/core/EngineCore.h"

#include <algorithm>

#include "TermEngine/core/CoreWords.h"
#include "TermText/text/Utf8Encoding.h"
#include "TermText/text/Utf8Replacing.h"

namespace TermEngine {
namespace {

// The colours a pane is drawn with until a theme sets others: white on black.
constexpr RGB kWhite{255, 255, 255};
constexpr RGB kBlack{0, 0, 0};
constexpr std::uint16_t kReverseVideoMode = 5;

}  // namespace

// Every handle starts empty, and put() lends its slot to the core constructor that fills it. The
// terminal has to exist before the colour settings at the end can be applied to it. A failed
// setting throws like a failed constructor, so no half-configured core is ever handed out.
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
    // The terminal holds the colours it is drawn with from the start, so that a program asking
    // for them (OSC 10, 11, 12) is answered before any theme is applied.
    const TesseltColorRgb foreground{kWhite.r, kWhite.g, kWhite.b};
    const TesseltColorRgb background{kBlack.r, kBlack.g, kBlack.b};
    check(tesselt_terminal_set(terminal(), TESSELT_OPT_DEFAULT_FOREGROUND, &foreground));
    check(tesselt_terminal_set(terminal(), TESSELT_OPT_DEFAULT_BACKGROUND, &background));
}

bool EngineCore::alternateScreenActive() const {
    // The core reports the active screen as a number, 1 being the alternate one. An unreadable
    // value counts as 0, so callers such as the session capture then carry on as on the main
    // screen.
    return readCoreData<std::uint32_t>(TESSELT_DATA_ACTIVE_SCREEN).value_or(0) == 1;
}

bool EngineCore::mouseReportingActive() const {
    return readCoreData<std::uint8_t>(TESSELT_DATA_MOUSE_REPORTING).value_or(0) != 0;
}

std::optional<bool> EngineCore::modeValue(std::uint16_t mode) const {
    // The struct carries the question and the answer: the mode number goes in, and the core fills
    // in the flag beside it.
    TesseltModeValue value{mode, false};
    // Absent keeps "could not be read" apart from "off"; effectiveDefaultColors, for one, chooses
    // to treat both alike.
    if (tesselt_terminal_get(terminal(), TESSELT_DATA_MODE, &value) != 0) return std::nullopt;
    return value.value;
}

std::string EngineCore::readText(TesseltTerminalData data) const {
    // The core answers with a pointer and a length. Both are checked before decoding, and the
    // result is a string of its own that does not depend on the core's memory.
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

// Turns the cursor's position, counted from the top of the active area, into a row counted from
// the oldest one. With 100 rows in total, 24 in the viewport and the cursor on row 5, the result
// is 100 - 24 + 5 = 81.
std::int64_t EngineCore::cursorPromptRow() const {
    const std::int64_t cursorRow = readCoreData<std::uint16_t>(TESSELT_DATA_CURSOR_Y).value_or(0);
    const std::int64_t cursorColumn =
        readCoreData<std::uint16_t>(TESSELT_DATA_CURSOR_X).value_or(0);
    std::int64_t row = totalRows() - viewportRowCount() + cursorRow;
    // A cursor in column 0 selects the row above it, 80 instead of 81 in that example. On the very
    // first row this gives -1, which the clamp below turns into 0.
    if (cursorColumn == 0) --row;
    return std::max<std::int64_t>(0, row);
}

std::optional<bool> EngineCore::wrapContinuation(std::int64_t row) const {
    // The core's row coordinate has 32 bits; a row outside that range would wrap in the cast below
    // and answer for a different row.
    if (row < 0 || row > UINT32_MAX) return std::nullopt;
    TesseltPoint point{};
    point.tag = TESSELT_POINT_SCREEN;
    point.value.coordinate.y = static_cast<std::uint32_t>(row);
    TesseltGridRef ref{};
    std::uint64_t word = 0;
    bool value = false;
    // The flag is reached in steps: point to grid reference, reference to row word, row word to
    // flag. A failure at any step makes the answer absent instead of false.
    if (tesselt_terminal_grid_ref(terminal(), point, &ref) != 0 ||
        tesselt_grid_ref_row(&ref, &word) != 0) {
        return std::nullopt;
    }
    if (tesselt_row_get(word, TESSELT_ROW_WRAP_CONTINUATION, &value) != 0) return std::nullopt;
    return value;
}

// The rows below are what remains after the scrolled offset and the visible length: a total of
// 100, an offset of 60 and a length of 24 leave 16. An unreadable scrollbar counts as being at the
// bottom.
std::int64_t EngineCore::rowsBelowViewport() const {
    const auto bar = readCoreData<TesseltScrollbar>(TESSELT_DATA_SCROLLBAR);
    if (!bar) return 0;
    const auto total = static_cast<std::int64_t>(bar->total);
    const auto below =
        total - static_cast<std::int64_t>(bar->offset) - static_cast<std::int64_t>(bar->length);
    return std::max<std::int64_t>(0, below);
}

// Here `columns` is the end of the range, not a count from firstColumn: firstColumn 2 and columns
// 5 read cells 2, 3 and 4. If firstColumn is not below columns, the text is empty.
std::string EngineCore::rowText(TesseltPointTag space, std::uint32_t row, std::uint32_t columns,
                                bool trimTrailing, std::uint32_t firstColumn) const {
    std::string text;
    std::uint32_t codepoints[kCellCodepoints];
    for (std::uint32_t column = firstColumn; column < columns; ++column) {
        TesseltPoint point{};
        point.tag = space;
        // The core's x has 16 bits; without the limit, column 65536 would wrap to 0 and read the
        // start of the row again.
        point.value.coordinate.x =
            static_cast<std::uint16_t>(std::min<std::uint32_t>(column, 65535));
        point.value.coordinate.y = row;
        TesseltGridRef ref{};
        // A cell that cannot be resolved adds nothing, not even a space, so the text's length is
        // no reliable column count.
        if (tesselt_terminal_grid_ref(terminal(), point, &ref) != 0) continue;
        std::size_t count = 0;
        // A cell with code points is finished here; an empty cell or a failed read goes on to the
        // spacer check.
        if (tesselt_grid_ref_graphemes(&ref, codepoints, kCellCodepoints, &count) == 0 &&
            count > 0) {
            for (std::size_t i = 0; i < count; ++i) {
                if (isUnicodeScalar(codepoints[i])) appendUtf8(text, codepoints[i]);
            }
            continue;
        }
        std::uint64_t cell = 0;
        std::uint32_t wide = 0;
        // The wide character in the cell before has already given its text, so its tail must not
        // add a space. If either read fails, the cell counts as an ordinary empty one and becomes
        // a space.
        const bool spacerTail = tesselt_grid_ref_cell(&ref, &cell) == 0 &&
                                tesselt_cell_get(cell, TESSELT_CELL_WIDE, &wide) == 0 && wide == 2;
        if (!spacerTail) text.push_back(' ');
    }
    while (trimTrailing && !text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// An unreadable row counts as having no text, so the session capture trims it like a blank one at
// either end.
bool EngineCore::rowHasText(std::int64_t row, std::uint16_t columns) const {
    TesseltPoint point{};
    point.tag = TESSELT_POINT_SCREEN;
    point.value.coordinate.y = static_cast<std::uint32_t>(row);
    TesseltGridRef ref{};
    if (tesselt_terminal_grid_ref(terminal(), point, &ref) != 0) return false;
    for (std::uint16_t column = 0; column < columns; ++column) {
        // The row is resolved once and only the column of a copy is changed, which spares a lookup
        // from the screen point for each cell.
        TesseltGridRef cellRef = ref;
        cellRef.x = column;
        std::uint64_t cell = 0;
        bool hasText = false;
        if (tesselt_grid_ref_cell(&cellRef, &cell) == 0 &&
            tesselt_cell_get(cell, TESSELT_CELL_HAS_TEXT, &hasText) == 0 && hasText) {
            return true;
        }
    }
    return false;
}

bool EngineCore::scrollViewport(TesseltViewportScroll request) const {
    return tesselt_terminal_scroll_viewport(terminal(), request) == 0;
}

bool EngineCore::setSelection(const TesseltSelection* selection) const {
    return tesselt_terminal_set(terminal(), TESSELT_OPT_SELECTION, selection) == TESSELT_SUCCESS;
}

std::optional<TesseltSelection> EngineCore::currentSelection() const {
    return readCoreData<TesseltSelection>(TESSELT_DATA_SELECTION);
}

std::optional<std::pair<TesseltPointCoordinate, TesseltPointCoordinate>>
EngineCore::selectionScreenPoints(const TesseltSelection& selection) const {
    TesseltPointCoordinate a{};
    TesseltPointCoordinate b{};
    if (tesselt_terminal_grid_ref_point(terminal(), &selection.start, TESSELT_POINT_SCREEN, &a) !=
            0 ||
        tesselt_terminal_grid_ref_point(terminal(), &selection.end, TESSELT_POINT_SCREEN, &b) !=
            0) {
        return std::nullopt;
    }
    // Comparing (y, x) pairs puts the row before the column: a start at row 7, column 2 and an end
    // at row 5, column 9 change places. Callers can rely on the first point not coming after the
    // second.
    if (std::pair(b.y, b.x) < std::pair(a.y, a.x)) std::swap(a, b);
    return std::pair(a, b);
}

std::pair<RGB, RGB> EngineCore::effectiveDefaultColors() const {
    TesseltColorRgb foreground{};
    TesseltColorRgb background{};
    // Each colour falls back on its own, so one failed read does not discard the other colour.
    RGB fg = tesselt_terminal_get(terminal(), TESSELT_DATA_FOREGROUND, &foreground) == 0
                 ? RGB{foreground.r, foreground.g, foreground.b}
                 : kWhite;
    RGB bg = tesselt_terminal_get(terminal(), TESSELT_DATA_BACKGROUND, &background) == 0
                 ? RGB{background.r, background.g, background.b}
                 : kBlack;
    // The swap comes after the fallbacks, so it covers them too: white on black becomes black on
    // white. An unreadable mode counts as off.
    if (modeValue(kReverseVideoMode).value_or(false)) std::swap(fg, bg);
    return {fg, bg};
}

}  // namespace TermEngine
