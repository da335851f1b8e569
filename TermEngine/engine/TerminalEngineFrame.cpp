// The frame walk: what changed since the last frame, the header, and the rows and cells the
// visitor asks for, grouped per wrapped line when right-to-left text needs layout.
#include <algorithm>
#include <array>

#include "TermEngine/core/CoreWords.h"
#include "TermEngine/core/StyleColor.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/search/TerminalSearch.h"

namespace TermEngine {

// What the walk takes from the terminal under the engine lock; the rest reads the render state.
struct TerminalEngine::PreparedFrame {
    // The render state took the terminal's current content; when not, it still holds an older
    // frame, which is never drawn.
    bool updated = false;
    // Search matches, read under the same lock as the render state update so that both describe
    // the same content.
    std::vector<ViewportSpan> spans;
    // Viewport rows excluded from captures, as half-open ranges.
    std::vector<std::pair<int, int>> masked;
    // Compared with the last drawn frame's revision before the walk, and with the current one
    // after it.
    std::uint64_t maskRevision = 0;
    // Default foreground first, background second.
    std::pair<RGB, RGB> colors;
    bool alternateScreen = false;
    // The frame is drawn from the fold view's rows; what it would show.
    bool foldView = false;
    // Filled only when foldView is set.
    FoldViewKey foldViewKey;
};

namespace {

// Code points read for a cell in one go; longer clusters take a second read.
constexpr std::uint64_t kInlineCodepoints = 8;

RGB rgb(const TesseltColorRgb& c) {
    return {c.r, c.g, c.b};
}

// Every value other than 0, 2 and 3, unknown ones included, gives a block, so a cursor is drawn
// whatever the core reports.
CursorInfo::Style cursorStyle(std::uint32_t core) {
    switch (core) {
        case 0:
            return CursorInfo::Style::bar;
        case 2:
            return CursorInfo::Style::underline;
        case 3:
            return CursorInfo::Style::hollowBlock;
        default:
            return CursorInfo::Style::block;
    }
}

// The end is not part of a range: {2, 4} holds rows 2 and 3.
bool inRanges(const std::vector<std::pair<int, int>>& ranges, int row) {
    return std::any_of(ranges.begin(), ranges.end(), [row](const auto& range) {
        return row >= range.first && row < range.second;
    });
}

// A failed read becomes nullopt, so the caller picks the fallback that suits it. Value has to be
// the exact type the core writes for `data`, since only its address is passed.
template <typename Value>
std::optional<Value> rowData(TesseltRenderStateRowIterator rows, TesseltRenderStateRowData data) {
    Value value{};
    if (tesselt_render_state_row_iterator_get(rows, data, &value) != 0) return std::nullopt;
    return value;
}

// The same for the cell the iterator stands on.
template <typename Value>
std::optional<Value> cellData(TesseltRenderStateRowCells cells, TesseltRenderStateCellData data) {
    Value value{};
    if (tesselt_render_state_row_cells_get(cells, data, &value) != 0) return std::nullopt;
    return value;
}

}  // namespace

// An empty lastFrameColors_ differs from whatever colours the next frame has, and that comparison
// in visitFrame is what raises the level to full.
void TerminalEngine::clearRenderStateDirty() {
    // Rows left marked dirty would draw as damaged again; a full frame next time is the safe form.
    if (tesselt_render_state_clear_dirty(core_.renderState()) != TESSELT_SUCCESS)
        lastFrameColors_.reset();
}

// Search spans, excluded rows, colours and fold rows are gathered under one lock, together with
// the render state update, so they belong to the same moment. A failed update does not stop the
// gathering; visitFrame checks `updated` itself.
TerminalEngine::PreparedFrame TerminalEngine::prepareFrame(TerminalSearch* search) {
    return locked([&] {
        PreparedFrame prepared;
        if (search != nullptr) prepared.spans = search->viewportSpans(core_);
        prepared.updated =
            tesselt_render_state_update(core_.renderState(), core_.terminal()) == TESSELT_SUCCESS;
        for (const auto& [first, end] : exclusions_.viewportExcludedRanges()) {
            // Row numbers are 64-bit and can lie far outside the viewport. Clamping keeps them
            // within int without changing which viewport rows are covered: -500 to 3 becomes {-1,
            // 3}, which still masks rows 0, 1 and 2.
            const auto clamp = [](std::int64_t row) {
                return static_cast<int>(std::clamp<std::int64_t>(row, -1, 65536));
            };
            // Ranges that end above the viewport, or start past what a 16-bit row number can
            // reach, mask nothing and are dropped.
            if (end > 0 && first < 65536) prepared.masked.emplace_back(clamp(first), clamp(end));
        }
        prepared.maskRevision = exclusions_.state().outputMaskRevision;
        prepared.colors = core_.effectiveDefaultColors();
        prepared.alternateScreen = core_.alternateScreenActive();
        // An active screenshot state uses the fold view's walk even when nothing is folded.
        prepared.foldView = exclusions_.state().active || folds_.foldViewActive();
        if (prepared.foldView) {
            prepared.foldViewKey.rows = folds_.visibleViewRows(core_.viewportRowCount());
            folds_.state().visible = prepared.foldViewKey.rows;
            // The rest of the key holds what can change the look of a fold row while the list of
            // rows stays the same.
            prepared.foldViewKey.folded = folds_.state().folded;
            prepared.foldViewKey.outcomes = folds_.state().outcomes.size();
            prepared.foldViewKey.screenshot = exclusions_.state();
        }
        return prepared;
    });
}

bool TerminalEngine::visitFrame(FrameVisitor& visitor, bool force) {
    return visitFrame(visitor, force, nullptr);
}

// Settles the damage level first, then draws through the fold view or walks the core's rows. True
// means that a frame was begun and ended on the visitor. False means that nothing changed or the
// state could not be read. With `force`, an unchanged frame is drawn too, and in full.
bool TerminalEngine::visitFrame(FrameVisitor& visitor, bool force, ViewportSearch* search) {
    // Only a search of this engine's own kind reads spans (and it checks the core is its own).
    const PreparedFrame prepared = prepareFrame(dynamic_cast<TerminalSearch*>(search));
    // Handed over before the checks below, so the visitor has the current spans even when this
    // walk draws nothing.
    visitor.setSearchSpans(prepared.spans);
    // Nothing drawn and nothing remembered as drawn: the next walk compares with the last frame
    // that was.
    if (!prepared.updated) return false;
    const TesseltRenderState state = core_.renderState();
    // A level that cannot be read draws everything.
    std::uint32_t level = TESSELT_RENDER_STATE_DIRTY_FULL;
    TesseltRenderStateCursor cursor{};
    cursor.size = sizeof cursor;
    TesseltRenderStateColors colors{};
    colors.size = sizeof colors;
    std::uint16_t columns = 0;
    std::uint16_t rows = 0;
    TesseltRenderStateRowIterator iterator = core_.rowIterator();
    // The same as a failed update when the state cannot be read: nothing drawn or remembered.
    if (tesselt_render_state_apply_color_spans(state) != TESSELT_SUCCESS ||
        tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_CURSOR, &cursor) !=
            TESSELT_SUCCESS ||
        tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_COLORS, &colors) !=
            TESSELT_SUCCESS ||
        tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_COLS, &columns) !=
            TESSELT_SUCCESS ||
        tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_ROWS, &rows) != TESSELT_SUCCESS ||
        tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_ROW_ITERATOR, &iterator) !=
            TESSELT_SUCCESS) {
        // Leaving here, before the two redraw flags below are taken, keeps a pending request for
        // the next walk.
        return false;
    }
    if (tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_DIRTY, &level) !=
        TESSELT_SUCCESS) {
        level = TESSELT_RENDER_STATE_DIRTY_FULL;
    }
    const bool cursorVisible = cursor.in_viewport != 0 && cursor.visible != 0;
    // Any difference in this key counts as a cursor change, blinking and style as much as
    // position.
    const CursorKey key{cursorVisible, cursor.viewport_x, cursor.viewport_y, cursor.visual_style,
                        cursor.blinking != 0};

    // Reading and clearing in one step means a request made after this point is kept for the next
    // frame instead of being lost.
    const bool cursorRedraw = cursorRedraw_.exchange(false, std::memory_order_relaxed);
    // A cursor change alone needs a new header but no new text: the level goes up to partial, and
    // the rows keep their own dirty flags.
    if (level == TESSELT_RENDER_STATE_DIRTY_NONE && (lastCursor_ != key || cursorRedraw))
        level = TESSELT_RENDER_STATE_DIRTY_PARTIAL;
    const bool bidiChanged = bidiSettingChanged_.exchange(false);
    // None of these changes has to mark a core row dirty, yet each can alter how clean rows look.
    // On the first frame there is no earlier colour pair to match, which also gives a full frame.
    if (bidiChanged || prepared.maskRevision != lastRenderedOutputMaskRevision_ ||
        lastFrameColors_ != prepared.colors) {
        level = TESSELT_RENDER_STATE_DIRTY_FULL;
    }
    // The fold view's rows can change without any core row changing (folds, its scrolling).
    if (prepared.foldView != lastFrameFolded_ ||
        (prepared.foldView && prepared.foldViewKey != lastFoldViewKey_)) {
        level = TESSELT_RENDER_STATE_DIRTY_FULL;
    }
    // Past this line the walk is sure to draw, so only now may the remembered values be replaced.
    // Replacing them before a return of false would hide a change that was never drawn.
    if (level == TESSELT_RENDER_STATE_DIRTY_NONE && !force) return false;
    lastRenderedOutputMaskRevision_ = prepared.maskRevision;
    lastCursor_ = key;
    lastFrameColors_ = prepared.colors;

    FrameHeader header;
    header.cols = columns;
    header.rows = rows;
    header.foreground = prepared.colors.first;
    header.background = prepared.colors.second;
    header.cursor.visible = cursorVisible;
    header.cursor.inViewport = cursor.in_viewport != 0;
    header.cursor.col = cursor.viewport_x;
    header.cursor.row = cursor.viewport_y;
    header.cursor.style = cursorStyle(cursor.visual_style);
    header.cursor.blinking = cursor.blinking != 0;
    if (colors.cursor_present != 0) header.cursor.color = rgb(colors.cursor);

    if (prepared.foldView) {
        lastFrameFolded_ = true;
        lastFoldViewKey_ = prepared.foldViewKey;
        // Bidi state is kept per core row, and the fold view's row numbers do not match those. It
        // is reset and published before the fold rows are drawn.
        resetBidiRows(rows);
        publishBidiMaps();
        visitFoldedFrame(header, colors, prepared.foldViewKey.rows, visitor);
        // Clean flags do no harm when the fold view closes: lastFrameFolded_ makes the next
        // ordinary frame a full one.
        clearRenderStateDirty();
        return true;
    }
    // Content that moved up keeps its rows: the visitor moves what it drew. Right-to-left rows
    // are laid out per wrapped line, which a move can cut: those frames are drawn in full.
    std::uint16_t scrolled = 0;
    if (level == TESSELT_RENDER_STATE_DIRTY_PARTIAL &&
        tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_SCROLLED_ROWS, &scrolled) !=
            TESSELT_SUCCESS) {
        scrolled = 0;
    }
    // With 40 rows, a scroll of 10 leaves 30 drawn rows to move; a scroll of 40 leaves none, so
    // the frame is drawn in full.
    const bool movable = scrolled == 0 || (scrolled < rows && !bidiRowsLaidOut());
    // After a fold view frame the visitor holds fold rows, which cannot serve as the base for a
    // partial update.
    const bool partial = level == TESSELT_RENDER_STATE_DIRTY_PARTIAL && !force &&
                         !lastFrameFolded_ && movable;
    header.damage = partial ? FrameDamage::partial : FrameDamage::full;
    header.scrolledRows = partial ? scrolled : 0;
    lastFrameFolded_ = false;
    // An excluded row is sent without cells, and a cursor drawn there would still give away a
    // position inside it.
    if (header.cursor.inViewport && inRanges(prepared.masked, header.cursor.row)) {
        header.cursor.visible = false;
        header.cursor.inViewport = false;
    }
    visitor.beginFrame(header);

    // On the alternate screen rows are drawn as the grid has them, without layout per wrapped
    // line.
    const bool layout = bidiEnabled() && !prepared.alternateScreen;
    // Clean rows take their maps from the previous frame. That works only if that frame's state is
    // still indexed by the same rows; otherwise it starts over at the current row count.
    if (!(partial && layout && bidiRowState_.size() == rows)) resetBidiRows(rows);
    // The cursor's row gets no gutter marker. -1 matches no row when the cursor is outside the
    // viewport.
    const int exceptRow = cursor.in_viewport != 0 ? cursor.viewport_y : -1;

    // The rows of the current wrapped line held for layout, and whether a dirty one is among them.
    std::vector<CapturedRow> group;
    bool groupNeedsLayout = false;
    // Set once a row of the current wrapped line was captured. Its later rows are then captured
    // too, even clean ones, because they may belong to a group that needs a new layout.
    bool lineCaptured = false;
    // Closes the current wrapped line: finds a map for each held row, emits the rows in order and
    // empties the capture buffers. Held rows refer to those buffers by index, so the buffers may
    // be emptied only after the rows are emitted.
    auto flushGroup = [&] {
        if (!group.empty()) {
            std::vector<std::optional<BidiRowMap>> maps(group.size());
            if (groupNeedsLayout) {
                std::vector<std::vector<BidiLayout::Cell>> cells;
                for (const CapturedRow& held : group)
                    cells.push_back(capture_.bidiCells(held.cellsFrom, held.cellsTo));
                maps = BidiLayout::rowMaps(cells, columns);
            } else {
                // No held row is dirty, so the maps of the earlier frame still fit and the layout
                // is not computed again.
                for (std::size_t i = 0; i < group.size(); ++i)
                    maps[i] = bidiMaps_[group[i].descriptor.row];
            }
            for (std::size_t i = 0; i < group.size(); ++i) {
                const CapturedRow& held = group[i];
                const std::uint16_t r = held.descriptor.row;
                // Set for the whole group, including rows without right-to-left text of their own,
                // so the next frame captures them again together with their line.
                bidiRowState_[r] = true;
                if (bidiMaps_[r] != maps[i]) {
                    bidiMaps_[r] = maps[i];
                    bidiMapsChanged_ = true;
                }
                // One dirty row redraws its whole group, since an edit can reorder text on the
                // others. If a right-to-left line covers rows 5 to 7 and only row 6 changed, all
                // three begin as dirty.
                if (visitor.beginRow(r, groupNeedsLayout)) {
                    emitRow(visitor, held.descriptor, maps[i] ? &*maps[i] : nullptr, held.cellsFrom,
                            held.cellsTo);
                }
            }
        }
        group.clear();
        groupNeedsLayout = false;
        lineCaptured = false;
        capture_.removeAll();
    };

    // The iterator and r advance together on every path, `continue` included; r is what ties the
    // core's row to masks, maps and the visitor.
    for (std::uint16_t r = 0; tesselt_render_state_row_iterator_next(core_.rowIterator()); ++r) {
        if (inRanges(prepared.masked, r)) {
            // Held rows above go out first, so the visitor still gets rows from top to bottom.
            if (layout) flushGroup();
            setBidiRow(r, std::nullopt, false);
            (void)visitor.beginRow(r, true);
            continue;
        }
        // A flag that cannot be read counts as dirty: an extra redraw is better than stale text.
        const bool dirty =
            partial ? rowData<bool>(core_.rowIterator(), TESSELT_RENDER_STATE_ROW_DATA_DIRTY)
                          .value_or(true)
                    : true;
        const std::optional<std::uint64_t> word =
            rowData<std::uint64_t>(core_.rowIterator(), TESSELT_RENDER_STATE_ROW_DATA_ROW);
        const bool continuation =
            word && rowWordField<bool>(*word, TESSELT_ROW_WRAP_CONTINUATION).value_or(false);

        if (!layout) {
            // The visitor decides by its answer whether the cells are read at all, so a clean row
            // it has kept costs no capture.
            if (visitor.beginRow(r, dirty)) {
                const CapturedRow captured =
                    captureRow(r, word, continuation, dirty, exceptRow, header.foreground,
                               colors.palette, false);
                emitRow(visitor, captured.descriptor, nullptr, captured.cellsFrom,
                        captured.cellsTo);
            }
            // Without layout nothing is held, so the buffers never carry more than one row.
            capture_.removeAll();
            continue;
        }

        if (!continuation) flushGroup();
        // A clean row that was laid out before is captured again, because a dirty row further down
        // the same line may still change its layout.
        const bool hadRTL = r < bidiRowState_.size() && bidiRowState_[r];
        if (dirty || hadRTL || lineCaptured) {
            const CapturedRow captured =
                captureRow(r, word, continuation, dirty, exceptRow, header.foreground,
                           colors.palette, true);
            lineCaptured = true;
            // The group opens at the first right-to-left row of a line, and the line's later rows
            // join it whatever their text. Rows before it have already been emitted without a map.
            if (captured.descriptor.rightToLeft || !group.empty()) {
                group.push_back(captured);
                if (dirty) groupNeedsLayout = true;
                continue;
            }
            setBidiRow(r, std::nullopt, false);
            // A row that loses its layout is redrawn even when clean. If row 5 changes from Hebrew
            // to Latin, its continuation on row 6 has not changed but was drawn through a map that
            // no longer applies.
            if (visitor.beginRow(r, dirty || hadRTL)) {
                emitRow(visitor, captured.descriptor, nullptr, captured.cellsFrom,
                        captured.cellsTo);
            }
            continue;
        }
        // Clean rows in a line with nothing captured so far, and no layout from before. They are
        // captured only if the visitor asks, and need no search for right-to-left text.
        if (visitor.beginRow(r, false)) {
            // Captured after the held rows (if any), so their cells stay where they are.
            const CapturedRow captured =
                captureRow(r, word, continuation, false, exceptRow, header.foreground,
                           colors.palette, false);
            emitRow(visitor, captured.descriptor, nullptr, captured.cellsFrom, captured.cellsTo);
        }
    }
    // No row follows the last line to close it, so its held rows go out here.
    if (layout) flushGroup();

    const std::uint64_t maskRevisionAfter =
        locked([&] { return exclusions_.state().outputMaskRevision; });
    // The exclusions changed during the walk, so rows already sent may show text that is now
    // excluded. Beginning again without rows blanks the frame. The remembered revision is still
    // the old one, which makes the next walk a full one.
    if (maskRevisionAfter != prepared.maskRevision) {
        resetBidiRows(rows);
        FrameHeader blank = header;
        blank.cursor.visible = false;
        blank.damage = FrameDamage::full;
        visitor.beginFrame(blank);
    }
    // Published after the check above, so that a blanked frame publishes the reset maps and not
    // those of the rows it withdrew.
    publishBidiMaps();
    visitor.endFrame();
    clearRenderStateDirty();
    return true;
}

