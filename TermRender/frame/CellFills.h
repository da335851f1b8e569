// A frame's opaque cell backgrounds as one colour per cell, drawn as one rectangle that looks its
// cell's colour up in a small texture instead of a rectangle per cell: a screen where every cell
// has its own background costs the GPU one rectangle, not thousands. Only rows whose background
// quads are all opaque solid cells on the grid are taken (a translucent selection keeps its row's
// quads, drawn over it as before). Every cell not taken has the frame's background colour, so the
// rectangle is opaque and replaces what lies under it (no blending). Taken only when the
// cells and the padding are whole pixels, so that the pixels each cell's colour reaches are the
// pixels its quad covers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "TermRender/frame/FrameBuilder.h"
#include "TermRender/records/Quad.h"

namespace TermRender {

class CellFills final {
  public:
    // The texture's largest side, within what any OpenGL 3.3 driver offers; a taller frame
    // (a long screenshot) keeps every quad.
    static constexpr std::uint16_t sideLimit = 4096;
    // The rectangle is taken only when it stands for at least one quad in this many cells:
    // fewer (a block cursor, a coloured prompt, a status line) stay quads, as an idle window's
    // are, and pay for no texture over the whole grid nor for the rectangle's program.
    static constexpr std::size_t cellsPerHeldQuad = 4;

    // The fills of the frame as last walked (with its atlas's cells); none when the rows that
    // qualify hold too few quads (cellsPerHeldQuad) or the metrics or grid do not allow it.
    static std::optional<CellFills> of(const FrameBuilder& frame);

    std::uint16_t columns() const { return columns_; }
    std::uint16_t rows() const { return rows_; }
    // One opaque RGBA colour per cell, row 0 first, bytes in the order red, green, blue, alpha.
    const std::vector<std::uint32_t>& texels() const { return texels_; }
    // The row's background quads are drawn by the texture, not as quads.
    bool holdsRow(std::size_t row) const { return row < heldRows_.size() && heldRows_[row]; }
    // The rectangle over the grid that draws the texture (mode cellFills; its uv the cell grid).
    const Quad& quad() const { return quad_; }

  private:
    std::uint16_t columns_ = 0;
    std::uint16_t rows_ = 0;
    std::vector<std::uint32_t> texels_;
    std::vector<bool> heldRows_;
    Quad quad_;
};

// The quad groups as the GPU draws them with `fills` (when present): its rectangle first, then
// the frame's groups in their order without the background rows it holds.
template <typename Visit>
void visitDrawnQuadGroups(const FrameBuilder& frame, const CellFills* fills, Visit&& visit) {
    if (fills) visit(std::span<const Quad>(&fills->quad(), 1));
    const std::size_t backgroundRows = frame.rowBackgrounds().size();
    std::size_t group = 0;
    frame.visitQuadGroups([&](std::span<const Quad> quads) {
        const std::size_t index = group++;
        if (fills && index < backgroundRows && fills->holdsRow(index)) return;
        visit(quads);
    });
}

}  // namespace TermRender
