// A frame of coloured cells drawn by one rectangle a row that shades each pixel once: the cell's
// opaque background and, where the cell holds one plain glyph inside its box, that glyph's
// coverage in its colour, both looked up in a texture of one texel per cell. A screen where
// every cell has its own colours then costs the GPU a rectangle a row, not a quad per background
// and per glyph blended over it.
//
// Only rows whose background quads are all opaque solid cells on the grid are taken (a row with
// a translucent selection keeps its quads, drawn over the rectangles as before); a row's
// rectangle spans its cells from the first to the last with a background of its own. Within it
// a glyph is taken only where the rectangle draws exactly the pixels its quad would: a coverage
// glyph on whole pixels, texel for pixel, whose bitmap outside its cell's box is empty margin,
// the cell's only glyph, and no quad the rectangles do not hold touching the cell (a glyph
// reaching in from a neighbour, an underline, a highlight, the hollow cursor): those cells keep
// their glyph's quad, drawn after the rectangles in its order. Every cell not taken has the
// frame's background colour, so a rectangle is opaque and replaces what lies under it (no
// blending). Taken only when the cells and the padding are whole pixels.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "TermRender/frame/FrameBuilder.h"
#include "TermRender/frame/RedrawRegion.h"
#include "TermRender/records/Quad.h"

namespace TermRender {

class CellGrid final {
  public:
    // The texture's largest side, within what any OpenGL 3.3 driver offers; a taller frame
    // (a long screenshot) keeps every quad.
    static constexpr std::uint16_t sideLimit = 4096;
    // The grid is taken only when its backgrounds stand for at least one quad in this many
    // cells: fewer (a block cursor, a coloured prompt, a status line, text without backgrounds)
    // stay quads, as an idle window's are, and pay for no texture over the whole grid nor for
    // the rectangles' program.
    static constexpr std::size_t cellsPerHeldQuad = 4;
    // Nor for a redraw of fewer than one pixel row in this many of the target (a key's echo, a
    // blink): its few quads cost less than a texture of the whole grid.
    static constexpr int rowsPerRedrawnRow = 4;
    // A glyph's place in its cell and its size are stored in a byte each: larger cells keep
    // their glyphs' quads.
    static constexpr float glyphBoxLimit = 255;

    // One cell of the texture, as the rectangle's shader reads it (four unsigned integers).
    struct Texel {
        std::uint32_t background = 0;  // opaque RGBA, bytes in the order red, green, blue, alpha
        std::uint32_t foreground = 0;  // the glyph's straight RGBA, in the same order
        std::uint32_t atlasAt = 0;     // the glyph's top-left texel: x in the low 16 bits, y high
        std::uint32_t glyphBox = 0;    // bytes: x and y in the cell, width, height (0: no glyph)
        bool operator==(const Texel&) const = default;
    };
    static_assert(sizeof(Texel) == 16);

    // Takes what the frame as last walked (with its atlas's cells) lets the rectangles draw when
    // `region` of a target `height` pixels high is redrawn; false, with nothing taken, when the
    // backgrounds it would hold are too few (cellsPerHeldQuad), the redraw is small
    // (rowsPerRedrawnRow) or the metrics or grid do not allow it. Reuses its storage.
    bool take(const FrameBuilder& frame, const RedrawRegion& region, int height);
    // The same for a frame drawn in full.
    bool take(const FrameBuilder& frame);

