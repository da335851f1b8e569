/*
 * Packs cell backgrounds and simple glyphs into one texel per cell and makes one rectangle per row
 * to show them. After the early refusals, take paints the backgrounds, finds each held row's
 * coloured span, and lets glyphs claim cells while every quad drawn later closes the cells it
 * touches. Only when all claims are in does a second pass write the sole glyph of each open cell
 * into its texel and list the remaining foreground quads as runs. The phases share member arrays
 * indexed by cell or by row, so their order matters. The contents are meaningful only after take
 * returns true.
 */
#include "TermRender/frame/CellGrid.h"

#include <algorithm>
#include <cmath>

#include "TermRender/frame/PixelRules.h"

namespace TermRender {
namespace {

bool whole(float value) {
    return std::isfinite(value) && std::floor(value) == value;
}

using PixelRules::stored;

// Red is the lowest byte and alpha the highest, the order the Texel fields promise.
std::uint32_t packed(Float4 colour) {
    return stored(colour.x) | stored(colour.y) << 8 | stored(colour.z) << 16 |
           stored(colour.w) << 24;
}

std::uint32_t opaqueTexel(Float4 colour) {
    return packed({colour.x, colour.y, colour.z, 1.0f});
}

}  // namespace

// An empty run has count 0, so no column passes and a row without a rectangle can hold no glyph.
// Relies on columns_ and spans_ being set for the current frame.
bool CellGrid::inSpan(std::size_t cell) const {
    const Run& span = spans_[cell / columns_];
    const std::size_t column = cell % columns_;
    return column >= span.first && column < span.first + span.count;
}

void CellGrid::release() {
    texels_ = {};
    heldRows_ = {};
    claims_ = {};
    places_ = {};
    spans_ = {};
    kept_ = {};
    keptStart_ = {};
    quads_ = {};
}

// The height of 0 is not used, since a full region skips the redraw-size test.
bool CellGrid::take(const FrameBuilder& frame) {
    RedrawRegion everything;
    everything.setFull();
    return take(frame, everything, 0);
}

// A false return can come after some members were rewritten and others left from an earlier frame,
// so callers must then draw without the grid rather than ask holdsRow or quads.
bool CellGrid::take(const FrameBuilder& frame, const RedrawRegion& region, int height) {
    heldGlyphs_ = 0;
    kept_.clear();
    keptStart_.clear();
    if (!frame.atlas) return false;
    const Float2 cellSize{frame.atlas->metrics().cellWidth, frame.atlas->metrics().cellHeight};
    const Float2 padding = frame.padding;
    const auto& rowBackgrounds = frame.rowBackgrounds();
    const auto& rowForegrounds = frame.rowForegrounds();
    const std::size_t columns = frame.cachedGrid().cols;
    const std::size_t rows = rowBackgrounds.size();
    // Equal row counts let the later loops index both lists with one row number. The negated
    // comparisons also refuse NaN sizes.
    if (columns == 0 || rows == 0 || columns > sideLimit || rows > sideLimit || !(cellSize.x > 0) ||
        !(cellSize.y > 0) || !whole(cellSize.x) || !whole(cellSize.y) || !whole(padding.x) ||
        !whole(padding.y) || rowForegrounds.size() != rows)
        return false;
    const std::size_t cells = columns * rows;
    if (!region.full()) {
        int redrawn = 0;
        for (const auto& band : region.clipped(height)) redrawn += band.bottom - band.top;
        // For a target 600 pixels high, bands adding up to 150 rows go on, while 149 rows (596
        // after multiplying) are refused.
        if (redrawn * rowsPerRedrawnRow < height) return false;
    }

    // Too few cell backgrounds to stand for, whichever rows qualify: nothing is built (an idle
    // frame's cursor and prompt, text without backgrounds).
    std::size_t backgroundQuads = 0;
    for (const auto& quads : rowBackgrounds) backgroundQuads += quads.size();
    if (backgroundQuads * cellsPerHeldQuad < cells) {
        // A screen that has stopped being coloured keeps no grid-sized storage.
        release();
        return false;
    }

    columns_ = static_cast<std::uint16_t>(columns);
    rows_ = static_cast<std::uint16_t>(rows);
    cellWidth_ = static_cast<std::int32_t>(cellSize.x);
    cellHeight_ = static_cast<std::int32_t>(cellSize.y);
    // A cell without a colour of its own shows the frame's background, as the cleared target
    // would: the rectangle is opaque and is drawn without blending.
    const Texel background{opaqueTexel(frame.backgroundColor()), 0, 0, 0};
    texels_.assign(cells, background);
    heldRows_.assign(rows, false);
    std::size_t heldQuads = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        const std::span<const Quad> quads(rowBackgrounds[row]);
        const float top = padding.y + static_cast<float>(row) * cellSize.y;
        Texel* line = texels_.data() + row * columns;
        // An empty row passes, as all_of is true for no quads: it is held, adds nothing to
        // heldQuads and gets no rectangle. Otherwise the test paints while it checks and stops at
        // the first unfit quad, so a failing row has to be wiped afterwards.
        const bool held = std::all_of(quads.begin(), quads.end(), [&](const Quad& quad) {
            if (quad.mode != Quad::solid || quad.color.w != 1.0f || quad.origin.y != top ||
                quad.size.y != cellSize.y)
                return false;
            const float at = (quad.origin.x - padding.x) / cellSize.x;
            const float width = quad.size.x / cellSize.x;
            if (!whole(at) || at < 0 || (width != 1.0f && width != 2.0f) ||
                at + width > static_cast<float>(columns))
                return false;
            const auto first = static_cast<std::size_t>(at);
            // Later quads of a cell lie over earlier ones, as drawn.
            for (std::size_t cell = first; cell < first + static_cast<std::size_t>(width); ++cell)
                line[cell].background = opaqueTexel(quad.color);
            return true;
        });
        if (!held) {
            std::fill_n(line, columns, background);
            continue;
        }
        heldRows_[row] = true;
        heldQuads += quads.size();
    }
    // Counted again over held rows only, since the first count took in rows that have now been
    // refused.
    if (heldQuads == 0 || heldQuads * cellsPerHeldQuad < cells) return false;

