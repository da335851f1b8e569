#pragma once

namespace TermRender {

// Per-draw values passed to both shader stages: the drawable's size in pixels, the text gamma
// and one reserved zero. Exactly 16 bytes.
struct DrawUniforms {
    float viewportWidth = 0;
    float viewportHeight = 0;
    float textGamma = 0;
    float reserved = 0;

    bool operator==(const DrawUniforms&) const = default;
};

static_assert(sizeof(DrawUniforms) == 16);

}  // namespace TermRender
