#pragma once

// Plain float vectors shared by the render records and the glyph atlas.
namespace TermRender {

struct Float2 {
    float x = 0;
    float y = 0;
    bool operator==(const Float2&) const = default;
};

// Four floats: a colour (r, g, b, a) or a rectangle (left, top, right, bottom).
struct Float4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    bool operator==(const Float4&) const = default;
};

}  // namespace TermRender