    std::uint16_t columns() const { return columns_; }
    std::uint16_t rows() const { return rows_; }
    // One texel per cell, row 0 first.
    const std::vector<Texel>& texels() const { return texels_; }
    // The row's background quads are drawn by the texture, not as quads.
    bool holdsRow(std::size_t row) const { return row < heldRows_.size() && heldRows_[row]; }
    // The quads of the row's foregrounds the rectangles do not draw, as runs of the row's list
    // in its order.
    template <typename Visit>
    void visitKeptForegrounds(std::size_t row, std::span<const Quad> quads, Visit&& visit) const {
        if (row + 1 >= keptStart_.size()) {
            if (!quads.empty()) visit(quads);
            return;
        }
        for (std::size_t run = keptStart_[row]; run < keptStart_[row + 1]; ++run)
            visit(quads.subspan(kept_[run].first, kept_[run].count));
    }
    // How many glyph quads the rectangles draw.
    std::size_t heldGlyphs() const { return heldGlyphs_; }
    // The rectangles that draw the texture, drawn first (mode cellGrid; their uv the grid's
    // pixels, from 0 at its top-left corner): one a row over its cells with backgrounds.
    const std::vector<Quad>& quads() const { return quads_; }
    // The cell's width and height in pixels.
    std::int32_t cellWidth() const { return cellWidth_; }
    std::int32_t cellHeight() const { return cellHeight_; }

  private:
    struct Run {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    // Pixels [left, right) x [top, bottom) from the grid's top-left corner.
    struct Box {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    };
    // A coverage glyph placed in one cell: the part of its bitmap inside the cell's box (the
    // rest holds no coverage: the bitmap's empty margin), and that part's top-left texel.
    struct GlyphPlace {
        std::int64_t cell = -1;
        Box box;
        std::int32_t u = 0, v = 0;
    };
    // Frees the storage kept for the next frame.
    void release();
    // The cell lies in its row's rectangle.
    bool inSpan(std::size_t cell) const;
    // Marks the cells whose pixels the box covers as closed to a held glyph.
    void close(Box box);
    // The rows of pixels a quad covers, from the grid's corner.
    static Box boxOf(const Quad& quad, Float2 padding);
    // Where a glyph quad's ink lies whole in one cell, texel for pixel; none otherwise.
    std::optional<GlyphPlace> placeOf(const Quad& quad, Float2 padding,
                                      const QImage& coverage) const;

    std::uint16_t columns_ = 0;
    std::uint16_t rows_ = 0;
    std::int32_t cellWidth_ = 0;
    std::int32_t cellHeight_ = 0;
    std::vector<Texel> texels_;
    std::vector<bool> heldRows_;
    // Per cell: how many glyphs claim it, kept at 2 once a quad not held covers it.
    std::vector<std::uint8_t> claims_;
    // Per foreground quad of the held rows, in order: its place (cell -1: none).
    std::vector<GlyphPlace> places_;
    // Per row, the columns its rectangle spans (none: no rectangle, no glyph held).
    std::vector<Run> spans_;
    std::vector<Run> kept_;
    std::vector<std::size_t> keptStart_;
    std::size_t heldGlyphs_ = 0;
    std::vector<Quad> quads_;
};

// The quad groups as the GPU draws them with `grid` (when present): its rectangles first, then
// the frame's groups in their order without the background rows and the glyphs it holds.
template <typename Visit>
void visitDrawnQuadGroups(const FrameBuilder& frame, const CellGrid* grid, Visit&& visit) {
    if (!grid) {
        frame.visitQuadGroups(visit);
        return;
    }
    visit(std::span<const Quad>(grid->quads()));
    const auto& backgrounds = frame.rowBackgrounds();
    for (std::size_t row = 0; row < backgrounds.size(); ++row)
        if (!grid->holdsRow(row)) visit(std::span<const Quad>(backgrounds[row]));
    visit(std::span<const Quad>(frame.highlightBackgrounds()));
    visit(std::span<const Quad>(frame.overlayBackgrounds()));
    const auto& foregrounds = frame.rowForegrounds();
    for (std::size_t row = 0; row < foregrounds.size(); ++row)
        grid->visitKeptForegrounds(row, std::span<const Quad>(foregrounds[row]), visit);
    visit(std::span<const Quad>(frame.overlayForegrounds()));
    visit(std::span<const Quad>(frame.suggestionForegrounds()));
}

}  // namespace TermRender
