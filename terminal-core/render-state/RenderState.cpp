/*
 * Keeps a copy of the terminal's visible rows, cursor, colours and selection for drawing, and
 * refreshes only what changed where it can. An update chooses between copying everything, shifting
 * the table after a scroll and copying just the marked rows; it then has the image placements
 * worked out and the selection laid over the rows, both of which read the fresh copies. Styles
 * take a second path: rebuilding a row queues spans, and a separate call writes them into the
 * row's style slots. Change marks in the pages are cleared as rows are copied, so an update that
 * fails part way must be followed by a full one.
 */
#include "render-state/RenderState.h"

#include <algorithm>
#include <cstring>

#include "page-list/PageIterator.h"
#include "render-state/PlaceholderRuns.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

// Rows lie in the table as plain values without destructors, so each one's buffers must be freed
// before the table itself.
RenderState::~RenderState() {
    for (RenderRow& row : rowTable_) {
        row.release(allocator_);
    }
    rowTable_.release(allocator_);
    pendingSpans_.release(allocator_);
    placements_.release(allocator_);
}

// The layout is compared with the last update first, while the old values are still stored; only
// then are they replaced and the rows copied. On failure the caller gets the error and the next
// call copies everything.
Status RenderState::update(Terminal& terminal) noexcept {
    Screen& screen = terminal.screen();
    PageList& list = screen.pages();

    // Nothing asks for rows beyond the viewport yet (the margin request stays 0), so the table
    // is exactly the viewport's rows.
    const uint16_t above = 0;
    const uint16_t below = 0;
    const uint32_t length = uint32_t{above} + screen.rows() + below;
    const Pin origin = list.getTopLeft(PointTag::viewport);
    // Tells the two screens apart, so that a switch between them counts as a new layout.
    const uint32_t key = terminal.alternateActive() ? 1 : 0;

    // One failed condition is enough to have everything copied again. viewportPresent_ is part of
    // it because the stored origin means nothing until it has been set once.
    const bool unchangedLayout = !invalidated_ && key == screenKey_ &&
                                 (terminal.flags.word & TerminalFlags::changeFlagsMask) == 0 &&
                                 screen.renderDirty == 0 && screen.rows() == rows_ &&
                                 screen.cols() == columns_ && rowTable_.size() == length &&
                                 above == marginAbove_ && below == marginBelow_ && viewportPresent_;
    const bool moved = !origin.samePosition(viewportOrigin_);
    // A viewport that moved down over rows the table holds keeps them: only the rows that came
    // in are copied, and the host can move its pixels instead of redrawing them.
    const uint16_t scrolled = unchangedLayout && moved ? scrollDistance(origin) : 0;
    // A distance of 0 stands both for a viewport that did not move and for one whose new top row
    // is not in the table, hence the second look at moved.
    const bool full = !unchangedLayout || (moved && scrolled == 0);
    if (scrolled > 0) {
        // Done before updateRows, which then finds the kept rows already matching their page rows
        // and copies only those that came in.
        shiftRows(scrolled);
        // Distances add up over updates until clearDirty, capped at the screen's height: 20 and
        // then 10 rows on a 24-row screen give 24. If a full redraw is already pending, a shift
        // has no use and stays 0.
        scrolledRows_ = dirty_ == RenderDirty::full
                            ? 0
                            : static_cast<uint16_t>(std::min<uint32_t>(
                                  uint32_t{scrolledRows_} + scrolled, screen.rows()));
    }

    // Stored before the copying because updateRows starts its walk at viewportOrigin_ and
    // rebuildRow sizes rows by columns_.
    rows_ = screen.rows();
    columns_ = screen.cols();
    marginAbove_ = above;
    marginBelow_ = below;
    viewportOrigin_ = origin;
    viewportPresent_ = true;

    const ScreenCursor& pen = screen.cursor();
    cursor_.penStyle = pen.style;
    cursor_.cellUnder = pen.cell != nullptr ? *pen.cell : Cell{};
    cursor_.activeColumn = pen.x;
    cursor_.activeRow = pen.y;
    cursor_.visualStyle = pen.shape;
    cursor_.visible = terminal.modes.get(Mode::cursorVisible);
    cursor_.blinking = terminal.modes.get(Mode::cursorBlinking);
    cursor_.terminalFlag = terminal.flags.test(TerminalFlags::cursorFlagBit);
    // Assumed out of view until updateRows meets the page row that holds the cursor's pin.
    cursor_.inViewport = false;
    cursor_.wideTail = false;

    colors_.cursor = terminal.colors.cursor.effective();
    // The palette is copied only in a full update; a partial one keeps the earlier copy.
    if (full) {
        colors_.palette = terminal.colors.palette.current();
    }
    const std::optional<ColorRgb> background = terminal.colors.background.effective();
    const std::optional<ColorRgb> foreground = terminal.colors.foreground.effective();
    // Background and foreground are replaced as a pair. If either is unset, both keep their last
    // values, and reverse video is not applied either.
    if (background && foreground) {
        const bool reverse = terminal.modes.get(Mode::reverseVideo);
        colors_.background = reverse ? *foreground : *background;
        colors_.foreground = reverse ? *background : *foreground;
    }

    bool changed = false;
    Status rows = resizeTable(length) ? updateRows(terminal, full, changed)
                                      : Status(CoreError::outOfMemory);
    if (rows) {
        // Runs after updateRows because it resolves the placeholder runs just collected, and needs
        // to know whether rows were rebuilt.
        const RenderPlacements::Pass pass{{rowTable_.data(), rowTable_.size()}, marginAbove_, full, changed};
        rows = placements_.update(allocator_, terminal, pass);
    }
    // Done even after a failure: rows rebuilt before it may have moved their run lists, and the
    // old slots would point at freed memory.
    placements_.publishRuns({rowTable_.data(), rowTable_.size()});
    if (!rows) {
        // Rows whose page marks were already taken were not all copied: never let them pass as
        // current. The next update starts over.
        invalidated_ = true;
        markAllRowsDirty();
        return rows;
    }

    // Comes after the rows because rebuilding a row drops its selection range, which has to be put
    // back.
    if (updateSelection(screen, full, changed)) {
        changed = true;
    }

    // The screen key is stored only here, which is enough: a different key makes the update full.
    if (full) {
        dirty_ = RenderDirty::full;
        scrolledRows_ = 0;
        screenKey_ = key;
        invalidated_ = false;
    } else if (changed && dirty_ == RenderDirty::none) {
        dirty_ = RenderDirty::partial;
    }
    (void)terminal.flags.takeChanges();
    // The change marks of the terminal and screen are given up only after success, so a failed
    // update leaves them set.
    screen.renderDirty = 0;
    return Status::success();
}

