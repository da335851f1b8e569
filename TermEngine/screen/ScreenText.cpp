// Screen text queries: the alternate screen as text, the active area's escape sequences and a
// scroll to the first row whose text matches. Excluded outputs are never read out.
#include "TermEngine/screen/ScreenText.h"

#include <algorithm>

#include "TermText/text/Utf8Encoding.h"

namespace TermEngine {
namespace {

// The part of the alternate screen read as text at most.
constexpr std::uint16_t kAlternateTextColumns = 512;
// Rows are counted from the top of the active area, so a taller screen loses its bottom rows.
constexpr std::uint16_t kAlternateTextRows = 220;
// Bytes of UTF-8 as read from the grid, newlines between rows included.
constexpr std::size_t kAlternateTextBytes = 65'536;
// Box drawing and block elements: frames and bars of full-screen programs, read as spaces.
constexpr std::uint32_t kFrameCharactersFirst = 0x2500;
// Inclusive: the last code point of the range is replaced too.
constexpr std::uint32_t kFrameCharactersLast = 0x259F;
// What the escape-sequence export carries besides the cells: palette, cursor, pen style, link.
constexpr std::uint32_t kViewportVTExtras = 450;

// Replaces one character by one space, so the number of characters in a row stays the same while
// its bytes shrink: a frame character takes three bytes in UTF-8 and its space takes one. The
// input's size is therefore enough to reserve.
std::string withoutFrameCharacters(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    for (const char32_t c : utf8Scalars(utf8)) {
        const bool frame = c >= kFrameCharactersFirst && c <= kFrameCharactersLast;
        appendUtf8(text, frame ? ' ' : static_cast<std::uint32_t>(c));
    }
    return text;
}

}  // namespace

// Reads the grid row by row under one lock, so all rows come from the same state of the screen. An
// empty row still contributes its newline, which keeps line numbers in the text equal to row
// numbers.
std::optional<ScreenText::AlternateScreenText> ScreenText::alternateScreenText() const {
    return core_.locked([&]() -> std::optional<AlternateScreenText> {
        const auto screen = core_.readCoreData<std::int32_t>(TESSELT_DATA_ACTIVE_SCREEN);
        // A failed read ends here as well, so an unknown screen is treated like the primary one.
        if (!screen || *screen != 1) return std::nullopt;
        const std::uint16_t allColumns = core_.columnCount();
        const std::uint16_t allRows = core_.viewportRowCount();
        const std::uint16_t columns = std::min(allColumns, kAlternateTextColumns);
        const std::uint16_t rows = std::min(allRows, kAlternateTextRows);
        AlternateScreenText result;
        std::size_t budget = kAlternateTextBytes;
        for (std::uint32_t row = 0; row < rows; ++row) {
            const std::string line = core_.rowText(TESSELT_POINT_ACTIVE, row, columns);
            // The cost is that of the raw row, before frame characters shrink, plus one byte for
            // the newline in front of every row but the first. A row of 10 frame characters below
            // another row costs 31 bytes and adds 11 to the text.
            const std::size_t cost = line.size() + (row > 0 ? 1 : 0);
            // A row that does not fit is left out whole, so the text never ends inside a
            // character. The rows gathered so far are still returned.
            if (cost > budget) {
                result.truncated = true;
                return result;
            }
            if (row > 0) result.text.push_back('\n');
            result.text += withoutFrameCharacters(line);
            budget -= cost;
        }
        // Reached only when every row in range fitted the budget; what remains to report is a grid
        // larger than the limits. A grid of 600 columns is truncated even if the columns past 512
        // are blank.
        result.truncated = allRows > kAlternateTextRows || allColumns > kAlternateTextColumns;
        return result;
    });
}

// Steps first and tests afterwards, so the current top row is never a match and a repeated call
// moves on to the next one. With the top row at 40, going backwards with a limit of 3 tests rows
// 39, 38 and 37. The matching callback runs while the core lock is held.
bool ScreenText::scrollToMatchingRow(bool backwards, std::int64_t columns, std::int64_t limit,
                                     const std::function<bool(std::string_view)>& matching) {
    return core_.locked([&] {
        if (folds_.foldViewActive()) return false;
        const std::optional<OutputExclusions::RowRanges> excluded =
            exclusions_.excludedOutputRanges();
        if (!excluded) return false;
        const auto bar = core_.readCoreData<TesseltScrollbar>(TESSELT_DATA_SCROLLBAR);
        if (!bar || limit <= 0) return false;
        const auto total = static_cast<std::int64_t>(bar->total);
        // At least one column and at most the grid's width: on 80 columns, 0 becomes 1 and 500
        // becomes 80.
        const auto width = static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(columns, 1, std::max<std::uint16_t>(1, core_.columnCount())));
        const std::int64_t step = backwards ? -1 : 1;
        std::int64_t row = static_cast<std::int64_t>(bar->offset);
        for (std::int64_t taken = 0; taken < limit; ++taken) {
            row += step;
            // Leaving the screen's rows ends the search without wrapping around. The upper bound
            // also keeps the cast to 32 bits below exact.
            if (row < 0 || row >= total || row > UINT32_MAX) return false;
            // An excluded row is passed over before its text is read, so the callback never sees
            // it. It still uses up one step of the limit.
            if (OutputExclusions::rowsMeet(*excluded, row, row)) continue;
            if (!matching(
                    core_.rowText(TESSELT_POINT_SCREEN, static_cast<std::uint32_t>(row), width)))
                continue;
            TesseltViewportScroll request{};
            request.tag = TESSELT_SCROLL_ROW;
            request.value.row = static_cast<std::uint64_t>(row);
            return tesselt_terminal_scroll_viewport(core_.terminal(), request) == 0;
        }
        return false;
    });
}

