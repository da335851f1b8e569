#pragma once

#include "TermFrame/frame/FrameTypes.h"
#include "TermRender/sprites/SpriteCanvas.h"

namespace TermRender {

// The underlines that are more than one straight line (double, curly, dotted, dashed), drawn one
// cell wide so that the lines of adjacent cells join into one pattern: a curl is one period of a
// wave that starts and ends at its middle, dots and dashes repeat per cell.

// Where an underline's band lies in a cell of `cellHeight` pixels: its top row and height. The
// band starts at the font's underline position and is moved up as far as it must to stay in the
// cell.
struct UnderlineBand {
    int top = 0;
    int height = 0;
    bool operator==(const UnderlineBand&) const = default;
};
UnderlineBand underlineBand(TermEngine::UnderlineStyle style, int cellHeight, float underlineY,
                            int thickness);

// Draws the style into a canvas one cell wide and its band's height. False (nothing drawn) for
// none and single, which the frame builder draws as a plain rectangle.
bool drawUnderline(TermEngine::UnderlineStyle style, SpriteCanvas& canvas);

}  // namespace TermRender
