#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/overlay/ViewportHighlight.h"
#include "TermRender/records/Vectors.h"

namespace TermSession::Testing {

// Engine frames drawn by the renderer: scenes are bytes fed to a fresh engine, recordings are
// terminal sessions kept beside these tests.

// Bytes of a recording kept beside the render tests.
std::string readRecording(std::string_view name);
// An engine of the size that ignores what it would send to a program.
std::unique_ptr<TermEngine::TerminalEngine> makeEngine(std::uint16_t columns, std::uint16_t rows,
                                                       bool bidi = false);

// What the CPU reference compositor paints for a fresh engine fed `bytes`.
struct Scene {
    Scene(std::uint16_t columns, std::uint16_t rows, std::string bytes, bool bidi = false)
        : columns(columns), rows(rows), bytes(std::move(bytes)), bidi(bidi) {}
    std::uint16_t columns = 0;
    std::uint16_t rows = 0;
    std::string bytes;
    bool bidi = false;
    std::vector<TermRender::ViewportHighlight> highlights;
};
QImage referenceImage(TermRender::GlyphAtlas& atlas, const Scene& scene, TermRender::Float2 padding,
                      int width, int height);

// The rows of a screen that the cell grid draws in part: plain ASCII and 256-colour foregrounds
// (quads), then on backgrounds of their own 256-colour cells, italic glyphs that leave their
// cells beside plain ones, wide characters, faint and reversed text, bold, underlined,
// curly-underlined, struck-out and overlined text; every row 48 columns or fewer.
std::vector<std::string> cellGridRows();

}  // namespace TermSession::Testing
