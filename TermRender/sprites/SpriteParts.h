#pragma once

#include <cstdint>

#include "TermRender/sprites/SpriteCanvas.h"

// The families of sprites, each drawing only code points of its own range (private to sprites/).
namespace TermRender::SpriteParts {

// Straight lines from the weight tables: U+2500-U+254B (less the dashes), U+2550-U+256C and
// U+2574-U+257F. False for code points without weights.
bool drawBoxLines(std::uint32_t codePoint, SpriteCanvas& canvas);
// U+2504-U+250B and U+254C-U+254F.
bool drawDashes(std::uint32_t codePoint, SpriteCanvas& canvas);
// Arcs U+256D-U+2570 and diagonals U+2571-U+2573.
bool drawCurves(std::uint32_t codePoint, SpriteCanvas& canvas);
// U+2580-U+259F.
bool drawBlockElement(std::uint32_t codePoint, SpriteCanvas& canvas);
// U+E0B0-U+E0B3.
bool drawPowerline(std::uint32_t codePoint, SpriteCanvas& canvas);

// Fills a rectangle given along an axis: [along0, along1) on the axis and [across0, across1)
// across it.
enum class Axis { horizontal, vertical };
void fillAlong(SpriteCanvas& canvas, Axis axis, int along0, int along1, int across0, int across1);

}  // namespace TermRender::SpriteParts