    // Each held row's rectangle spans its cells from the first to the last with a background of
    // their own: the rest of the row is the cleared target's already, and a software rasteriser
    // pays for every pixel a rectangle shades (text without backgrounds costs it less as quads).
    spans_.assign(rows, Run{});
    // Cells are compared by colour, so one painted in exactly the frame's background does not
    // widen the span. With colour in columns 2 and 5 alone, the run is first 2, count 4, and
    // columns 3 and 4 show the background inside it.
    for (std::size_t row = 0; row < rows; ++row) {
        if (!heldRows_[row]) continue;
        const Texel* line = texels_.data() + row * columns;
        const auto coloured = [&](const Texel& texel) {
            return texel.background != background.background;
        };
        const Texel* first = std::find_if(line, line + columns, coloured);
        if (first == line + columns) continue;
        // The backward search ends at first, which is itself coloured, so it always finds a cell;
        // base() then gives the position just past it.
        const Texel* end = std::find_if(std::make_reverse_iterator(line + columns),
                                        std::make_reverse_iterator(first), coloured)
                               .base();
        spans_[row] = {static_cast<std::uint32_t>(first - line),
                       static_cast<std::uint32_t>(end - first)};
    }

    // The glyphs: each held row's candidates claim their cells; every quad drawn after the
    // rectangle closes the cells it covers (it would be drawn in another order than the glyph).
    claims_.assign(cells, 0);
    places_.clear();
    const bool glyphBoxesFit = cellSize.x <= glyphBoxLimit && cellSize.y <= glyphBoxLimit;
    const QImage& coverage = frame.atlas->grayTexture().image();
    for (std::size_t row = 0; row < rows; ++row) {
        const bool held = heldRows_[row] && glyphBoxesFit;
        for (const Quad& quad : rowForegrounds[row]) {
            std::optional<GlyphPlace> place =
                quad.mode == Quad::coverage ? placeOf(quad, padding, coverage) : std::nullopt;
            const bool candidate = held && place && inSpan(static_cast<std::size_t>(place->cell));
            // One entry is pushed for each foreground quad of these rows, fit or not, so that the
            // second pass can walk places_ in step with the quads. Both passes must use the same
            // row condition.
            if (held) places_.push_back(candidate ? *place : GlyphPlace{});
            if (!candidate) {
                // A glyph that was placed closes only its trimmed box, so its empty margin does
                // not shut neighbouring cells; other quads close everything they cover.
                close(place ? place->box : boxOf(quad, padding));
            } else if (claims_[static_cast<std::size_t>(place->cell)] < 2) {
                ++claims_[static_cast<std::size_t>(place->cell)];
            }
        }
        // These backgrounds are drawn after the rectangles, so a glyph held beneath them would be
        // painted over.
        if (!heldRows_[row])
            for (const Quad& quad : rowBackgrounds[row]) close(boxOf(quad, padding));
    }
    for (const auto* list : {&frame.highlightBackgrounds(), &frame.overlayBackgrounds(),
                             &frame.overlayForegrounds(), &frame.suggestionForegrounds()})
        for (const Quad& quad : *list) close(boxOf(quad, padding));

