#pragma once

#include "TermRender/records/Vectors.h"

namespace TermRender {

// The renderer's own colours (straight RGBA) and the gamma applied to text coverage. Any
// difference, gamma included, makes a frame builder rebuild every row.
struct Theme {
    Float4 selection{0.35f, 0.55f, 1.0f, 0.35f};
    float textGamma = 0.85f;
    Float4 link{0.45f, 0.70f, 1.0f, 1.0f};
    Float4 searchHighlight{0.90f, 0.62f, 0.06f, 0.30f};

    bool operator==(const Theme&) const = default;
};

}  // namespace TermRender
