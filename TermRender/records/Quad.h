#pragma once

#include <cstddef>
#include <cstdint>

#include "TermRender/records/Vectors.h"

namespace TermRender {

// One textured rectangle: the element of every quad list and the GPU's per-instance vertex
// format. Invariants: exactly 64 bytes, no gaps, the three trailing words always 0. Geometry is
// in pixels with y downwards from the drawable's top-left corner; the colour is straight
// (not premultiplied) sRGB-encoded RGBA.
struct Quad {
    // What the shader does with a quad.
    enum Mode : std::uint32_t {
        solid = 0,     // the colour alone; uv all 0
        coverage = 1,  // the colour times the gray texture's coverage
        colour = 2,    // the colour texture's premultiplied colour
        cellGrid = 3,  // drawn by the cell grid program from its texture; uv the grid's pixels
    };

    Float2 origin;
    Float2 size;
    Float4 uv;  // u0, v0, u1, v1: top-left and bottom-right texture coordinates
    Float4 color;
    std::uint32_t mode = solid;
    std::uint32_t pad0 = 0;
    std::uint32_t pad1 = 0;
    std::uint32_t pad2 = 0;

    // A solid-colour rectangle.
    static Quad solidRect(Float2 origin, Float2 size, Float4 color) {
        Quad quad;
        quad.origin = origin;
        quad.size = size;
        quad.color = color;
        return quad;
    }

    bool operator==(const Quad&) const = default;
};

static_assert(sizeof(Quad) == 64);
static_assert(offsetof(Quad, size) == 8 && offsetof(Quad, uv) == 16 &&
              offsetof(Quad, color) == 32 && offsetof(Quad, mode) == 48 &&
              offsetof(Quad, pad2) == 60);

}  // namespace TermRender
