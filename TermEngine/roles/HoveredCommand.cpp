// The typed command line under the pointer and the pointer's place in it.
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "TermEngine/links/Utf16Text.h"
#include "TermEngine/links/ViewRowText.h"
#include "TermEngine/roles/PromptCommandLine.h"

namespace TermEngine {
namespace {

// Grapheme clusters in [from, to) of the text.
std::int64_t clusters(const icu::UnicodeString& text, std::int32_t from, std::int32_t to) {
    // Counts the boundaries after `from` up to and including `to`. A position inside a cluster
    // therefore yields the number of whole clusters before it, and an empty range yields 0.
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator, UTF-16 units stand in for clusters, so the result is still usable
    // for text of single-unit characters.
    if (U_FAILURE(status)) return to - from;
    breaks->setText(text);
    std::int64_t count = 0;
    for (std::int32_t at = breaks->following(from); at != icu::BreakIterator::DONE && at <= to;
         at = breaks->next()) {
        ++count;
    }
    return count;
}

// Whitespace as a regular expression's \s sees it.
bool isSpace(char16_t unit) {
    return unit == u'\t' || unit == u'\n' || unit == u'\f' || unit == u'\r' ||
           u_charType(unit) == U_SPACE_SEPARATOR || u_charType(unit) == U_LINE_SEPARATOR ||
           u_charType(unit) == U_PARAGRAPH_SEPARATOR;
}

}  // namespace

// The column numbers found by the searches below index both row.columns and row.text, so the two
// must stay parallel, one column entry per UTF-16 unit. With a prompt in columns 0 and 1 and "ls
// -la" typed from column 2, hovering column 6 gives from 2 and at 6, so the result is the line "ls
// -la" with offset 4.
std::optional<PromptCommandLine::HoveredCommand> PromptCommandLine::commandText(
    std::int64_t column, std::int64_t viewRow) {
    return core_.locked([&]() -> std::optional<HoveredCommand> {
        // The role check and the row read share one lock section, so both see the same screen.
        if (cellRoleLocked(column, viewRow) != CellRole::input) return std::nullopt;
        const std::int64_t columns = core_.columnCount();
        if (column >= columns || viewRow < 0) return std::nullopt;
        const RowTextColumns row = rowTextAndColumns(folds_, viewRow, columns);
        // The search for the first input cell skips the prompt and ends at the hovered column at
        // the latest, because that cell was just found to be input.
        std::int64_t start = 0;
        while (start < column && cellRoleLocked(start, viewRow) != CellRole::input) ++start;
        const auto lineStart = std::find(row.columns.begin(), row.columns.end(), start);
        const auto hovered = std::find(row.columns.begin(), row.columns.end(), column);
        if (lineStart == row.columns.end() || hovered == row.columns.end()) return std::nullopt;

        const auto from = static_cast<std::int32_t>(lineStart - row.columns.begin());
        const auto at = static_cast<std::int32_t>(hovered - row.columns.begin());
        auto end = static_cast<std::int32_t>(row.text.size());
        while (end > from && isSpace(row.text[static_cast<std::size_t>(end - 1)])) --end;
        // Hovering the blanks after the typed text, or a row whose input is all blank, yields
        // nothing.
        if (end <= from || at < from || at >= end) return std::nullopt;
        // The string aliases row.text without copying, so row must outlive it. Its length stops at
        // `end`, which keeps trailing blanks out of the cluster counts.
        const icu::UnicodeString text(false, row.text.data(), end);
        const std::int64_t offset = clusters(text, from, at);
        if (offset >= clusters(text, from, end)) return std::nullopt;
        return HoveredCommand{
            utf8FromUtf16(std::u16string_view(row.text).substr(
                static_cast<std::size_t>(from), static_cast<std::size_t>(end - from))),
            offset};
    });
}

}  // namespace TermEngine
