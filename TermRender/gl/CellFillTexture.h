#pragma once

#include <qopengl.h>

class QOpenGLExtraFunctions;

namespace TermRender {

class CellFills;

// The GPU copy of a frame's cell fills (CellFills): an RGBA texture of one texel per cell, read
// by texel, never filtered. Each upload gives the texture new storage, so a frame still in flight
// keeps the colours it was drawn with and the upload never waits for it. Every call needs the
// owner's context current.
class CellFillTexture {
  public:
    // The texture unit the quad program reads the fills from.
    static constexpr int unit = 2;

    explicit CellFillTexture(QOpenGLExtraFunctions& gl) : gl_(gl) {}
    ~CellFillTexture() = default;
    CellFillTexture(const CellFillTexture&) = delete;
    CellFillTexture& operator=(const CellFillTexture&) = delete;

    // Uploads the fills and binds the texture to `unit` (unit 0 active again afterwards); false
    // when the texture cannot be made.
    bool bind(const CellFills& fills);
    // Deletes the texture.
    void clear();

  private:
    QOpenGLExtraFunctions& gl_;
    GLuint texture_ = 0;
};

}  // namespace TermRender