std::optional<std::vector<std::uint8_t>> ScreenText::viewportVTData() {
    return core_.locked([&]() -> std::optional<std::vector<std::uint8_t>> {
        const std::uint16_t columns = core_.columnCount();
        const std::uint16_t rows = core_.viewportRowCount();
        if (columns == 0 || rows == 0) return std::nullopt;
        // The active area is the last rows of the screen: with 100 rows in total and 24 in the
        // area, it covers rows 76 to 99. Exclusions are kept in screen rows, hence the conversion
        // before the query.
        const std::int64_t top = std::max<std::int64_t>(0, core_.totalRows() - rows);
        if (exclusions_.rowsTouchExcludedOutput(top, top + rows - 1)) return std::nullopt;
        // The reference describes the grid as it is now; the lock held around the whole export
        // keeps both corners usable until the formatter has run.
        auto activeRef = [&](std::uint16_t column,
                             std::uint16_t row) -> std::optional<TesseltGridRef> {
            TesseltPoint point{};
            point.tag = TESSELT_POINT_ACTIVE;
            point.value.coordinate.x = column;
            point.value.coordinate.y = row;
            TesseltGridRef ref{};
            if (tesselt_terminal_grid_ref(core_.terminal(), point, &ref) != 0) return std::nullopt;
            return ref;
        };
        const auto first = activeRef(0, 0);
        const auto last = activeRef(columns - 1, rows - 1);
        if (!first || !last) return std::nullopt;

        TesseltFormatter formatter = nullptr;
        if (tesselt_formatter_new(nullptr, &formatter, core_.terminal()) != 0 ||
            formatter == nullptr)
            return std::nullopt;
        // From here to the free call there is no early return: each failure leaves the result
        // empty and falls through, so the formatter is released on those paths too.
        std::optional<std::vector<std::uint8_t>> result;
        const TesseltFormatKind vt = TESSELT_FORMAT_VT;
        const bool trim = false;
        const TesseltSelection selection{*first, *last, false};
        const std::uint32_t extras = kViewportVTExtras;
        std::size_t length = 0;
        // The options have to be in place before the size is asked for, since they decide what is
        // written. Formatting into no buffer is expected to report lack of space and hand back the
        // needed length; any other answer, or a length of zero, yields no data.
        if (tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_FORMAT, &vt) == 0 &&
            tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_TRIM, &trim) == 0 &&
            tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_SELECTION, &selection) == 0 &&
            tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_EXTRA, &extras) == 0 &&
            tesselt_formatter_format_buf(formatter, nullptr, 0, &length) == TESSELT_OUT_OF_SPACE &&
            length > 0) {
            std::vector<std::uint8_t> bytes(length);
            std::size_t written = 0;
            if (tesselt_formatter_format_buf(formatter, bytes.data(), bytes.size(), &written) ==
                0) {
                // Keeps only the bytes the second pass reports as written.
                bytes.resize(written);
                result = std::move(bytes);
            }
        }
        tesselt_formatter_free(formatter);
        return result;
    });
}

}  // namespace TermEngine
