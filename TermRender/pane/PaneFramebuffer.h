// Where a pane's frames are drawn and what the screen is painted from: an OpenGL context on an
// offscreen surface, a framebuffer of the pane's pixel size, and an image holding what the
// framebuffer holds, row for row, after each read-back. The context is one every pane draws in
// (the process's shared context) when it is OpenGL 3.3 or newer, since a context costs
// megabytes with a software rasteriser; otherwise an OpenGL 3.3 core context of the pane's own.
//
// GL work happens only between makeCurrent() and doneCurrent(), on the GUI thread.
#pragma once

#include <QImage>
#include <QOpenGLContext>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <memory>
#include <optional>

#include "TermRender/frame/RedrawRegion.h"
#include "TermRender/gl/TerminalRenderer.h"

class QOffscreenSurface;
class QOpenGLFramebufferObject;

namespace TermRender {

class PaneFramebuffer final {
  public:
    // Draws in `common` when it is OpenGL 3.3 or newer, else in a context of its own (in
    // common's share group). Null when neither can be made current.
    static std::unique_ptr<PaneFramebuffer> make(QOpenGLContext* common);
    // The context frames are drawn in; null once a common context is gone.
    QOpenGLContext* context() const { return context_; }
    // True when the context is this framebuffer's own.
    bool ownsContext() const { return ownContext_ != nullptr; }
    ~PaneFramebuffer();
    PaneFramebuffer(const PaneFramebuffer&) = delete;
    PaneFramebuffer& operator=(const PaneFramebuffer&) = delete;

    bool makeCurrent();
    void doneCurrent();

    // GL: a framebuffer and an image of this many device pixels (at least 1 by 1); true when
    // they were made anew. A new image is `shown` when that is an RGB32 image of the size (what
    // the screen shows meanwhile, such as a frame drawn on the CPU: no image is allocated and
    // cleared), else black, until a frame is read back.
    bool fit(QSize pixels, double devicePixelRatio, QImage shown = {});
    bool fits(QSize pixels) const { return framebuffer_ && image_.size() == pixels; }
    // None before fit().
    TerminalRenderer::RenderTarget target() const;
    // GL: makes the image's pixels follow the frame's move (within main memory), then copies the
    // region's rows from the framebuffer into the image; answers the rows that changed, in the
    // image's logical pixels.
    QRegion readBack(const RedrawRegion& region,
                     const std::optional<TerminalRenderer::PixelMove>& move = std::nullopt);
    // The frame as last read back; null before the first fit() and after release().
    const QImage& image() const { return image_; }
    // GL: drops the framebuffer and the image.
    void release();

  private:
    PaneFramebuffer(QOpenGLContext* common, std::unique_ptr<QOpenGLContext> own,
                    std::unique_ptr<QOffscreenSurface> surface);

    // Null when the frames are drawn in a context of every pane's.
    std::unique_ptr<QOpenGLContext> ownContext_;
    // Null once a context of every pane's is gone (the application's end): nothing is drawn.
    QPointer<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer_;
    QImage image_;
};

}  // namespace TermRender
