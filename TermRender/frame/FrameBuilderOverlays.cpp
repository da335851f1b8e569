// What the builder adds around the rows: cursor shapes, the link underline, fold markers,
// highlights, the inline suggestion, and the lists' copy-out.
#include <algorithm>
#include <cstring>

#include "TermRender/frame/FrameBuilder.h"

namespace TermRender {
// Draws the arrow to the left of the text area. It joins the row's own foregrounds, so it is kept,
// moved and cleared together with the row.
void FrameBuilder::foldMarker(std::uint16_t row, bool folded) {
    const std::u16string_view arrow = folded ? u"\u25B8" : u"\u25BE";
    const auto glyphs = atlas->shape(arrow, 0, true);
    // If the font yields no drawable arrow, the row simply has no marker.
    if (glyphs.empty() || glyphs.front().entry.isEmpty) return;
    const GlyphAtlas::Entry entry = glyphs.front().entry;
    const GlyphAtlas::Metrics& m = atlas->metrics();
    ensureRows(row);
    Quad quad;
    // One cell and a gap left of the text, but never closer to the edge than the gap. At cell
    // width 10, padding 20 gives 20 - 10 - 2 = 8, while padding 4 gives -8 and is raised to 2.
    quad.origin = {std::max(padding.x - m.cellWidth - foldMarkerGap, foldMarkerGap) + entry.offset.x,
                   padding.y + static_cast<float>(row) * m.cellHeight + entry.offset.y};
    quad.size = entry.size;
    quad.uv = entry.uv;
    quad.mode = entry.isColor ? Quad::colour : Quad::coverage;
    quad.color = folded ? foldedMarkerColor : unfoldedMarkerColor;
    rowForegrounds_[row].push_back(quad);
}

void FrameBuilder::endFrame() {
    if (accessibilityCollector) accessibilityCollector->endFrame();
    // The last row has no following beginRow to flush its run. This must precede the damage loop,
    // or the run's glyphs would be missing from the row's new extent.
    flushRun();
    appendLinkUnderline();
    for (const std::uint16_t row : rebuiltRowList_) noteRowDamage(row);
    rebuiltRowList_.clear();
    cacheValid_ = true;
    if (!cursor_) {
        previousCursorRow_.reset();
        return;
    }
    // Read by the next walk's beginRow, which rebuilds this row to remove the cursor. With no
    // cursor drawn there is nothing to remove, hence the reset above.
    previousCursorRow_ = cursor_->row;
    appendCursorQuads();
}

void FrameBuilder::appendLinkUnderline() {
    // `endCol` is inclusive: columns 3 to 7 are five cells, and equal ends underline one.
    if (!link || link->endCol < link->startCol) return;
    const GlyphAtlas::Metrics& m = atlas->metrics();
    const float thickness = std::max(m.lineThickness, 1.0f);
    // Neighbouring logical columns may be shown apart in a row with a map, so each cell gets its
    // own piece. Otherwise one rectangle spans the link.
    if (mapOf(link->row)) {
        for (int c = link->startCol; c <= link->endCol; ++c) {
            const Float2 at = cellOrigin(c, link->row);
            overlayForegrounds_.push_back(Quad::solidRect({at.x, at.y + m.underlineY}, {m.cellWidth, thickness}, theme.link));
        }
        return;
    }
    const Float2 at = cellOrigin(link->startCol, link->row);
    const float width = static_cast<float>(link->endCol - link->startCol + 1) * m.cellWidth;
    overlayForegrounds_.push_back(Quad::solidRect({at.x, at.y + m.underlineY}, {width, thickness}, theme.link));
}

// Runs after the cells, since it relies on `cursorDrawn_`. The shapes are one cell wide, and their
// strokes are twice the line thickness but at least 2.
void FrameBuilder::appendCursorQuads() {
    const GlyphAtlas::Metrics& m = atlas->metrics();
    const Float2 at = cellOrigin(cursor_->col, cursor_->row);
    const float w = m.cellWidth, h = m.cellHeight, k = std::max(2 * m.lineThickness, 2.0f);
    using Style = TermEngine::CursorInfo::Style;
    switch (cursor_->style) {
        case Style::bar:
            overlayForegrounds_.push_back(Quad::solidRect(at, {k, h}, cursorColor_));
            break;
        case Style::underline:
            overlayForegrounds_.push_back(Quad::solidRect({at.x, at.y + h - k}, {w, k}, cursorColor_));
            break;
        case Style::hollowBlock:
            // Top, bottom, left and right edges. They overlap at the corners, which does not show
            // because `cursorColor_` is opaque.
            overlayForegrounds_.push_back(Quad::solidRect(at, {w, k}, cursorColor_));
            overlayForegrounds_.push_back(Quad::solidRect({at.x, at.y + h - k}, {w, k}, cursorColor_));
            overlayForegrounds_.push_back(Quad::solidRect(at, {k, h}, cursorColor_));
            overlayForegrounds_.push_back(Quad::solidRect({at.x + w - k, at.y}, {k, h}, cursorColor_));
            break;
        case Style::block:
            // Only for a block that visitCell did not paint because no cell came at the cursor's
            // position. As an overlay background it still lies under the text.
            if (!cursorDrawn_) overlayBackgrounds_.push_back(Quad::solidRect(at, {w, h}, cursorColor_));
            break;
    }
}

// Needs the grid and row maps of the current walk, so it has to follow beginFrame and the rows'
// layouts.
void FrameBuilder::setHighlights(std::span<const ViewportHighlight> highlights) {
    highlightBackgrounds_.clear();
    const GlyphAtlas::Metrics& m = atlas->metrics();
    // The column budget is shared by all highlights of the frame, which bounds the quads even
    // where a map needs one per cell. Skipped highlights cost no columns but do count towards
    // `frameLimit`.
    int budget = ViewportHighlight::frameColumnLimit;
    const std::size_t considered = std::min(highlights.size(), ViewportHighlight::frameLimit);
    for (std::size_t i = 0; i < considered && budget > 0; ++i) {
        const ViewportHighlight& h = highlights[i];
        if (h.upper <= h.lower || h.lower >= cachedGrid_.cols || h.row >= cachedGrid_.rows) continue;
        // `upper` is exclusive. On an 80-column grid, 70 to 90 is cut to 10 columns, or fewer if
        // the budget is nearly spent.
        const int n = std::min({h.upper - h.lower, cachedGrid_.cols - h.lower, budget});
        if (mapOf(h.row)) {
            for (int c = h.lower; c < h.lower + n; ++c)
                highlightBackgrounds_.push_back(Quad::solidRect(cellOrigin(c, h.row), {m.cellWidth, m.cellHeight}, h.color));
        } else {
            const Float2 at{padding.x + static_cast<float>(h.lower) * m.cellWidth,
                            padding.y + static_cast<float>(h.row) * m.cellHeight};
            highlightBackgrounds_.push_back(Quad::solidRect(at, {static_cast<float>(n) * m.cellWidth, m.cellHeight}, h.color));
        }
        budget -= n;
    }
}

void FrameBuilder::setSuggestion(const std::optional<ViewportSuggestion>& suggestion) {
    suggestionForegrounds_.clear();
    // Without a drawn cursor there is no suggestion, so it also disappears in a blink's off phase.
    // Rows with a map get none.
    if (!suggestion || !cursor_ || mapOf(cursor_->row) || !positionedCursor_) return;
    const TermEngine::BidiRowMap* map = mapOf(positionedCursor_->row);
    const int column = map ? TermEngine::BidiRowMap::column(positionedCursor_->col, *map) : positionedCursor_->col;
    // A suggestion computed for another cursor position is stale and is dropped.
    if (suggestion->cursor != TerminalCursorPosition{column, positionedCursor_->row}) return;
    // A suggestion without this check counts as current.
    if (suggestion->isCurrent && !suggestion->isCurrent()) return;
    suggestionForegrounds_ = suggestion->quads(*atlas, cachedGrid_.cols, padding, defaultFG_);
}

// This and quadCount must cover the same lists as visitQuadGroups, or the totals would not match
// what is copied out.
std::size_t FrameBuilder::backgroundQuadCount() const {
    std::size_t count = highlightBackgrounds_.size() + overlayBackgrounds_.size();
    for (const auto& row : rowBackgrounds_) count += row.size();
    return count;
}

std::size_t FrameBuilder::quadCount() const {
    std::size_t count = backgroundQuadCount() + overlayForegrounds_.size() + suggestionForegrounds_.size();
    for (const auto& row : rowForegrounds_) count += row.size();
    return count;
}

std::byte* FrameBuilder::appendQuads(std::span<const Quad> quads, std::byte* cursor) {
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    // Otherwise the caller must provide room for `size_bytes()` at `cursor`.
    if (quads.empty()) return cursor;
    std::memcpy(cursor, quads.data(), quads.size_bytes());
    return cursor + quads.size_bytes();
}

void FrameBuilder::collectQuads(std::vector<Quad>& out) const {
    out.clear();
    visitQuadGroups([&](std::span<const Quad> quads) { out.insert(out.end(), quads.begin(), quads.end()); });
}

}  // namespace TermRender
