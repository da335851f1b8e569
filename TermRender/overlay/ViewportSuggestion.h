#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TermRender/records/Quad.h"
#include "TermRender/text/TerminalCursorPosition.h"

namespace TermRender {

class GlyphAtlas;

// Ghost text anchored at the cursor cell, drawn in the faded default foreground without
// entering the terminal. Immutable; `isCurrent` is asked on the render queue each frame and
// false hides it.
struct ViewportSuggestion {
    // The suggestion's opacity over the default foreground.
    static constexpr float opacity = 0.52f;

    std::string text;  // UTF-8
    TerminalCursorPosition cursor;
    std::string id;  // for the code that made it; the renderer does not read it
    std::function<bool()> isCurrent = [] { return true; };

    // The glyph quads of the text from the anchor cell on, clipped to the anchor row and to the
    // columns the text occupies. Call with the atlas lock held.
    std::vector<Quad> quads(GlyphAtlas& atlas, std::uint16_t columns, Float2 padding, Float4 color) const;
};

}  // namespace TermRender