// Walks the table in chunks, each a stretch of consecutive rows of one page. Rows whose source
// changed are copied first, then those marked dirty; a full update or a dirty page copies the
// whole chunk.
Status RenderState::updateRows(Terminal& terminal, bool full, bool& changed) noexcept {
    Screen& screen = terminal.screen();
    const ScreenCursor& pen = screen.cursor();
    const Pin* cursorPin = pen.pin;
    const uint32_t length = rowTable_.size();

    PageIterator chunks = PageIterator::counting(viewportOrigin_, WalkDirection::down, length);
    uint32_t index = 0;
    while (std::optional<RowChunk> chunk = chunks.next()) {
        if (index >= length) {
            break;
        }
        PageNode* node = chunk->node;
        const uint32_t count = std::min<uint32_t>(chunk->end - chunk->start, length - index);
        Page& page = node->access();

        if (!cursor_.inViewport && cursorPin != nullptr && cursorPin->node == node &&
            cursorPin->y >= chunk->start && cursorPin->y < chunk->start + count) {
            // The chunk's first row sits at table row index. With index 10, a chunk starting at
            // page row 0 and the cursor on page row 4, the viewport row is 14.
            const int64_t row = int64_t{index} + (cursorPin->y - chunk->start) - marginAbove_;
            if (row >= 0 && row < rows_) {
                cursor_.inViewport = true;
                cursor_.viewportColumn = pen.x;
                cursor_.viewportRow = static_cast<uint16_t>(row);
                // The cursor stands on the second half of a wide character when the cell to its
                // left is wide. Column 0 has no such neighbour, and the test against page.cols
                // keeps the read inside a page narrower than the screen.
                cursor_.wideTail = pen.x > 0 && pen.x - 1u < page.cols &&
                                   page.cell(pen.x - 1, cursorPin->y).width_kind() == WidthKind::wide;
            }
        }

        // Taken before the copy and cleared for the whole page. Rows of it outside the view lose
        // nothing: they count as stale when they come in and are copied then.
        const bool pageDirty = page.dirty;
        page.dirty = false;

        const RenderRow& first = rowTable_[index];
        const RenderRow& last = rowTable_[index + count - 1];
        // Checking both ends is enough because the table is filled with consecutive rows. The
        // serial must match too; the node's address alone does not prove that the copy is current.
        const bool sameRows = first.source.node == node && first.source.y == chunk->start &&
                              first.serial == node->serial && last.source.node == node &&
                              last.source.y == chunk->start + count - 1 &&
                              last.serial == node->serial;
        if (full || !sameRows) {
            for (uint32_t i = 0; i < count; ++i) {
                RenderRow& row = rowTable_[index + i];
                const uint16_t y = static_cast<uint16_t>(chunk->start + i);
                // Must be worked out before the two lines below overwrite the source and serial it
                // compares.
                const bool stale = row.source.node != node || row.source.y != y ||
                                   row.serial != node->serial;
                row.source = Pin{node, y, 0, false};
                row.serial = node->serial;
                // A row that now shows another page row is copied, dirty mark or not.
                if (!full && stale) {
                    // Clearing the mark before the copy keeps the loop below from copying the row
                    // a second time on its account.
                    page.row(y).set_dirty(false);
                    if (Status built = rebuildRow(index + i, page, y); !built) {
                        return built;
                    }
                    changed = true;
                }
            }
        }

        const Row* words = &page.row(chunk->start);
        for (uint32_t i = 0; i < count; ++i) {
            if (!full && !pageDirty) {
                // Skip eight clean rows at a time.
                if (i % 8 == 0 && i + 8 <= count) {
                    // The eight row words are combined with OR, so one test of the dirty bit
                    // answers for all of them. With 20 rows, blocks start at 0 and 8, and rows 16
                    // to 19 are tested singly.
                    uint64_t any = 0;
                    for (uint32_t k = 0; k < 8; ++k) {
                        any |= words[i + k].raw;
                    }
                    if ((any & Row::dirtyBit) == 0) {
                        // Seven here and one from the loop header bring i to the next block.
                        i += 7;
                        continue;
                    }
                }
                if (!words[i].dirty()) {
                    continue;
                }
            }
            const uint16_t y = static_cast<uint16_t>(chunk->start + i);
            page.row(y).set_dirty(false);
            if (Status built = rebuildRow(index + i, page, y); !built) {
                return built;
            }
            changed = true;
        }
        index += count;
    }
    return Status::success();
}

