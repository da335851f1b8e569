/*
 * Turns the texture coordinates of atlas entries back into pixels and searches them pair by pair
 * for overlaps.
 */
#include "TermRender/tests/support/AtlasChecks.h"

#include <cmath>

namespace TermRender::AtlasChecks {

PixelRect pixels(const GlyphAtlas::Entry& entry, int textureSize) {
    // Rounds rather than truncates, as a fraction times the size can land just below the whole
    // pixel.
    auto at = [textureSize](float v) { return static_cast<int>(std::lround(v * textureSize)); };
    return {at(entry.uv.x), at(entry.uv.y), at(entry.uv.z), at(entry.uv.w)};
}

bool anyOverlap(std::span<const GlyphAtlas::Entry> entries, int textureSize) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            const auto& a = entries[i];
            const auto& b = entries[j];
            // Gray and colour entries lie in different textures, and equal entries are one place
            // listed twice; neither is a clash.
            if (a.isEmpty || b.isEmpty || a.isColor != b.isColor || a == b) {
                continue;
            }
            const PixelRect p = pixels(a, textureSize);
            const PixelRect q = pixels(b, textureSize);
            // The right and bottom edges are exclusive, so rectangles that only touch do not
            // overlap.
            if (p.x0 < q.x1 && q.x0 < p.x1 && p.y0 < q.y1 && q.y0 < p.y1) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace TermRender::AtlasChecks
