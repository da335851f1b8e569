// The file path under a cell: the row is read under the engine lock, the detection and its
// file-system checks run after the lock is released.
#include <algorithm>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/links/ViewRowText.h"

namespace TermEngine {

// Finds the file path under a cell by copying the row's text and column map, then running the
// detector on that copy. The map is used both ways: from the clicked column to a text index, and
// from the hit's text range back to columns. The result describes the row as it was when copied,
// even if the terminal has since moved on.
std::optional<TerminalPath> TerminalEngine::path(std::int64_t column, std::int64_t viewRow,
                                                 const std::optional<std::string>& workingDirectory,
                                                 const std::string& homeDirectory,
                                                 const PathDetector::FileExists& fileExists) {
    if (column < 0 || viewRow < 0) return std::nullopt;
    const std::optional<RowTextColumns> row = locked([&]() -> std::optional<RowTextColumns> {
        const std::int64_t columns = core_.columnCount();
        if (column >= columns) return std::nullopt;
        return rowTextAndColumns(folds_, viewRow, columns);
    });
    if (!row) return std::nullopt;
    // Text indexes and columns can differ. With a map of 0, 1, 3, column 3 is index 2, while
    // column 2 has no entry and so yields no path.
    const auto at = std::find(row->columns.begin(), row->columns.end(), column);
    if (at == row->columns.end()) return std::nullopt;
    const std::optional<PathDetector::Hit> hit = PathDetector::detect(
        row->text, at - row->columns.begin(), workingDirectory, homeDirectory, fileExists);
    if (!hit) return std::nullopt;
    const auto first = static_cast<std::size_t>(hit->range.location);
    // The last index is inclusive: location 4 with length 3 ends at 6. This relies on a hit
    // covering at least one text unit.
    const auto last = static_cast<std::size_t>(hit->range.location + hit->range.length - 1);
    return TerminalPath{hit->path, hit->isDirectory,    hit->line,         hit->column,
                        viewRow,   row->columns[first], row->columns[last]};
}

}  // namespace TermEngine
