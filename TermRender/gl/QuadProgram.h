#pragma once

#include <cstdint>
#include <string>

class QOpenGLExtraFunctions;

namespace TermRender {

// A linked program of one share group over the quad vertex shader (the quad program, or the
// cell grid rectangle's) and its uniform locations. The attribute locations are fixed by the
// vertex shader (origin 0, size 1, uv 2, color 3, mode 4); the samplers the fragment stage has
// are bound to units 0 (coverage), 1 (colour) and 2 (the cell grid) once, at link time.
struct QuadProgram {
    static constexpr std::uint32_t originAttribute = 0;
    static constexpr std::uint32_t sizeAttribute = 1;
    static constexpr std::uint32_t uvAttribute = 2;
    static constexpr std::uint32_t colorAttribute = 3;
    static constexpr std::uint32_t modeAttribute = 4;

    std::uint32_t name = 0;
    int viewport = -1;
    int textGamma = -1;
    int atlasRows = -1;
    // The cell grid's only.
    int cellSize = -1;
    int textGammaTable = -1;

    // Compiles and links the two stages; throws RenderContext::Failure (shaderCompile or
    // programLink, with the log) and leaves no GL object behind.
    static QuadProgram build(QOpenGLExtraFunctions& gl, const std::string& vertexSource,
                             const std::string& fragmentSource);
};

}  // namespace TermRender
