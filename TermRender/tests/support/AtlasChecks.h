#pragma once

#include <span>
#include <string>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"

namespace TermRender::AtlasChecks {

// An entry's rectangle in texture pixels.
struct PixelRect {
    int x0, y0, x1, y1;
    bool operator==(const PixelRect&) const = default;
};
PixelRect pixels(const GlyphAtlas::Entry& entry, int textureSize);

// Whether any two non-empty entries of one texture share a pixel: entries handed out in one
// generation never do, so an overlap means a stale entry.
bool anyOverlap(std::span<const GlyphAtlas::Entry> entries, int textureSize);

}  // namespace TermRender::AtlasChecks