    // One extra entry ends the last row, so row r owns the runs from keptStart_[r] up to
    // keptStart_[r + 1].
    keptStart_.reserve(rows + 1);
    std::size_t candidate = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        keptStart_.push_back(kept_.size());
        const std::span<const Quad> quads(rowForegrounds[row]);
        if (!heldRows_[row] || !glyphBoxesFit) {
            // A row outside the claims pass keeps its whole list as one run and has no entries in
            // places_, so candidate must not advance.
            if (!quads.empty()) kept_.push_back({0, static_cast<std::uint32_t>(quads.size())});
            continue;
        }
        for (std::size_t index = 0; index < quads.size(); ++index) {
            const GlyphPlace& place = places_[candidate++];
            // This glyph made a claim itself, so a count of 1 proves that no other glyph claimed
            // the cell and no later quad touched it.
            if (place.cell >= 0 && claims_[static_cast<std::size_t>(place.cell)] == 1) {
                Texel& texel = texels_[static_cast<std::size_t>(place.cell)];
                const auto column =
                    static_cast<std::int32_t>(static_cast<std::size_t>(place.cell) % columns);
                const auto cellRow =
                    static_cast<std::int32_t>(static_cast<std::size_t>(place.cell) / columns);
                const auto inCellX =
                    static_cast<std::uint32_t>(place.box.left - column * cellWidth_);
                const auto inCellY =
                    static_cast<std::uint32_t>(place.box.top - cellRow * cellHeight_);
                texel.foreground = packed(quads[index].color);
                texel.atlasAt =
                    static_cast<std::uint32_t>(place.u) | static_cast<std::uint32_t>(place.v) << 16;
                // Each part fits a byte because glyphBoxesFit limits the cell to 255 pixels a
                // side. In a 10 x 20 cell at column 3, row 1, a box from (32, 25) to (38, 37)
                // gives x 2, y 5, width 6 and height 12, packed as 0x0c060502.
                texel.glyphBox = inCellX | inCellY << 8 |
                                 static_cast<std::uint32_t>(place.box.right - place.box.left)
                                     << 16 |
                                 static_cast<std::uint32_t>(place.box.bottom - place.box.top) << 24;
                ++heldGlyphs_;
                continue;
            }
            // Kept quads 0, 1 and 3 become the runs {0, 2} and {3, 1}. The size test stops a run
            // of the previous row from being extended: if that row ended with {0, 2} and this
            // row's first kept quad is 2, the indices would seem to join up.
            if (kept_.size() > keptStart_.back() &&
                kept_.back().first + kept_.back().count == index) {
                ++kept_.back().count;
            } else {
                kept_.push_back({static_cast<std::uint32_t>(index), 1});
            }
        }
    }
    keptStart_.push_back(kept_.size());
    quads_.clear();
    for (std::size_t row = 0; row < rows; ++row) {
        if (spans_[row].count == 0) continue;
        const Float2 at{static_cast<float>(spans_[row].first) * cellSize.x,
                        static_cast<float>(row) * cellSize.y};
        // With padding 8, cells of 10 x 20 and a run of first 2, count 4 in row 1, the rectangle
        // starts at (28, 28) and is 40 x 20, while its uv runs from (20, 20) to (60, 40). Padding
        // moves the position but not the uv.
        Quad quad;
        quad.origin = {padding.x + at.x, padding.y + at.y};
        quad.size = {static_cast<float>(spans_[row].count) * cellSize.x, cellSize.y};
        quad.uv = {at.x, at.y, at.x + quad.size.x, at.y + quad.size.y};
        quad.color = {1, 1, 1, 1};
        quad.mode = Quad::cellGrid;
        quads_.push_back(quad);
    }
    return true;
}

