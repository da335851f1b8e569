/*
 * Stores the visible cells of a frame row by row and joins them into one UTF-16 text in which each
 * cell knows its range. beginFrame comes first, because it sizes the per-row vectors that the
 * other calls index; beginRow then empties a row before its cells are added again, and endFrame
 * builds the snapshot. Rows that aren't begun again keep their cells and still appear in the next
 * snapshot. Stored text is charged to `units_` in addCell and given back in beginRow, while
 * endFrame applies the same budget once more to the joined text, where blanks and newlines count
 * too.
 */
#include "TermRender/text/TerminalTextCollector.h"

#include <algorithm>

#include "TermRender/support/Utf16.h"

namespace TermRender {
namespace {

constexpr char16_t fullBlock = u'\u2588';

}  // namespace

void TerminalTextCollector::beginFrame(std::uint16_t columns, std::uint16_t rows,
                                       const std::optional<TermEngine::CursorInfo>& cursor,
                                       TermEngine::FrameDamage damage, std::uint16_t scrolledRows) {
    const int cols = std::min<int>(columns, columnLimit);
    const int kept = std::min<int>(rows, rowLimit);
    dimensionsClipped_ = columns > columnLimit || rows > rowLimit;
    // Stored rows are reusable only while the grid keeps its size, so a changed size is treated
    // like a full frame, whatever damage was reported.
    if (damage == TermEngine::FrameDamage::full || kept != static_cast<int>(rows_.size()) || cols != cols_) {
        rows_.assign(static_cast<std::size_t>(kept), {});
        maps_.assign(static_cast<std::size_t>(kept), std::nullopt);
        needsSort_.assign(static_cast<std::size_t>(kept), false);
        units_ = 0;
        budgetExhausted_ = false;
    } else if (scrolledRows > 0) {
        const std::size_t moved = std::min<std::size_t>(scrolledRows, rows_.size());
        // The rows that scrolled off are emptied first, which returns their units, and the
        // rotation then brings them to the bottom. With 4 rows and a scroll of 1, row 0 is cleared
        // and becomes row 3, while rows 1 to 3 become 0 to 2. The three vectors share one row
        // index, so they have to rotate together.
        for (std::size_t r = 0; r < moved; ++r) beginRow(static_cast<std::uint16_t>(r));
        std::rotate(rows_.begin(), rows_.begin() + moved, rows_.end());
        std::rotate(maps_.begin(), maps_.begin() + moved, maps_.end());
        std::rotate(needsSort_.begin(), needsSort_.begin() + moved, needsSort_.end());
    }
    cols_ = cols;
    cursor_ = cursor;
}

void TerminalTextCollector::beginRow(std::uint16_t row) {
    if (row >= rows_.size()) return;
    std::int64_t freed = 0;
    for (const StoredCell& cell : rows_[row]) freed += static_cast<std::int64_t>(cell.text.size());
    units_ -= freed;
    // Freed units make room again, so later cells may be stored; an empty row frees nothing and
    // leaves the flag as it was.
    if (freed > 0) budgetExhausted_ = false;
    rows_[row].clear();
    maps_[row].reset();
    needsSort_[row] = false;
}

void TerminalTextCollector::setRowMap(const TermEngine::BidiRowMap& map, std::uint16_t row) {
    if (row < maps_.size()) maps_[row] = map;
}

std::u16string TerminalTextCollector::cellText(const std::uint32_t* scalars, std::size_t count, int width,
                                               TermEngine::CellFlags flags, bool& clipped) const {
    clipped = false;
    if (budgetExhausted_) {
        clipped = true;
        return {};
    }
    // Hidden cells return before the scalars are read, so their content never reaches the
    // snapshot. They get one unit per column: a wide redacted cell becomes two blocks.
    if (flags.contains(TermEngine::CellFlags::invisible)) return std::u16string(static_cast<std::size_t>(width), u' ');
    if (flags.contains(TermEngine::CellFlags::redacted))
        return std::u16string(static_cast<std::size_t>(width), fullBlock);
    std::u16string text;
    if (scalars) {
        const std::size_t read = std::min(count, cellScalarLimit);
        for (std::size_t i = 0; i < read; ++i)
            if (Utf16::isScalar(scalars[i])) Utf16::append(text, scalars[i]);
        clipped = count > cellScalarLimit;
    }
    // A cell without a valid scalar reads as a space. Empty stored text therefore arises only from
    // an exhausted budget, and endFrame relies on that to know where to stop.
    if (text.empty()) text.push_back(u' ');
    return text;
}

void TerminalTextCollector::addCell(std::uint16_t column, std::uint16_t row, const std::uint32_t* scalars,
                                    std::size_t count, TermEngine::CellFlags flags) {
    if (row >= rows_.size() || column >= cols_) return;
    auto& cells = rows_[row];
    // Caps the cells of a row even when the same columns are visited repeatedly without a
    // beginRow.
    if (static_cast<int>(cells.size()) >= cols_) return;
    const int width = flags.contains(TermEngine::CellFlags::wide) ? 2 : 1;
    StoredCell cell{column, width, {}, false};
    cell.text = cellText(scalars, count, width, flags, cell.clipped);
    // The cell that would pass the budget is still stored, but empty and clipped, so that endFrame
    // cuts the text there instead of padding over the lost content.
    if (units_ + static_cast<std::int64_t>(cell.text.size()) > unitBudget) {
        budgetExhausted_ = true;
        cell.clipped = true;
        cell.text.clear();
    }
    units_ += static_cast<std::int64_t>(cell.text.size());
    // One step backwards is enough to need sorting. Equal columns don't set the flag; they stay in
    // order of arrival, and endFrame uses the first.
    if (!cells.empty() && column < cells.back().col) needsSort_[row] = true;
    cells.push_back(std::move(cell));
}

int TerminalTextCollector::displayColumn(std::size_t row, int column) const {
    const auto& map = maps_[row];
    return map ? TermEngine::BidiRowMap::column(column, *map) : column;
}

void TerminalTextCollector::endFrame() {
    const std::size_t rowCount = rows_.size();
    std::optional<TermEngine::CursorInfo> caret;
    // A hidden cursor or one outside the clipped grid gives no caret, so the snapshot keeps its
    // default insertion point of 0.
    if (cursor_ && cursor_->visible && cursor_->row < rowCount && cursor_->col < cols_) caret = cursor_;
    TerminalTextSnapshot built;
    built.truncated = dimensionsClipped_;
    if (rowCount == 0) {
        snapshot_ = std::move(built);
        return;
    }
    constexpr std::int64_t budget = unitBudget;
    std::u16string& text = built.text;
    // `pos` always equals the length of `text`, newlines included, so ranges can be taken from it
    // directly.
    std::int64_t pos = 0, lineStart = 0, insertion = 0;
    bool placed = false;
    std::vector<const StoredCell*> ordered;
    for (std::size_t r = 0; r < rowCount; ++r) {
        ordered.clear();
        for (const StoredCell& cell : rows_[r]) ordered.push_back(&cell);
        if (needsSort_[r])
            std::stable_sort(ordered.begin(), ordered.end(),
                             [](const StoredCell* a, const StoredCell* b) { return a->col < b->col; });
        const bool cursorRow = caret && caret->row == r;
        const int cc = caret ? caret->col : 0;
        // The first column of this row that has no text yet.
        int e = 0;
        bool ok = true;
        // Blank cells for the columns from e up to `to`, as many as the budget allows; false when
        // not all of them fitted.
        const auto pad = [&](int to) {
            const std::int64_t gap = to - e;
            const std::int64_t count = std::min(gap, budget - pos);
            for (std::int64_t k = 0; k < count; ++k) {
                const int column = e + static_cast<int>(k);
                built.cells.push_back({static_cast<int>(r), displayColumn(r, column), 1, column, {pos + k, 1}});
            }
            text.append(static_cast<std::size_t>(count), u' ');
            pos += count;
            return count == gap;
        };
        for (const StoredCell* s : ordered) {
            // Skips a column already covered: after a wide cell at column 4, `e` is 6 and a cell
            // stored at column 5 is dropped.
            if (s->col < e) continue;
            // The cursor stands in the gap before this cell. This must be worked out before pad
            // moves `pos`: with e = 3, cc = 5 and pos = 20 the insertion point is 22.
            if (cursorRow && e <= cc && cc < s->col && cc - e <= budget - pos) {
                insertion = pos + (cc - e);
                placed = true;
            }
            if (!pad(s->col)) {
                ok = false;
                break;
            }
            const auto n = static_cast<std::int64_t>(s->text.size());
            if (n < 1 || n > budget - pos) {
                ok = false;
                break;
            }
            // On either column of a wide cell the insertion point goes before its text, never
            // inside it.
            if (cursorRow && s->col <= cc && cc < s->col + s->width) {
                insertion = pos;
                placed = true;
            }
            built.cells.push_back({static_cast<int>(r), displayColumn(r, s->col), s->width, s->col, {pos, n}});
            text += s->text;
            pos += n;
            built.truncated = built.truncated || s->clipped;
            e = s->col + s->width;
        }
        // The cursor is past the last cell, so blanks are added up to its column, but not on it.
        // Other rows get no trailing blanks.
        if (ok && cursorRow && cc >= e) {
            if (pad(cc)) {
                insertion = pos;
                placed = true;
            } else {
                ok = false;
            }
        }
        // A row that was cut short still gets its line, covering what fitted; the newline belongs
        // to no line.
        built.lines.push_back({lineStart, pos - lineStart});
        const bool last = r + 1 == rowCount;
        // Filling the budget exactly is no truncation on the last row. On an earlier row it is, as
        // not even the newline would fit.
        if (!ok || (pos >= budget && !last)) {
            built.truncated = true;
            break;
        }
        if (!last) {
            text.push_back(u'\n');
            pos += 1;
        }
        lineStart = pos;
    }
    if (caret && placed) {
        built.insertionPoint = insertion;
        built.caret = TerminalTextSnapshot::Cell{caret->row, displayColumn(caret->row, caret->col), 1, caret->col,
                                                 {insertion, 0}};
    }
    snapshot_ = std::move(built);
}

}  // namespace TermRender