// Both reservations come before any row is touched, so on failure the table keeps its length and
// rows. Shrinking frees the dropped rows' buffers but keeps the table's capacity.
bool RenderState::resizeTable(uint32_t length) noexcept {
    const uint32_t old = rowTable_.size();
    // Spare room for later growth: 24 rows reserve 24 + 12 + 5 = 41 when the table has to grow.
    const size_t grown = size_t{length} + length / 2 + 5;
    // Records past the length own nothing (dropped records are released), so moving the used
    // ones is enough.
    if (length > rowTable_.capacity() && !rowTable_.reserve(allocator_, length, grown)) {
        return false;
    }
    if (!placements_.reserveRows(allocator_, length, grown)) {
        return false;
    }
    for (uint32_t i = length; i < old; ++i) {
        rowTable_[i].release(allocator_);
    }
    // These slots are either raw memory from reserve or leftovers of released rows, so each needs
    // a fresh record before use.
    for (uint32_t i = old; i < length; ++i) {
        rowTable_[i] = RenderRow{};
    }
    rowTable_.resize(length);
    return true;
}

// Copies one page row into the table and queues its styles. A failure can leave the row half
// filled; update then invalidates the whole state, so it is not taken as current.
Status RenderState::rebuildRow(uint32_t index, Page& page, uint16_t y) noexcept {
    RenderRow& row = rowTable_[index];
    if (!row.cells.empty()) {
        row.arena.clear();
        row.selection = {};
    }
    // Losing runs also changes what is drawn, so the placements are told even if the new content
    // has no placeholders.
    if (!row.runs.empty()) {
        placements_.markRunsChanged();
        row.runs.clear();
    }
    row.dirty = true;
    const Row word = page.row(y);
    row.word = word;
    if (!row.resizeCells(allocator_, columns_)) {
        return CoreError::outOfMemory;
    }
    const Cell* cells = page.cells(word);
    // The page may be narrower or wider than the screen. With 100 columns and an 80-column page,
    // 80 cells are copied and the loop below fills 20 with default ones.
    const uint16_t copied = std::min(columns_, page.cols);
    std::memcpy(static_cast<void*>(row.cells.data()), cells, size_t{copied} * sizeof(Cell));
    for (uint16_t x = copied; x < columns_; ++x) {
        row.cells[x] = Cell{};
    }

    if (word.has_graphemes()) {
        if (Status collected = collectGraphemes(row, page, cells); !collected) {
            return collected;
        }
    }
    if (word.has_kitty_placeholder()) {
        bool appended = false;
        if (Status found = collectPlaceholderRuns(row, page, allocator_, appended); !found) {
            return found;
        }
        // Covers a row that had no runs before, which the test above would not have reported.
        if (appended) {
            placements_.markRunsChanged();
        }
    }
    if (word.has_graphemes() || word.has_styles() || word.has_hyperlinks()) {
        return collectSpans(row, index, page);
    }
    return Status::success();
}

