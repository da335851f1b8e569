// From text matches in a snapshot's lines to viewport highlights.
#include <algorithm>

#include "TermRender/text/TerminalTextSnapshot.h"

namespace TermRender {
namespace {

// Rows, like columns, are narrowed to 16 bits when a highlight is stored, so larger values are
// left out instead of wrapping round to a wrong place.
constexpr std::int64_t lastHighlightRow = 65'535;
constexpr int lastLowerColumn = 65'535;
// The upper column is stored as b + 1, so b has to stop one short of 65,535 for the sum to fit.
constexpr int lastUpperColumn = 65'534;

// Both ranges are half-open: ranges that merely touch don't intersect, and an empty match
// intersects no cell, so it gives no highlight.
bool intersects(TextRange a, TextRange b) {
    return std::max(a.location, b.location) < std::min(a.end(), b.end());
}

}  // namespace

std::vector<ViewportHighlight> TerminalTextSnapshot::highlights(std::size_t limit,
                                                               const Matcher& matcher) const {
    std::vector<ViewportHighlight> result;
    if (lines.empty() || limit == 0) return result;
    // Runs through `cells` once for all lines, which relies on the cells being in row order; each
    // line's cells end up in [first, next).
    std::size_t next = 0;
    std::vector<int> columns;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const auto row = static_cast<int>(l);
        while (next < cells.size() && cells[next].row < row) ++next;
        const std::size_t first = next;
        while (next < cells.size() && cells[next].row == row) ++next;
        const TextRange line = lines[l];
        // This test comes after `next` has moved on, so a skipped line still leaves it at the
        // following row's cells.
        if (static_cast<std::int64_t>(l) > lastHighlightRow || line.length == 0 || first == next) continue;
        const std::u16string lineText =
            text.substr(static_cast<std::size_t>(line.location), static_cast<std::size_t>(line.length));
        for (const TextMatch& match : matcher(lineText)) {
            const TextRange absolute{line.location + match.range.location, match.range.length};
            columns.clear();
            for (std::size_t c = first; c < next; ++c) {
                const Cell& cell = cells[c];
                if (cell.logicalColumn < 0 || !intersects(cell.range, absolute)) continue;
                // A wide cell adds each column it covers, even when the match touches only part of
                // its text.
                for (int k = 0; k < std::max(cell.width, 1); ++k) columns.push_back(cell.logicalColumn + k);
            }
            std::sort(columns.begin(), columns.end());
            columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
            // Each run of adjacent columns becomes one highlight with an exclusive upper column:
            // 3, 4, 5, 9 give 3 to 6 and 9 to 10. One match can therefore use up several places of
            // `limit`.
            for (std::size_t i = 0; i < columns.size();) {
                std::size_t j = i;
                while (j + 1 < columns.size() && columns[j + 1] == columns[j] + 1) ++j;
                const int a = columns[i], b = columns[j];
                if (a <= lastLowerColumn && b <= lastUpperColumn) {
                    result.push_back({static_cast<std::uint16_t>(l), static_cast<std::uint16_t>(a),
                                      static_cast<std::uint16_t>(b + 1), match.color});
                    if (result.size() >= limit) return result;
                }
                i = j + 1;
            }
        }
    }
    return result;
}

}  // namespace TermRender
