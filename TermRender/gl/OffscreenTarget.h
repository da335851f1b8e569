#pragma once

#include <QImage>
#include <cstddef>
#include <qopengl.h>

class QOpenGLExtraFunctions;

namespace TermRender {

// Where offscreen images and screenshots are drawn: a framebuffer with one colour renderbuffer
// and a quad buffer of their own, apart from the live frames' ring, so an offscreen drawing never
// touches a buffer a live frame in flight still reads. Kept between drawings and remade when a
// larger size is needed. Every call needs the owner's context current.
class OffscreenTarget {
  public:
    explicit OffscreenTarget(QOpenGLExtraFunctions& gl) : gl_(gl) {}
    ~OffscreenTarget() = default;
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // A framebuffer of at least width x height pixels; 0 when it cannot be made.
    GLuint framebuffer(int width, int height);
    // The quad buffer, at least `length` bytes; 0 when it cannot be made.
    GLuint buffer(std::size_t length);
    // The framebuffer's top-left width x height pixels, top row first (waits for the GPU).
    QImage read(int width, int height);
    // Deletes every GL object.
    void clear();

  private:
    void dropFramebuffer();

    QOpenGLExtraFunctions& gl_;
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    int width_ = 0;
    int height_ = 0;
    GLuint buffer_ = 0;
    std::size_t bufferLength_ = 0;
};

}  // namespace TermRender