// A quad without a positive size yields an empty box, which close ignores. Clamping comes before
// the cast because converting an out-of-range float to an integer is undefined.
CellGrid::Box CellGrid::boxOf(const Quad& quad, Float2 padding) {
    if (!(quad.size.x > 0) || !(quad.size.y > 0)) return {};
    const auto [left, right] = PixelRules::coveredPixels(quad.origin.x - padding.x, quad.size.x);
    const auto [top, bottom] = PixelRules::coveredPixels(quad.origin.y - padding.y, quad.size.y);
    // Far outside the grid is as good as just outside it.
    const auto clamped = [](float value) {
        return static_cast<std::int32_t>(std::clamp(value, -1.0f, 65'536.0f));
    };
    return {clamped(left), clamped(top), clamped(right), clamped(bottom)};
}

// The right and bottom edges are exclusive, hence the to - 1: with cells 10 wide, a box from 8 to
// 20 closes columns 0 and 1, and one ending at 21 closes column 2 as well. A box wholly outside
// the grid ends with last below first, so its loop does not run.
void CellGrid::close(Box box) {
    const auto cellsAcross = [](std::int32_t from, std::int32_t to, std::int32_t size,
                                std::int32_t count) {
        const std::int32_t first = from < 0 ? 0 : from / size;
        const std::int32_t last = to <= 0 ? -1 : std::min((to - 1) / size, count - 1);
        return std::pair{first, last};
    };
    if (box.right <= box.left || box.bottom <= box.top) return;
    const auto [firstColumn, lastColumn] = cellsAcross(box.left, box.right, cellWidth_, columns_);
    const auto [firstRow, lastRow] = cellsAcross(box.top, box.bottom, cellHeight_, rows_);
    for (std::int32_t row = firstRow; row <= lastRow; ++row)
        for (std::int32_t column = firstColumn; column <= lastColumn; ++column)
            claims_[static_cast<std::size_t>(row) * columns_ + static_cast<std::size_t>(column)] =
                2;
}

// Succeeds only if reading the atlas from the cell's texel gives the same pixels as drawing the
// quad. It divides by the cell size and compares with columns_ and rows_, so take must have set
// those first.
std::optional<CellGrid::GlyphPlace> CellGrid::placeOf(const Quad& quad, Float2 padding,
                                                      const QImage& coverage) const {
    if (!whole(quad.origin.x) || !whole(quad.origin.y) || !whole(quad.size.x) ||
        !whole(quad.size.y) || !(quad.size.x > 0) || !(quad.size.y > 0) ||
        quad.size.x > glyphBoxLimit || quad.size.y > glyphBoxLimit ||
        std::abs(quad.origin.x) > 65'536 || std::abs(quad.origin.y) > 65'536)
        return std::nullopt;
    // Texel for pixel: the quad samples exactly the atlas rectangle of its own size.
    const auto atlasSize = static_cast<float>(coverage.width());
    const float u = quad.uv.x * atlasSize, v = quad.uv.y * atlasSize;
    // The far uv edge must lie exactly one quad size from the near edge, which rules out scaled or
    // mirrored glyphs. In an atlas 1024 wide, u = 256 with a quad 8 wide needs uv.z to be 264 /
    // 1024.
    if (!whole(u) || !whole(v) || u < 0 || v < 0 || u + quad.size.x > atlasSize ||
        v + quad.size.y > static_cast<float>(coverage.height()) ||
        quad.uv.z * atlasSize - u != quad.size.x || quad.uv.w * atlasSize - v != quad.size.y)
        return std::nullopt;
    const Box full{static_cast<std::int32_t>(quad.origin.x - padding.x),
                   static_cast<std::int32_t>(quad.origin.y - padding.y),
                   static_cast<std::int32_t>(quad.origin.x - padding.x + quad.size.x),
                   static_cast<std::int32_t>(quad.origin.y - padding.y + quad.size.y)};
    // The cell under the bitmap's centre.
    const std::int32_t middleX = full.left + full.right, middleY = full.top + full.bottom;
    // Integer division rounds towards zero, so a centre slightly left of or above the grid would
    // otherwise land in column or row 0.
    if (middleX < 0 || middleY < 0) return std::nullopt;
    // The edge sums are twice the centre, which avoids halves: edges 27 and 34 with cells 10 wide
    // give 61 / 20 = column 3.
    const std::int32_t column = middleX / (2 * cellWidth_), row = middleY / (2 * cellHeight_);
    if (column >= columns_ || row >= rows_) return std::nullopt;
    GlyphPlace place;
    place.cell = static_cast<std::int64_t>(row) * columns_ + column;
    // The centre lies in the cell, so the trimmed box is never empty. Trimming on the left or top
    // moves the texel by as much: a bitmap starting at 28 in a cell starting at 30 turns u 256
    // into 258.
    place.box = {std::max(full.left, column * cellWidth_), std::max(full.top, row * cellHeight_),
                 std::min(full.right, (column + 1) * cellWidth_),
                 std::min(full.bottom, (row + 1) * cellHeight_)};
    place.u = static_cast<std::int32_t>(u) + (place.box.left - full.left);
    place.v = static_cast<std::int32_t>(v) + (place.box.top - full.top);
    // Each coordinate gets 16 bits in atlasAt, so a larger one would spill over.
    if (place.u >= 65'536 || place.v >= 65'536) return std::nullopt;
    // What lies outside the cell must be empty margin.
    for (std::int32_t y = full.top; y < full.bottom; ++y) {
        const std::uint8_t* line =
            coverage.constScanLine(static_cast<int>(v) + (y - full.top)) + static_cast<int>(u);
        const bool inside = y >= place.box.top && y < place.box.bottom;
        for (std::int32_t x = full.left; x < full.right; ++x) {
            // Jumps over the part inside the cell; the loop's own increment then continues at
            // box.right.
            if (inside && x == place.box.left) {
                x = place.box.right - 1;
                continue;
            }
            // A single covered pixel outside the cell would be lost by the rectangle, so the glyph
            // keeps its quad.
            if (line[x - full.left] != 0) return std::nullopt;
        }
    }
    return place;
}

}  // namespace TermRender
