/*
 * Keeps one framebuffer and one quad buffer and hands out their GL names, making them anew only
 * when a request outgrows them. Each step that can fail first empties the GL error state, so that
 * an error found afterwards is its own, and then reports failure as 0 or a null image. The
 * destructor deletes no GL object, so the owner has to call clear while the context is current.
 */
#include "TermRender/gl/OffscreenTarget.h"

#include <QOpenGLExtraFunctions>
#include <algorithm>

#include "TermRender/gl/QuadBufferRing.h"

namespace TermRender {

GLuint OffscreenTarget::framebuffer(int width, int height) {
    // Both sides must fit. An 800 x 600 target serves 400 x 300, but a request for 400 x 700
    // replaces it with exactly 400 x 700, and the next 800 x 600 request makes it anew. A name
    // returned earlier is then no longer valid.
    if (framebuffer_ != 0 && width <= width_ && height <= height_) return framebuffer_;
    dropFramebuffer();
    while (gl_.glGetError() != GL_NO_ERROR) {
    }
    gl_.glGenFramebuffers(1, &framebuffer_);
    gl_.glGenRenderbuffers(1, &colour_);
    if (framebuffer_ == 0 || colour_ == 0) {
        dropFramebuffer();
        return 0;
    }
    gl_.glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    gl_.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    // The size is recorded only after this check, so a failed attempt leaves everything at zero
    // and the next call starts afresh.
    if (gl_.glGetError() != GL_NO_ERROR || gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        dropFramebuffer();
        return 0;
    }
    width_ = width;
    height_ = height;
    return framebuffer_;
}

GLuint OffscreenTarget::buffer(std::size_t length) {
    if (buffer_ != 0 && bufferLength_ >= length) return buffer_;
    while (gl_.glGetError() != GL_NO_ERROR) {
    }
    if (buffer_ == 0) gl_.glGenBuffers(1, &buffer_);
    if (buffer_ == 0) return 0;
    const std::size_t size = std::max(length, QuadBufferRing::minimumBytes);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // New storage under the same name: a larger request keeps the buffer's name but loses its
    // contents.
    gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
    if (gl_.glGetError() != GL_NO_ERROR) {
        gl_.glDeleteBuffers(1, &buffer_);
        buffer_ = 0;
        bufferLength_ = 0;
        return 0;
    }
    bufferLength_ = size;
    return buffer_;
}

QImage OffscreenTarget::read(int width, int height) {
    QImage image(width, height, QImage::Format_RGBX8888);
    if (image.isNull() || framebuffer_ == 0) return {};
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // A row of four-byte pixels is a multiple of 4 long, so this alignment adds no padding and
    // matches QImage's rows.
    gl_.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    while (gl_.glGetError() != GL_NO_ERROR) {
    }
    // Rows of 4 x width bytes, bottom row first; alpha is ignored (the image is opaque).
    gl_.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    if (gl_.glGetError() != GL_NO_ERROR) return {};
    return image.mirrored();
}

void OffscreenTarget::clear() {
    dropFramebuffer();
    if (buffer_ != 0) gl_.glDeleteBuffers(1, &buffer_);
    buffer_ = 0;
    bufferLength_ = 0;
}

void OffscreenTarget::dropFramebuffer() {
    // Each name is tested by itself, as a failed creation may leave only one of the two.
    if (framebuffer_ != 0) gl_.glDeleteFramebuffers(1, &framebuffer_);
    if (colour_ != 0) gl_.glDeleteRenderbuffers(1, &colour_);
    framebuffer_ = 0;
    colour_ = 0;
    width_ = 0;
    height_ = 0;
}

}  // namespace TermRender
