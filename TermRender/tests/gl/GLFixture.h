#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <memory>
#include <string>

#include "TermRender/gl/WindowlessGL.h"

namespace TermRender::Testing {

// The process's QApplication, made on first use (OpenGL widgets need one), with a shared
// context as the application has.
void ensureApplication();
// OpenGL 3.3 core, the renderer's format.
using TermRender::renderFormat;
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
