// The ways of putting a pane's frames on screen that the present-path benchmark compares. Each
// host is one top-level window: a 30 px raster strip on top (standing for the tab bar) and the
// pane's OpenGL surface below it, at the pane's pixel size.
//   widget         a QOpenGLWidget with partial update: the pane draws its changed rows into the
//                  widget's kept framebuffer, then Qt composites that framebuffer and the strip
//                  into the window in a full-window pass before the swap.
//   window-blit    a QOpenGLWindow (PartialUpdateBlit) in a window container: the changed rows go
//                  into the window's kept framebuffer, which Qt blits to the back buffer.
//   window-direct  a QOpenGLWindow (NoPartialUpdate) in a window container: every frame drawn in
//                  full straight into the back buffer.
//   raster         a plain widget (how the view draws): the changed rows go into an offscreen
//                  framebuffer, are read back into an image and painted, and the window's raster
//                  backing store puts only those rows on screen, at once.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace PresentBench {

class EchoPane;

enum class HostKind { widget, windowBlit, windowDirect, raster };

std::string_view hostKindName(HostKind kind);
std::optional<HostKind> hostKindNamed(std::string_view name);

class PresentHost {
  public:
    static constexpr int stripHeight = 30;

    // The host's window, not shown yet; the pane must outlive it.
    static std::unique_ptr<PresentHost> make(HostKind kind, EchoPane& pane);
    virtual ~PresentHost();

    QWidget& window() { return *window_; }
    // The pane's top-left corner in the window.
    QPoint paneOrigin() const { return {0, stripHeight}; }
    // Asks the pane's surface for a frame (its update(), or a draw at once for the raster host).
    virtual void requestFrame() = 0;
    // Called after each frame the surface swapped (its frameSwapped).
    std::function<void()> onFrameSwapped;

    // For a host that draws straight into the back buffer: the next frame reads the back buffer
    // back after drawing and the frame after it compares that with what it finds before drawing.
    // Afterwards backBufferKept() says whether the buffer kept its contents over the swap.
    virtual bool inspectsBackBuffer() const { return false; }
    virtual void inspectBackBuffer() {}
    virtual std::optional<bool> backBufferKept() const { return std::nullopt; }

  protected:
    // The window with the strip above the pane's surface.
    explicit PresentHost(QWidget* paneSurface);

  private:
    std::unique_ptr<QWidget> window_;
};

}  // namespace PresentBench
