/*
 * Builds one colour per grid cell from a frame's row backgrounds, together with the single
 * rectangle that shows them. Grids that cannot be drawn pixel for pixel, or that have too few
 * background quads, are turned away before anything is allocated. Each row's quads are then
 * painted over the frame's background colour, and a row with one unfit quad is put back to that
 * colour. The quads of such rows still have to be drawn after the rectangle, so callers consult
 * holdsRow.
 */
#include "TermRender/frame/CellFills.h"

#include <algorithm>
#include <cmath>

namespace TermRender {
namespace {

// The finite test is needed because infinity equals its own floor.
bool whole(float value) { return std::isfinite(value) && std::floor(value) == value; }

// A channel in [0, 1] as the framebuffer stores it.
std::uint32_t stored(float value) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Red lands in the lowest byte, so opaque red is 0xff0000ff; the colour's own alpha is ignored.
std::uint32_t opaqueTexel(Float4 colour) {
    return stored(colour.x) | stored(colour.y) << 8 | stored(colour.z) << 16 | 0xffu << 24;
}

}  // namespace

std::optional<CellFills> CellFills::of(const FrameBuilder& frame) {
    if (!frame.atlas) return std::nullopt;
    const Float2 cellSize{frame.atlas->metrics().cellWidth, frame.atlas->metrics().cellHeight};
    const Float2 padding = frame.padding;
    const auto& rowQuads = frame.rowBackgrounds();
    const std::size_t columns = frame.cachedGrid().cols;
    const std::size_t rows = rowQuads.size();
    // The negated comparisons also turn away a NaN size, and the side limit makes the 16-bit casts
    // below lossless.
    if (columns == 0 || rows == 0 || columns > sideLimit || rows > sideLimit || !(cellSize.x > 0) ||
        !(cellSize.y > 0) || !whole(cellSize.x) || !whole(cellSize.y) || !whole(padding.x) ||
        !whole(padding.y))
        return std::nullopt;

    // Too few background quads to stand for, whichever rows qualify: nothing is built (an idle
    // frame's cursor).
    std::size_t backgroundQuads = 0;
    for (const auto& quads : rowQuads) backgroundQuads += quads.size();
    // With 80 x 24 = 1920 cells, 480 quads are enough and 479 are not.
    if (backgroundQuads * cellsPerHeldQuad < columns * rows) return std::nullopt;

    CellFills fills;
    fills.columns_ = static_cast<std::uint16_t>(columns);
    fills.rows_ = static_cast<std::uint16_t>(rows);
    // A cell without a colour of its own shows the frame's background, as the cleared target
    // would: the rectangle is opaque and is drawn without blending.
    const std::uint32_t background = opaqueTexel(frame.backgroundColor());
    fills.texels_.assign(columns * rows, background);
    fills.heldRows_.assign(rows, false);
    std::size_t heldQuads = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        const std::span<const Quad> quads(rowQuads[row]);
        if (quads.empty()) continue;
        const float top = padding.y + static_cast<float>(row) * cellSize.y;
        std::uint32_t* line = fills.texels_.data() + row * columns;
        // The test paints as it goes and stops at the first unfit quad, so a failing row may be
        // half painted and must be reset below. With padding 8 and cells 10 wide, a quad at x 38
        // of width 20 gives at = 3 and width = 2, filling cells 3 and 4.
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
            std::fill_n(line + first, static_cast<std::size_t>(width), opaqueTexel(quad.color));
            return true;
        });
        if (!held) {
            std::fill_n(line, columns, background);
            continue;
        }
        fills.heldRows_[row] = true;
        heldQuads += quads.size();
    }
    // The threshold is applied again because the first count included rows that turned out unfit.
    if (heldQuads == 0 || heldQuads * cellsPerHeldQuad < columns * rows) return std::nullopt;
    fills.quad_.origin = padding;
    fills.quad_.size = {static_cast<float>(columns) * cellSize.x, static_cast<float>(rows) * cellSize.y};
    // The uv runs in cells, not from 0 to 1: one unit is one texel.
    fills.quad_.uv = {0, 0, static_cast<float>(columns), static_cast<float>(rows)};
    fills.quad_.color = {1, 1, 1, 1};
    fills.quad_.mode = Quad::cellFills;
    return fills;
}

}  // namespace TermRender
