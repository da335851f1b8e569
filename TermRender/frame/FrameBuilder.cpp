// The frame builder's walk: frame header, rows, row maps and cells.
#include "TermRender/frame/FrameBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "TermText/bidi/BidiLayout.h"
#include "TermRender/frame/FrameColors.h"

namespace TermRender {
namespace {

using TermEngine::CellFlags;

// These ASCII characters are gathered into runs, because a font may join them with their
// neighbours. The rest are drawn straight from the atlas: in "0xFF" the 0 and x enter a run, and
// each F is drawn by itself.
bool isLigatureCandidate(std::uint32_t s) {
    switch (s) {
        case '!': case '#': case '$': case '%': case '&': case '(': case ')': case '*': case '+':
        case '-': case '.': case '/': case '0': case ':': case ';': case '<': case '=': case '>':
        case '?': case '@': case '[': case '\\': case ']': case '^': case '_': case 'x': case '{':
        case '|': case '}': case '~':
            return true;
        default:
            return false;
    }
}

// Scripts whose letters change shape or position with their neighbours, such as Hebrew, Arabic and
// the Indic blocks, plus the zero-width joiners. One match sends the whole cluster to a run, so an
// emoji sequence held together by U+200D is shaped as a run too. Thai and Lao (U+0E00 to U+0EFF)
// fall between the ranges and are drawn per cluster.
bool isComplexScript(std::uint32_t s) {
    return (s >= 0x0590 && s <= 0x0DFF) || (s >= 0x0F00 && s <= 0x109F) || (s >= 0x1780 && s <= 0x18AF) ||
           (s >= 0x200C && s <= 0x200D) || (s >= 0xA840 && s <= 0xA87F) || (s >= 0xA980 && s <= 0xA9DF) ||
           (s >= 0xAA00 && s <= 0xAA5F) || (s >= 0xFB1D && s <= 0xFDFF) || (s >= 0xFE70 && s <= 0xFEFF);
}

}  // namespace

void FrameBuilder::setSearchSpans(std::span<const TermEngine::ViewportSpan> spans) {
    searchSpans_.assign(spans.begin(), spans.end());
}

void FrameBuilder::beginFrame(const TermEngine::FrameHeader& header) {
    const bool visible = header.cursor.visible;
    backgroundColor_ = floatColor(header.background);
    defaultFG_ = floatColor(header.foreground);
    // Without focus the cursor does not blink, so the off phase cannot hide it and it stays on
    // screen as a hollow block.
    cursorBlinks_ = visible && header.cursor.blinking && cursorLook.focused;
    cursor_ = visible && !(cursorBlinks_ && cursorLook.blinkOff) ? std::optional(header.cursor)
                                                                : std::nullopt;
    if (cursor_ && !cursorLook.focused) cursor_->style = TermEngine::CursorInfo::Style::hollowBlock;
    // Kept even when the cursor is hidden or in its off phase, unlike `cursor_`.
    positionedCursor_ = header.cursor.inViewport ? std::optional(header.cursor) : std::nullopt;
    cursorColor_ = header.cursor.color ? floatColor(*header.cursor.color) : defaultFG_;
    cursorDrawn_ = false;
    shapedRuns_ = 0;
    rebuiltRows_ = 0;
    frameGeneration_ = atlas->generation();
    const Grid grid{header.cols, header.rows};
    const std::pair colors{header.background, header.foreground};
    // Kept quads are reusable only if the last walk reached endFrame and the atlas generation,
    // grid and default colours are unchanged, since quads hold atlas coordinates, positions and
    // resolved colours. A scroll by the full height, say 24 of 24 rows, leaves nothing to keep and
    // also counts as full.
    fullFrame_ = !(header.damage == TermEngine::FrameDamage::partial && cacheValid_ &&
                   frameGeneration_ == cachedGeneration_ && grid == cachedGrid_ && cachedColors_ == colors &&
                   header.scrolledRows < header.rows);
    scrolledRows_ = fullFrame_ ? 0 : header.scrolledRows;
    if (accessibilityCollector)
        accessibilityCollector->beginFrame(header.cols, header.rows,
                                           visible ? std::optional(header.cursor) : std::nullopt,
                                           fullFrame_ ? TermEngine::FrameDamage::full : header.damage,
                                           scrolledRows_);
    // ensureRows may have grown the lists past the grid. They are cut back before moveRowsUp,
    // which takes the row count from their size.
    rowBackgrounds_.resize(header.rows);
    rowForegrounds_.resize(header.rows);
    rowMaps_.resize(header.rows);
    rebuiltRowList_.clear();
    if (scrolledRows_ > 0) moveRowsUp(scrolledRows_);
    if (fullFrame_) {
        for (std::size_t r = 0; r < header.rows; ++r) clearRow(r);
        rebuiltRows_ = header.rows;
        walkDamage_.setFull();
    }
    overlayBackgrounds_.clear();
    overlayForegrounds_.clear();
    runRow_ = noRunRow;
    // Stays false until endFrame sets it again, so a walk that stops halfway makes the next one
    // rebuild everything.
    cacheValid_ = false;
    cachedGeneration_ = frameGeneration_;
    cachedGrid_ = grid;
    cachedColors_ = colors;
}

// Answers whether the row is to be rebuilt; false leaves its kept quads as they are. The pending
// run is flushed first because it belongs to an earlier row.
bool FrameBuilder::beginRow(std::uint16_t row, bool dirty) {
    flushRun();
    if (fullFrame_) {
        if (accessibilityCollector) accessibilityCollector->beginRow(row);
        return true;
    }
    const bool cursorRow = cursor_ && cursor_->row == row;
    const bool movedInto = scrolledRows_ > 0 && row == 0;
    // A block cursor is baked into its row's quads, as a fill and a changed text colour. When it
    // goes from row 3 to row 5, both rows are therefore rebuilt even if neither is dirty. With no
    // previous cursor row, the last comparison is true for every row.
    if (!dirty && !cursorRow && !movedInto && previousCursorRow_ != row) return false;
    ensureRows(row);
    // Must come before clearRow: this records where the old quads were, and endFrame records the
    // new ones through `rebuiltRowList_`.
    noteRowDamage(row);
    clearRow(row);
    rebuiltRowList_.push_back(row);
    if (accessibilityCollector) accessibilityCollector->beginRow(row);
    ++rebuiltRows_;
    return true;
}

void FrameBuilder::rowLayout(std::uint16_t row, const TermEngine::BidiRowMap& map) {
    if (accessibilityCollector) accessibilityCollector->setRowMap(map, row);
    // A pending run is placed through the row's map when it is flushed, so it has to go out before
    // the map is replaced. A row that gets no map after clearRow is laid out in plain column
    // order.
    flushRun();
    ensureRows(row);
    rowMaps_[row] = map;
}

// Appends one cell's quads in painting order: fill, selection and block cursor to the row's
// backgrounds, then glyphs and lines to its foregrounds. Glyphs that go into a run appear only
// when the run is flushed.
void FrameBuilder::visitCell(std::uint16_t column, const TermEngine::RowDescriptor& rowInfo,
                             const std::uint32_t* scalars, std::size_t count, TermEngine::RGB foreground,
                             std::optional<TermEngine::RGB> background, TermEngine::CellFlags flags,
                             std::optional<TermEngine::RGB> underlineColor) {
    const std::uint16_t row = rowInfo.row;
    if (accessibilityCollector) accessibilityCollector->addCell(column, row, scalars, count, flags);
    // A cell without text still gets its fill, selection, cursor and lines.
    if (!scalars) count = 0;
    ensureRows(row);
    const TermEngine::BidiRowMap* map = mapOf(row);

    std::uint32_t first = count > 0 ? scalars[0] : 0;
    bool mirrored = false;
    // In a row with a map, a lone character that has a mirror partner is drawn by itself and kept
    // out of runs, which would receive the unswapped scalar. At a right-to-left column "(" becomes
    // ")"; at a left-to-right column of the same row it stays "(".
    if (count == 1 && map) {
        if (const auto partner = TermEngine::BidiLayout::mirrored(first)) {
            mirrored = true;
            if (TermEngine::BidiRowMap::isRightToLeft(column, *map)) first = *partner;
        }
    }

    Float4 text = floatColor(foreground);
    std::optional<Float4> fill = background ? std::optional(floatColor(*background)) : std::nullopt;
    // Inverse swaps the two colours. A cell without a background of its own takes the frame's
    // background as its text colour.
    if (flags.contains(CellFlags::inverse)) {
        text = background ? floatColor(*background) : backgroundColor_;
        fill = floatColor(foreground);
    }
    // Applied after the inverse swap, so only the text fades and the fill stays opaque.
    if (flags.contains(CellFlags::faint)) text.w *= faintAlpha;

    const GlyphAtlas::Metrics& m = atlas->metrics();
    const bool wide = flags.contains(CellFlags::wide);
    const Float2 size{wide ? 2 * m.cellWidth : m.cellWidth, m.cellHeight};
    const Float2 origin = cellOrigin(column, row);
    auto& backgrounds = rowBackgrounds_[row];
    if (fill) backgrounds.push_back(Quad::solidRect(origin, size, *fill));
    if (flags.contains(CellFlags::selected)) backgrounds.push_back(Quad::solidRect(origin, size, theme.selection));
    // The cursor fill covers both halves of a wide cell and lies over the selection. The text
    // under it takes the frame's background colour at full alpha, even if the cell is faint.
    // `cursorDrawn_` keeps appendCursorQuads from adding a second block.
    if (cursor_ && cursor_->col == column && cursor_->row == row &&
        cursor_->style == TermEngine::CursorInfo::Style::block) {
        backgrounds.push_back(Quad::solidRect(origin, size, cursorColor_));
        text = backgroundColor_;
        cursorDrawn_ = true;
    }

    auto& foregrounds = rowForegrounds_[row];
    if (count > 0 && !flags.contains(CellFlags::invisible)) {
        // 0 is plain, 1 bold, 2 italic and 3 both.
        const int variant = (flags.contains(CellFlags::italic) ? 2 : 0) + (flags.contains(CellFlags::bold) ? 1 : 0);
        // Flushing before a direct draw ends the pending run, so its glyphs enter the list ahead
        // of this cell's.
        const auto glyphs = [&](auto&& draw) {
            flushRun();
            draw();
        };
        if (count == 1 && first <= 127 && (mirrored || !isLigatureCandidate(first))) {
            glyphs([&] {
                appendGlyph(foregrounds, origin, atlas->asciiEntry(static_cast<std::uint8_t>(first), variant), text);
            });
        } else if (count == 1 && first >= 128 && atlas->spriteEntry(first)) {
            glyphs([&] { appendGlyph(foregrounds, origin, *atlas->spriteEntry(first), text); });
        } else if (first <= 127 ||
                   (!mirrored && std::any_of(scalars, scalars + count, [](std::uint32_t s) { return isComplexScript(s); }))) {
            // Reached by lone ligature candidates, by ASCII with further scalars such as combining
            // marks, and by clusters holding a complex script.
            addRunCell(column, row, scalars, count, variant, text, wide);
        } else {
            glyphs([&] {
                // Holds the possibly mirrored scalar; a span over `scalars` would draw the
                // unswapped one.
                const std::uint32_t single = first;
                const std::span<const std::uint32_t> cluster =
                    count == 1 ? std::span<const std::uint32_t>(&single, 1) : std::span(scalars, count);
                for (const GlyphAtlas::Entry& entry : atlas->clusterEntries(cluster, variant))
                    appendGlyph(foregrounds, origin, entry, text);
            });
        }
    }

    // The lines do not depend on the glyph branch, so blank and invisible cells get them too.
    if (flags.contains(CellFlags::underline)) {
        Float4 line = text;
        if (underlineColor) {
            line = floatColor(*underlineColor);
            line.w = text.w;  // faint dims it as it dims the text
        }
        appendUnderline(foregrounds, origin, wide, flags.underlineStyle(), line);
    }
    if (flags.contains(CellFlags::strikethrough))
        foregrounds.push_back(Quad::solidRect({origin.x, origin.y + m.strikeY}, {size.x, m.lineThickness}, text));
    if (flags.contains(CellFlags::overline))
        foregrounds.push_back(Quad::solidRect(origin, {size.x, m.lineThickness}, text));
}

void FrameBuilder::appendUnderline(std::vector<Quad>& list, Float2 origin, bool wide,
                                   TermEngine::UnderlineStyle style, Float4 color) {
    const GlyphAtlas::Metrics& m = atlas->metrics();
    // A patterned line repeats per cell, so a wide cell takes two.
    const auto sprite = style == TermEngine::UnderlineStyle::single ? std::nullopt : atlas->underlineEntry(style);
    if (!sprite) {
        // On whole pixels, as the sprites are: an edge on a pixel's centre is drawn differently by
        // the GPU and the CPU first frame.
        list.push_back(Quad::solidRect({origin.x, origin.y + std::round(m.underlineY)},
                                       {wide ? 2 * m.cellWidth : m.cellWidth, m.lineThickness}, color));
        return;
    }
    appendGlyph(list, origin, *sprite, color);
    if (wide) appendGlyph(list, {origin.x + m.cellWidth, origin.y}, *sprite, color);
}

// `distance` must be less than the row count, which beginFrame ensures by treating larger scrolls
// as full frames.
void FrameBuilder::moveRowsUp(std::uint16_t distance) {
    const std::size_t rows = rowBackgrounds_.size();
    const float shift = static_cast<float>(distance) * atlas->metrics().cellHeight;
    // Rotating swaps the inner lists instead of freeing them. With 5 rows and a distance of 2, old
    // row 2 becomes row 0, while old rows 0 and 1 land in rows 3 and 4 and are cleared below.
    const auto move = [&](auto& list) { std::rotate(list.begin(), list.begin() + distance, list.end()); };
    move(rowBackgrounds_);
    move(rowForegrounds_);
    move(rowMaps_);
    for (std::size_t r = 0; r < rows; ++r) {
        if (r + distance >= rows) {
            clearRow(r);
            continue;
        }
        for (Quad& quad : rowBackgrounds_[r]) quad.origin.y -= shift;
        for (Quad& quad : rowForegrounds_[r]) quad.origin.y -= shift;
    }
    // What the last frame drew is now `shift` pixels higher, except the rows that came in (and
    // row 0, which the row that left may reach into): those are drawn again.
    const GlyphAtlas::Metrics& m = atlas->metrics();
    // With a top padding of 4 and cells 20 high, this band runs from 0 to 25: row 0 ends at 24,
    // plus one pixel of margin.
    walkDamage_.add(0, static_cast<int>(std::ceil(padding.y + m.cellHeight)) + 1);
    // With 24 such rows moved by 2, the band starts at 4 + 22 * 20 - 1 = 443 and reaches past the
    // bottom of any frame.
    walkDamage_.add(static_cast<int>(std::floor(padding.y + static_cast<float>(rows - distance) * m.cellHeight)) - 1,
                    std::numeric_limits<int>::max() / 2);
    // The old cursor's quads moved with their row, so the row to repaint moves too: 7 becomes 5
    // for a distance of 2, and row 1 has left the grid.
    if (previousCursorRow_)
        previousCursorRow_ = *previousCursorRow_ >= distance
                                 ? std::optional<std::uint16_t>(*previousCursorRow_ - distance)
                                 : std::nullopt;
}

void FrameBuilder::clearRow(std::size_t row) {
    rowBackgrounds_[row].clear();
    rowForegrounds_[row].clear();
    rowMaps_[row].reset();
}

void FrameBuilder::noteRowDamage(std::size_t row) {
    walkDamage_.add(rowBackgrounds_[row]);
    walkDamage_.add(rowForegrounds_[row]);
}

// Grows the three lists together, so an index valid in one is valid in all. Growth invalidates
// references to the rows, so visitCell calls this before taking any; a later flushRun finds its
// row already there.
void FrameBuilder::ensureRows(std::size_t row) {
    if (row < rowBackgrounds_.size()) return;
    rowBackgrounds_.resize(row + 1);
    rowForegrounds_.resize(row + 1);
    rowMaps_.resize(row + 1);
}

// Null means plain column order. The pointer holds only until the map is reset or `rowMaps_` is
// resized.
const TermEngine::BidiRowMap* FrameBuilder::mapOf(std::size_t row) const {
    return row < rowMaps_.size() && rowMaps_[row] ? &*rowMaps_[row] : nullptr;
}

// Takes a logical column and answers the top left corner of the place where it is shown. Without a
// map, column 3 at padding 4 and cell width 10 starts at x = 34.
Float2 FrameBuilder::cellOrigin(int column, std::size_t row) const {
    const TermEngine::BidiRowMap* map = mapOf(row);
    const int visual = map ? TermEngine::BidiRowMap::column(column, *map) : column;
    const GlyphAtlas::Metrics& m = atlas->metrics();
    return {padding.x + static_cast<float>(visual) * m.cellWidth,
            padding.y + static_cast<float>(row) * m.cellHeight};
}

void FrameBuilder::appendGlyph(std::vector<Quad>& list, Float2 at, const GlyphAtlas::Entry& entry,
                               Float4 textColor) {
    if (entry.isEmpty) return;
    Quad quad;
    quad.origin = {at.x + entry.offset.x, at.y + entry.offset.y};
    quad.size = entry.size;
    quad.uv = entry.uv;
    // A colour glyph brings its own colours, so only the text's alpha is passed on, which lets
    // faint apply to it as well.
    quad.color = entry.isColor ? Float4{1, 1, 1, textColor.w} : textColor;
    quad.mode = entry.isColor ? Quad::colour : Quad::coverage;
    list.push_back(quad);
}

}  // namespace TermRender