// Packs the extra codepoints of the row's cells one after another into the arena. Slices hold
// offsets, not pointers, because the arena may move as it grows: with 3 values stored, a cell with
// 2 extras gets offset 3, count 2.
Status RenderState::collectGraphemes(RenderRow& row, const Page& page,
                                     const Cell* cells) noexcept {
    for (uint16_t x = 0; x < row.columns(); ++x) {
        const Cell cell = row.cells[x];
        if (cell.content_tag() != ContentTag::textWithGrapheme) {
            continue;
        }
        // The grapheme map is keyed by the page cell's own address.
        const std::span<const uint32_t> extras = page.grapheme(cells[x]);
        const uint32_t offset = row.arena.size();
        const size_t needed = size_t{offset} + extras.size();
        if (!row.arena.reserve(allocator_, needed, needed + needed / 2 + 16)) {
            return CoreError::outOfMemory;
        }
        std::copy(extras.begin(), extras.end(), row.arena.data() + offset);
        row.arena.resize(static_cast<uint32_t>(needed));
        row.graphemes[x] = GraphemeSlice{offset, static_cast<uint32_t>(extras.size())};
    }
    return Status::success();
}

// Cuts the row into stretches of equal style id and queues one span for each stretch whose id is
// not 0. Ids 0 0 5 5 7 give the spans [2, 4) and [4, 5).
Status RenderState::collectSpans(RenderRow& row, uint32_t index, const Page& page) noexcept {
    uint32_t produced = 0;
    uint16_t x = 0;
    while (x < row.columns()) {
        const uint16_t id = row.cells[x].style_id();
        uint16_t end = x + 1;
        while (end < row.columns() && row.cells[end].style_id() == id) {
            ++end;
        }
        if (id != 0) {
            // The style is looked up now and stored by value, so applying the span later does not
            // need the page.
            const ColorSpan span{page.style(id), static_cast<uint16_t>(index), x, end};
            if (!pendingSpans_.push(allocator_, span)) {
                return CoreError::outOfMemory;
            }
            ++produced;
        }
        x = end;
    }
    // Room for the applied copy is made here, where running out of memory can be reported;
    // applyColorSpans neither allocates nor returns a status.
    if (!row.appliedSpans.reserve(allocator_, produced, produced)) {
        return CoreError::outOfMemory;
    }
    return Status::success();
}

