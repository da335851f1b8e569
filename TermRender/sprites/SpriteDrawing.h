#pragma once

#include <cstdint>

#include "TermRender/sprites/SpriteCanvas.h"

namespace TermRender {

// Box drawing (U+2500-U+257F), block elements (U+2580-U+259F) and the four powerline triangles
// (U+E0B0-U+E0B3) are drawn here rather than taken from a font, so that lines of adjacent cells
// meet without gaps or overlaps whatever the font.

// Whether codePoint is one of the 164 drawn code points.
bool isSpriteCodePoint(std::uint32_t codePoint);

// Draws codePoint into the canvas; false (and nothing drawn) for any other code point.
bool drawSprite(std::uint32_t codePoint, SpriteCanvas& canvas);

}  // namespace TermRender
