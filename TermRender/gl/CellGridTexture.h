#pragma once

#include <qopengl.h>

class QOpenGLExtraFunctions;

namespace TermRender {

class CellGrid;

// The GPU copy of a frame's cell grid (CellGrid): an unsigned-integer RGBA texture of one texel
// (four 32-bit words) per cell, read by texel, never filtered. Each upload gives the texture new
// storage, so a frame still in flight keeps the colours it was drawn with and the upload never
// waits for it. Every call needs the owner's context current.
class CellGridTexture {
  public:
    // The texture unit the cell grid program reads the texels from.
    static constexpr int unit = 2;

    explicit CellGridTexture(QOpenGLExtraFunctions& gl) : gl_(gl) {}
    ~CellGridTexture() = default;
    CellGridTexture(const CellGridTexture&) = delete;
    CellGridTexture& operator=(const CellGridTexture&) = delete;

    // Uploads the grid's texels and binds the texture to `unit` (unit 0 active again afterwards);
    // false when the texture cannot be made.
    bool bind(const CellGrid& grid);
    // Deletes the texture.
    void clear();

  private:
    QOpenGLExtraFunctions& gl_;
    GLuint texture_ = 0;
};

}  // namespace TermRender