// Looks for the new top row among the rows held: if table row 3 shows it, the distance is 3. A
// move upwards or past the table finds nothing and gives 0. Image draws on screen also give 0, so
// such a move becomes a full update.
uint16_t RenderState::scrollDistance(const Pin& origin) const noexcept {
    if (origin.node == nullptr || marginAbove_ != 0 || !placements_.draws().empty()) {
        return 0;
    }
    for (const RenderRow& row : rowTable_) {
        // Placeholder runs are laid out by table row: such rows are not moved.
        if (!row.runs.empty()) {
            return 0;
        }
    }
    for (uint32_t n = 1; n < rowTable_.size(); ++n) {
        const RenderRow& row = rowTable_[n];
        if (row.source.node == origin.node && row.source.y == origin.y &&
            row.serial == origin.node->serial) {
            return static_cast<uint16_t>(n);
        }
    }
    return 0;
}

// Expects a distance from 1 to one less than the table's length. The rows that left at the top go
// to the bottom, where their buffers are reused for the rows coming in.
void RenderState::shiftRows(uint16_t rows) noexcept {
    std::rotate(rowTable_.begin(), rowTable_.begin() + rows, rowTable_.end());
    for (uint32_t i = rowTable_.size() - rows; i < rowTable_.size(); ++i) {
        // Without a source the row cannot match its page row, which makes updateRows copy it.
        rowTable_[i].source = Pin{};
        rowTable_[i].dirty = true;
    }
    uint32_t kept = 0;
    for (uint32_t i = 0; i < pendingSpans_.size(); ++i) {
        ColorSpan span = pendingSpans_[i];
        // Queued spans name table rows, so they must move too. After a shift of 3, a span for row
        // 2 is dropped and one for row 10 becomes row 7; the order of the rest is kept.
        if (span.row < rows) {
            continue;
        }
        span.row = static_cast<uint16_t>(span.row - rows);
        pendingSpans_[kept++] = span;
    }
    pendingSpans_.resize(kept);
}

// For when the host has drawn the state. Until then updates only add to the marks, so several
// updates can go by between two draws.
void RenderState::clearDirty() noexcept {
    dirty_ = RenderDirty::none;
    scrolledRows_ = 0;
    for (RenderRow& row : rowTable_) {
        row.dirty = false;
    }
}

void RenderState::markAllRowsDirty() noexcept {
    for (RenderRow& row : rowTable_) {
        row.dirty = true;
    }
}

// Takes neighbouring spans of the same row as one group and writes their styles. Groups are
// applied in queue order, so if a row was rebuilt twice the later styles win.
void RenderState::applyColorSpans() noexcept {
    const uint32_t total = pendingSpans_.size();
    uint32_t first = 0;
    while (first < total) {
        const uint16_t index = pendingSpans_[first].row;
        uint32_t end = first + 1;
        while (end < total && pendingSpans_[end].row == index) {
            ++end;
        }
        const uint32_t count = end - first;
        // The table may have shrunk since the span was queued; the clamp to the row's columns
        // below does the same for its width.
        if (index < rowTable_.size()) {
            RenderRow& row = rowTable_[index];
            const ColorSpan* group = pendingSpans_.data() + first;
            // Equal spans mean that the style slots already hold these values. The row number is
            // part of the comparison, so a row moved by a scroll is written again even if its
            // styles are the same.
            const bool same = row.appliedSpans.size() == count &&
                              std::equal(group, group + count, row.appliedSpans.begin());
            if (!same) {
                for (uint32_t i = 0; i < count; ++i) {
                    const uint16_t stop = std::min(group[i].end, row.columns());
                    for (uint16_t x = group[i].start; x < stop; ++x) {
                        row.styles[x] = group[i].style;
                    }
                }
                row.appliedSpans.clear();
                // Two rebuilds of a row can join into one group larger than the room collectSpans
                // reserved. The list then stays empty, which only makes the next application write
                // the slots again.
                if (count <= row.appliedSpans.capacity()) {
                    std::copy(group, group + count, row.appliedSpans.data());
                    row.appliedSpans.resize(count);
                }
            }
        }
        first = end;
    }
    pendingSpans_.clear();
}

