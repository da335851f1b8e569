/*
 * Lays a suggestion's text out as quads in one terminal row, starting at the cursor cell. The text
 * is cut into clusters that fit the columns left, and each cluster becomes a bidi cell plus a
 * stretch of UTF-16. The atlas shapes the joined text, and each glyph finds its column through its
 * UTF-16 index, then through the bidi map when there is one. What reaches outside the occupied
 * cells is cut off, with the texture coordinates cut to match.
 */
#include "TermRender/overlay/ViewportSuggestion.h"

#include <QString>
#include <algorithm>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermText/bidi/BidiLayout.h"
#include "TermText/inline/TerminalInlineText.h"

namespace TermRender {

std::vector<Quad> ViewportSuggestion::quads(GlyphAtlas& atlas, std::uint16_t columns, Float2 padding,
                                            Float4 color) const {
    std::vector<Quad> result;
    // Widened to 64 bits and signed, so a cursor at or beyond the last column gives zero or less
    // and no quads.
    const std::int64_t available = std::int64_t{columns} - cursor.column;
    if (available <= 0) return result;
    const auto clusters = TermEngine::TerminalInlineText::clusters(text, available);
    if (clusters.empty()) return result;
    // Columns here count from the cursor, not from the row's start: clusters at 0 and 1 with
    // widths 1 and 2 give a total of 3.
    const auto total = static_cast<int>(clusters.back().column + clusters.back().width);

    std::vector<TermEngine::BidiLayout::Cell> row;
    std::u16string joined;
    std::vector<int> columnOfUnit;
    for (const auto& cluster : clusters) {
        const QString string = QString::fromUtf8(cluster.text.data(), static_cast<qsizetype>(cluster.text.size()));
        TermEngine::BidiLayout::Cell cell{static_cast<int>(cluster.column), static_cast<int>(cluster.width), {}};
        for (const char32_t scalar : string.toUcs4()) cell.text.push_back(scalar);
        row.push_back(std::move(cell));
        joined += string.toStdU16String();
        // Fills only the units this cluster added. An "a" followed by a wide emoji of two UTF-16
        // units gives {0, 1, 1}, so a glyph from either half of the pair lands on column 1.
        columnOfUnit.resize(joined.size(), static_cast<int>(cluster.column));
    }
    const auto maps = TermEngine::BidiLayout::rowMaps({row}, total);
    // Without a map for the row the logical columns are used as they are.
    const TermEngine::BidiRowMap* map = !maps.empty() && maps[0] ? &*maps[0] : nullptr;

    const GlyphAtlas::Metrics& m = atlas.metrics();
    const float x0 = padding.x + static_cast<float>(cursor.column) * m.cellWidth;
    const float y0 = padding.y + static_cast<float>(cursor.row) * m.cellHeight;
    const float clipRight = x0 + static_cast<float>(total) * m.cellWidth;
    const float clipBottom = y0 + m.cellHeight;
    for (const GlyphAtlas::ShapedGlyph& glyph : atlas.shape(joined, 0, false)) {
        if (glyph.utf16Index < 0 || glyph.utf16Index >= static_cast<int>(columnOfUnit.size())) continue;
        const GlyphAtlas::Entry& entry = glyph.entry;
        if (entry.isEmpty) continue;
        int column = columnOfUnit[static_cast<std::size_t>(glyph.utf16Index)];
        if (map) column = TermEngine::BidiRowMap::column(column, *map);
        const float left = x0 + static_cast<float>(column) * m.cellWidth + entry.offset.x;
        const float top = y0 + entry.offset.y;
        const float right = left + entry.size.x, bottom = top + entry.size.y;
        const float cl = std::max(left, x0), ct = std::max(top, y0);
        const float cr = std::min(right, clipRight), cb = std::min(bottom, clipBottom);
        // Drops glyphs wholly outside the clip. What passes has a positive width and height, so
        // the divisions by w and h below cannot be by zero.
        if (cl >= cr || ct >= cb) continue;
        const float w = right - left, h = bottom - top;
        const Float4 uv = entry.uv;
        Quad quad;
        quad.origin = {cl, ct};
        quad.size = {cr - cl, cb - ct};
        // Moves the texture edges by the share that was cut off: a glyph from 90 to 110 clipped at
        // 100 starts halfway between uv.x and uv.z, so it is cropped and not squeezed.
        quad.uv = {uv.x + (uv.z - uv.x) * ((cl - left) / w), uv.y + (uv.w - uv.y) * ((ct - top) / h),
                   uv.x + (uv.z - uv.x) * ((cr - left) / w), uv.y + (uv.w - uv.y) * ((cb - top) / h)};
        // The alpha of the colour passed in is not used; the fixed opacity takes its place.
        quad.color = {color.x, color.y, color.z, opacity};
        quad.mode = entry.isColor ? Quad::colour : Quad::coverage;
        result.push_back(quad);
    }
    return result;
}

}  // namespace TermRender
