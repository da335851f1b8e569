#pragma once

// Before any Qt header: Qt's `emit` keyword macro would break the engine's declarations.
#include "TermEngine/engine/TerminalEngine.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TermRender/atlas/GlyphAtlas.h"
#include "TermRender/overlay/ViewportHighlight.h"
#include "TermRender/records/Vectors.h"

namespace TermRender::Testing {

// The process's QApplication, made on first use (OpenGL widgets need one).
void ensureApplication();
// OpenGL 3.3 core, the renderer's format.
QSurfaceFormat renderFormat();
// Bytes of a recording kept beside the frame tests.
std::string readRecording(std::string_view name);
// An engine of the size that ignores what it would send to a program.
std::unique_ptr<TermEngine::TerminalEngine> makeEngine(std::uint16_t columns, std::uint16_t rows, bool bidi = false);

// What the CPU reference compositor paints for a fresh engine fed `bytes`.
struct Scene {
    Scene(std::uint16_t columns, std::uint16_t rows, std::string bytes, bool bidi = false)
        : columns(columns), rows(rows), bytes(std::move(bytes)), bidi(bidi) {}
    std::uint16_t columns = 0;
    std::uint16_t rows = 0;
    std::string bytes;
    bool bidi = false;
    std::vector<ViewportHighlight> highlights;
};
QImage referenceImage(GlyphAtlas& atlas, const Scene& scene, Float2 padding, int width, int height);

// Pixels whose channels differ by more than `tolerance`.
std::int64_t differingPixels(const QImage& a, const QImage& b, int tolerance = 8);
// EXPECTs that the images match within a small per-pixel tolerance, and keeps both as PNG files
// (<name>.png and <name>-reference.png) in the test pictures folder.
void expectMatches(const QImage& image, const QImage& reference, const std::string& name);

// A current OpenGL 3.3 core context on an offscreen surface for the length of a test.
class GLTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A second context: in this context's share group or in a group of its own.
    std::unique_ptr<QOpenGLContext> makeContext(bool shared);

    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
};

}  // namespace TermRender::Testing