// Keeps the selection's ends as pins and turns them into a column range for each table row. The
// ordered corners are worked out again only when the selection changed or the update was full.
bool RenderState::updateSelection(Screen& screen, bool full, bool rowsRebuilt) noexcept {
    bool changed = false;
    if (!screen.selection) {
        // Normally the clearing made the update full and the rebuild dropped every range.
        if (selection_.present) {
            for (RenderRow& row : rowTable_) {
                if (row.selection.present) {
                    row.selection = {};
                    row.dirty = true;
                    changed = true;
                }
            }
        }
        selection_.present = false;
        return changed;
    }
    PageList& list = screen.pages();
    const Selection& current = *screen.selection;
    const Pin start = current.start.pin();
    const Pin end = current.end.pin();
    const bool same = selection_.present && !full && selection_.start.samePosition(start) &&
                      selection_.end.samePosition(end) &&
                      selection_.rectangle == current.rectangle;
    // Rebuilt rows have lost their ranges, so an unchanged selection must still be laid over them
    // again.
    if (same && !rowsRebuilt) {
        return false;
    }
    if (!same) {
        selection_.start = start;
        selection_.end = end;
        selection_.rectangle = current.rectangle;
        selection_.topLeft = current.topLeft(list);
        selection_.bottomRight = current.bottomRight(list);
        selection_.present = true;
    }

    // Adjusted in a local copy, so the stored corner stays as the selection gave it. If a
    // non-rectangular selection ends on a spacer head, its end moves to column 0 of the next row;
    // without a next row it stays.
    Pin bottomRight = selection_.bottomRight;
    if (!selection_.rectangle && bottomRight.node != nullptr &&
        bottomRight.x < bottomRight.node->cols() &&
        bottomRight.node->access().cell(bottomRight.x, bottomRight.y).width_kind() ==
            WidthKind::spacerHead) {
        const Pin::Down next = Pin{bottomRight.node, bottomRight.y, 0, false}.down(1);
        if (next.overflow == 0) {
            bottomRight = next.pin;
            bottomRight.x = 0;
        }
    }

    // As screen points, rows from different pages compare as plain numbers. If one of the points
    // cannot be found, no row gets a range.
    const std::optional<Point> top = list.pointFromPin(PointTag::screen, selection_.topLeft);
    const std::optional<Point> bottom = list.pointFromPin(PointTag::screen, bottomRight);
    const std::optional<Point> tableTop =
        rowTable_.empty() ? std::nullopt : list.pointFromPin(PointTag::screen, rowTable_[0].source);
    // With no columns the subtraction would give -1, which the cast turns into 65535.
    const uint16_t lastColumn = columns_ == 0 ? 0 : static_cast<uint16_t>(columns_ - 1);

    for (uint32_t i = 0; i < rowTable_.size(); ++i) {
        RenderRow& row = rowTable_[i];
        RowSelectionRange range;
        if (top && bottom && tableTop) {
            // Only the first row's position is looked up; the others follow it one by one.
            const uint64_t y = uint64_t{tableTop->y} + i;
            if (y >= top->y && y <= bottom->y) {
                if (selection_.rectangle) {
                    range = {std::min(top->x, lastColumn), std::min(bottom->x, lastColumn), true};
                } else {
                    // Only the first and last rows are cut short. In 80 columns, a selection from
                    // column 5 of row 10 to column 3 of row 12 gives 5 to 79, 0 to 79 and 0 to 3.
                    const uint16_t from = y == top->y ? top->x : 0;
                    const uint16_t to = y == bottom->y ? bottom->x : lastColumn;
                    range = {std::min(from, lastColumn), std::min(to, lastColumn), true};
                }
            }
        }
        if (range.present) {
            // A range starting on the second half of a wide character is widened by one column to
            // take in the whole character.
            if (range.start > 0 && range.start < row.columns() &&
                row.cells[range.start].width_kind() == WidthKind::spacerTail) {
                --range.start;
            }
            row.selection = range;
        } else if (row.selection.present) {
            row.selection = {};
            row.dirty = true;
            changed = true;
        }
    }
    return changed;
}

}  // namespace zaririrovi