// Appends the row's cells and code points to capture_ and returns them as an index range. Indices
// stay right when the buffers grow for later rows, which pointers would not.
CapturedRow TerminalEngine::captureRow(std::uint16_t row, std::optional<std::uint64_t> rowWord,
                                       bool isWrapContinuation, bool dirty, int exceptRow,
                                       RGB defaultForeground, const TesseltColorRgb* palette,
                                       bool detectRTL) {
    CapturedRow captured;
    captured.descriptor.row = row;
    captured.descriptor.dirty = dirty;
    if (rowWord) {
        const std::uint32_t prompt =
            rowWordField<std::uint32_t>(*rowWord, TESSELT_ROW_SEMANTIC_PROMPT).value_or(0);
        // Only the first row of a wrapped line can carry the marker, so a long prompt gets one and
        // not one per row.
        captured.descriptor.gutter = row != exceptRow && !isWrapContinuation && prompt == 1;
    }
    captured.cellsFrom = capture_.cells.size();
    TesseltRenderStateRowCells cells = core_.rowCells();
    // Without this row's cells the reused cell object would still hold the previous row's.
    if (tesselt_render_state_row_iterator_get(core_.rowIterator(),
                                              TESSELT_RENDER_STATE_ROW_DATA_CELLS, &cells) != 0) {
        // Equal bounds make an empty range: the row is still begun, but emits no cells.
        captured.cellsTo = capture_.cells.size();
        return captured;
    }
    // Cheaper reads where the answer is known: a row without a selected range has no selected
    // cell, and the cell word tells whether a cell has text or a style.
    TesseltRowSelection selection{};
    selection.size = sizeof selection;
    const bool rowHasSelection =
        tesselt_render_state_row_iterator_get(
            core_.rowIterator(), TESSELT_RENDER_STATE_ROW_DATA_SELECTION, &selection) == 0;
    bool hasRTL = false;
    for (std::uint16_t column = 0; tesselt_render_state_row_cells_next(core_.rowCells());
         ++column) {
        const std::uint64_t word =
            cellData<std::uint64_t>(core_.rowCells(), TESSELT_RENDER_STATE_CELL_DATA_CELL)
                .value_or(0);
        const std::uint32_t wide =
            cellWordField<std::uint32_t>(word, TESSELT_CELL_WIDE).value_or(0);
        // These values give no cell of their own. The column counter still advances, so the cells
        // after them keep their grid column.
        if (wide == 2 || wide == 3) continue;
        CellFlags flags;
        std::optional<RGB> lineColor;
        if (wide == 1) flags.insert(CellFlags::wide);
        const bool styled = cellWordField<bool>(word, TESSELT_CELL_HAS_STYLE).value_or(false);
        if (styled) {
            const auto style = cellData<std::array<std::uint64_t, 2>>(
                core_.rowCells(), TESSELT_RENDER_STATE_CELL_DATA_STYLE);
            // The style's flag word: the flags and the underline kind, above word 1's colour.
            if (style) {
                // The cast keeps bits 32 to 47 of word 1: 0x0000000500000000 gives 5. The lower
                // half is left for underlineColor.
                flags.insert(
                    CellFlags::fromStyle(static_cast<std::uint16_t>((*style)[1] >> 32)).rawValue);
                if (flags.contains(CellFlags::underline))
                    lineColor = underlineColor((*style)[1], palette);
            }
        }
        if (rowHasSelection &&
            cellData<bool>(core_.rowCells(), TESSELT_RENDER_STATE_CELL_DATA_SELECTED)
                .value_or(false)) {
            flags.insert(CellFlags::selected);
        }
        const auto fg =
            cellData<TesseltColorRgb>(core_.rowCells(), TESSELT_RENDER_STATE_CELL_DATA_FOREGROUND);
        const auto bg =
            cellData<TesseltColorRgb>(core_.rowCells(), TESSELT_RENDER_STATE_CELL_DATA_BACKGROUND);
        const bool hasText = cellWordField<bool>(word, TESSELT_CELL_HAS_TEXT).value_or(false);
        const auto start = static_cast<std::int32_t>(capture_.codepoints.size());
        std::int32_t count = 0;
        if (hasText) {
            // A usual cluster fits the local buffer; a longer one is read again at its length.
            std::uint32_t local[kInlineCodepoints];
            // For a cluster of 3 code points the core sets len to 3 and 3 are appended; for 12 it
            // reports that the space is too small, and len tells how much is needed.
            TesseltCellText text{local, kInlineCodepoints, 0};
            TesseltResult read = tesselt_render_state_row_cells_get(
                core_.rowCells(), TESSELT_RENDER_STATE_CELL_DATA_CODEPOINTS, &text);
            if (read == 0) {
                count =
                    static_cast<std::int32_t>(std::min<std::uint64_t>(text.len, kInlineCodepoints));
                capture_.codepoints.insert(capture_.codepoints.end(), local, local + count);
            } else if (read == TESSELT_OUT_OF_SPACE) {
                const std::uint64_t needed = text.len;
                // The buffer grows before its address is taken, since growing can move it. The
                // second read then writes straight into place.
                capture_.codepoints.resize(static_cast<std::size_t>(start) + needed);
                text = TesseltCellText{capture_.codepoints.data() + start, needed, 0};
                read = tesselt_render_state_row_cells_get(
                    core_.rowCells(), TESSELT_RENDER_STATE_CELL_DATA_CODEPOINTS, &text);
                if (read == 0) count = static_cast<std::int32_t>(std::min(text.len, needed));
                // Cuts the buffer back to what was read. After a failed read count is 0, so no
                // unfilled code points stay behind for a later cell.
                capture_.codepoints.resize(static_cast<std::size_t>(start + count));
            }
        }
        // A blank cell still matters when it has a background, is selected or is inverse, as each
        // of these fills the cell with a colour.
        if (count == 0 && !bg && !flags.contains(CellFlags::selected) &&
            !flags.contains(CellFlags::inverse)) {
            continue;  // nothing to draw
        }
        // Looks only at this cell's code points, and stops looking once the row is known to have
        // right-to-left text.
        if (detectRTL && !hasRTL) {
            hasRTL = std::any_of(capture_.codepoints.begin() + start, capture_.codepoints.end(),
                                 BidiLayout::requiresReordering);
        }
        capture_.cells.push_back(
            CapturedCell{column, start, count, fg ? RGB{fg->r, fg->g, fg->b} : defaultForeground,
                         bg ? std::optional(RGB{bg->r, bg->g, bg->b}) : std::nullopt, flags,
                         lineColor});
    }
    captured.descriptor.rightToLeft = hasRTL;
    captured.cellsTo = capture_.cells.size();
    return captured;
}

// The marker and the row's layout go to the visitor before the first cell, so it can place cells
// by the map as they arrive. A null map means grid order.
void TerminalEngine::emitRow(FrameVisitor& visitor, const RowDescriptor& row, const BidiRowMap* map,
                             std::size_t cellsFrom, std::size_t cellsTo) {
    if (row.gutter) visitor.foldMarker(row.row, false);
    if (map != nullptr) visitor.rowLayout(row.row, *map);
    // With no code points captured there is no array to offset into; such cells have a count of 0
    // and get a null pointer.
    const std::uint32_t* base = capture_.codepoints.empty() ? nullptr : capture_.codepoints.data();
    for (std::size_t i = cellsFrom; i < cellsTo; ++i) {
        const CapturedCell& cell = capture_.cells[i];
        visitor.visitCell(cell.col, row, base == nullptr ? nullptr : base + cell.start,
                          static_cast<std::size_t>(cell.count), cell.fg, cell.bg, cell.flags,
                          cell.underlineColor);
    }
}

}  // namespace TermEngine
