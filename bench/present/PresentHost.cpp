/*
 * Builds the benchmark's four hosts, each a window with a strip above a surface that asks an
 * EchoPane to draw. requestFrame() leads to the surface's paint or to drawNow(), which hands the
 * pane a render target and a force flag; once the frame is presented, the surface's signal or
 * callback reaches onFrameSwapped. The force flag asks for a full redraw when the framebuffer's
 * earlier contents cannot be relied on. Each surface releases the pane's GL objects in its own
 * destructor, so the pane must still exist then.
 */
#include "bench/present/PresentHost.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QOpenGLWindow>
#include <QPainter>
#include <QPaintEvent>
#include <QPalette>
#include <QVBoxLayout>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "TermRender/pane/PaneFramebuffer.h"
#include "bench/present/EchoPane.h"

namespace PresentBench {
namespace {

// The format the pane renderer gives its widget.
QSurfaceFormat paneFormat(QSurfaceFormat format) {
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

// Converts a logical size to device pixels, rounding to the nearest instead of truncating: a width
// of 101 at ratio 1.5 is 151.5 and becomes 152.
TermRender::TerminalRenderer::RenderTarget targetOf(std::uint32_t framebuffer, QSize size,
                                                    double ratio) {
    return {framebuffer, static_cast<int>(std::lround(size.width() * ratio)),
            static_cast<int>(std::lround(size.height() * ratio))};
}

// The pane in a QOpenGLWidget; a framebuffer made anew (first paint, resize) is drawn in full.
class PaneWidget final : public QOpenGLWidget {
  public:
    explicit PaneWidget(EchoPane& pane) : pane_(pane) {
        // The format has to be set before the widget is first shown, because its context is
        // created from it then.
        setFormat(paneFormat(format()));
        // Keeps the framebuffer's contents between paints, which lets paintGL() pass force as
        // false and have only changed rows drawn.
        setUpdateBehavior(QOpenGLWidget::PartialUpdate);
        setFixedSize(pane.pixelSize());
    }
    // The context must be current while the pane frees its GL objects, and this is the last
    // chance: the base destructor destroys the context.
    ~PaneWidget() override {
        makeCurrent();
        pane_.releaseGL();
        doneCurrent();
    }

  private:
    void initializeGL() override { forceNext_ = true; }
    void resizeGL(int, int) override { forceNext_ = true; }
    void paintGL() override {
        pane_.draw(targetOf(defaultFramebufferObject(), size(), devicePixelRatioF()), forceNext_);
        // Cleared only after a draw, so a resize and an initialisation before the same paint cost
        // one full redraw.
        forceNext_ = false;
    }

    EchoPane& pane_;
    bool forceNext_ = true;
};

// The pane in a QOpenGLWindow. Without partial update nothing promises the back buffer keeps
// the last frame over the swap: every frame is drawn in full.
class PaneWindow final : public QOpenGLWindow {
  public:
    PaneWindow(EchoPane& pane, UpdateBehavior behavior) : QOpenGLWindow(behavior), pane_(pane) {
        setFormat(paneFormat(format()));
    }
    ~PaneWindow() override {
        makeCurrent();
        pane_.releaseGL();
        doneCurrent();
    }

    enum class Inspection { none, readAfterDrawing, compareBeforeDrawing };
    // Moves on by one step per inspected frame: readAfterDrawing stores the pixels of frame N and
    // switches to compareBeforeDrawing, then frame N+1 compares and returns to none.
    Inspection inspection = Inspection::none;
    std::optional<bool> backBufferKept;

  private:
    void initializeGL() override { forceNext_ = true; }
    void resizeGL(int, int) override { forceNext_ = true; }
    void paintGL() override {
        if (inspection == Inspection::compareBeforeDrawing) {
            // Must run before draw(), while the buffer still holds whatever the swap left in it. A
            // size change in between makes the vectors differ in length and so gives false.
            backBufferKept = readBack() == drawn_;
            inspection = Inspection::none;
        }
        const bool force = forceNext_ || updateBehavior() == NoPartialUpdate;
        pane_.draw(targetOf(defaultFramebufferObject(), size(), devicePixelRatioF()), force);
        forceNext_ = false;
        if (inspection == Inspection::readAfterDrawing) {
            drawn_ = readBack();
            inspection = Inspection::compareBeforeDrawing;
        }
    }

    // Reads the whole target as RGBA, 4 bytes a pixel, so an 800x600 target gives 1,920,000 bytes.
    // Rows of 4-byte pixels meet GL's default pack alignment without padding, which is why width *
    // height * 4 is enough. Needs the window's context current, as it is inside paintGL().
    std::vector<std::uint8_t> readBack() {
        const auto target = targetOf(defaultFramebufferObject(), size(), devicePixelRatioF());
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(target.width) * target.height *
                                         4);
        auto* gl = context()->extraFunctions();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        gl->glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels.data());
        return pixels;
    }

    EchoPane& pane_;
    bool forceNext_ = true;
    std::vector<std::uint8_t> drawn_;
};

// The pane drawn offscreen into a framebuffer of its own, as the view draws: the rows a frame
// redrew are read back into an image the widget paints, so the window's raster backing store
// puts only those rows on screen, at once.
class RasterPane final : public QWidget {
  public:
    explicit RasterPane(EchoPane& pane)
        : pane_(pane), framebuffer_(TermRender::PaneFramebuffer::make(QOpenGLContext::globalShareContext())) {
        if (!framebuffer_) throw std::runtime_error("no offscreen OpenGL context");
        setFixedSize(pane.pixelSize());
        // paintEvent() covers the exposed region from the image, so Qt need not fill the
        // background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    ~RasterPane() override {
        // Without a current context no GL object can be released, so both release calls are
        // skipped.
        if (!framebuffer_->makeCurrent()) return;
        pane_.releaseGL();
        framebuffer_->release();
        framebuffer_->doneCurrent();
    }
    // Draws offscreen and paints the result before returning, since repaint() is synchronous. When
    // the pane presents nothing or the region read back is empty, there is no repaint and
    // therefore no onPresented call from this request.
    void drawNow() {
        if (!framebuffer_->makeCurrent()) return;
        const bool force = framebuffer_->fit(pane_.pixelSize(), 1);
        QRegion changed;
        if (pane_.draw(framebuffer_->target(), force) ==
            TermRender::TerminalRenderer::FrameResult::presented)
            changed = framebuffer_->readBack(pane_.lastRedrawRegion());
        // The context is needed only up to the read-back; the repaint works from the image in
        // memory.
        framebuffer_->doneCurrent();
        if (!changed.isEmpty()) repaint(changed);
    }
    std::function<void()> onPresented;

  private:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        // Copies just the exposed rectangles, with the same coordinates in image and widget, which
        // holds because the framebuffer is fitted at scale 1.
        for (const QRect& rect : event->region())
            painter.drawImage(rect, framebuffer_->image(), rect);
        // Queued because the backing store is flushed to the screen only after paintEvent()
        // returns. It also keeps a callback that requests the next frame from calling repaint()
        // inside a paint. The callback is tested again on delivery, as it may have been cleared
        // meanwhile, and Qt drops the call if this widget is gone.
        if (onPresented)
            QMetaObject::invokeMethod(
                this, [this] { if (onPresented) onPresented(); }, Qt::QueuedConnection);
    }
    // Fills the image when the widget is shown, so that there is a frame to paint from.
    void showEvent(QShowEvent*) override { drawNow(); }

    EchoPane& pane_;
    std::unique_ptr<TermRender::PaneFramebuffer> framebuffer_;
};

QWidget* makeStrip() {
    auto* strip = new QWidget;
    strip->setFixedHeight(PresentHost::stripHeight);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, QColor(0x4a, 0x50, 0x5c));
    strip->setPalette(palette);
    return strip;
}

class WidgetHost final : public PresentHost {
  public:
    explicit WidgetHost(EchoPane& pane) : WidgetHost(new PaneWidget(pane)) {}
    void requestFrame() override { surface_->update(); }

  private:
    // The public constructor delegates here so that the new surface can be passed to the base and
    // kept in surface_ as well. The pointer does not own: the base's layout gives the surface to
    // the window.
    explicit WidgetHost(PaneWidget* surface) : PresentHost(surface), surface_(surface) {
        QObject::connect(surface_, &QOpenGLWidget::frameSwapped, surface_, [this] {
            if (onFrameSwapped) onFrameSwapped();
        });
    }
    PaneWidget* surface_;
};

class WindowHost final : public PresentHost {
  public:
    WindowHost(EchoPane& pane, QOpenGLWindow::UpdateBehavior behavior)
        : WindowHost(new PaneWindow(pane, behavior), pane.pixelSize()) {}
    void requestFrame() override { surface_->update(); }
    // Only the host without partial update paints straight into the back buffer, so only there
    // does the question arise.
    bool inspectsBackBuffer() const override {
        return surface_->updateBehavior() == QOpenGLWindow::NoPartialUpdate;
    }
    // Drops the earlier answer, so backBufferKept() stays empty until two more frames have been
    // painted.
    void inspectBackBuffer() override {
        surface_->backBufferKept.reset();
        surface_->inspection = PaneWindow::Inspection::readAfterDrawing;
    }
    std::optional<bool> backBufferKept() const override { return surface_->backBufferKept; }

  private:
    WindowHost(PaneWindow* surface, QSize size)
        : PresentHost(containerOf(surface, size)), surface_(surface) {
        QObject::connect(surface_, &QOpenGLWindow::frameSwapped, surface_, [this] {
            if (onFrameSwapped) onFrameSwapped();
        });
    }
    // The container owns the window.
    static QWidget* containerOf(PaneWindow* surface, QSize size) {
        QWidget* container = QWidget::createWindowContainer(surface);
        // The pane window is sized through its container, so the fixed size goes on the container
        // for the layout to use.
        container->setFixedSize(size);
        return container;
    }
    PaneWindow* surface_;
};

class RasterHost final : public PresentHost {
  public:
    explicit RasterHost(EchoPane& pane) : RasterHost(new RasterPane(pane)) {}
    void requestFrame() override { surface_->drawNow(); }

  private:
    explicit RasterHost(RasterPane* surface) : PresentHost(surface), surface_(surface) {
        // Stands in for frameSwapped, which a plain widget does not have.
        surface_->onPresented = [this] {
            if (onFrameSwapped) onFrameSwapped();
        };
    }
    RasterPane* surface_;
};

}  // namespace

std::string_view hostKindName(HostKind kind) {
    switch (kind) {
        case HostKind::widget:
            return "widget";
        case HostKind::windowBlit:
            return "window-blit";
        case HostKind::windowDirect:
            return "window-direct";
        case HostKind::raster:
            return "raster";
    }
    return "?";
}

// Inverse of hostKindName(), found by trying each listed kind. A new kind has to be added to this
// list as well as to the switch, or its name is not recognised.
std::optional<HostKind> hostKindNamed(std::string_view name) {
    for (HostKind kind :
         {HostKind::widget, HostKind::windowBlit, HostKind::windowDirect, HostKind::raster})
        if (hostKindName(kind) == name) return kind;
    return std::nullopt;
}

std::unique_ptr<PresentHost> PresentHost::make(HostKind kind, EchoPane& pane) {
    switch (kind) {
        case HostKind::widget:
            return std::make_unique<WidgetHost>(pane);
        case HostKind::windowBlit:
            return std::make_unique<WindowHost>(pane, QOpenGLWindow::PartialUpdateBlit);
        case HostKind::windowDirect:
            return std::make_unique<WindowHost>(pane, QOpenGLWindow::NoPartialUpdate);
        case HostKind::raster:
            return std::make_unique<RasterHost>(pane);
    }
    return nullptr;
}

// With no margins or spacing the pane starts right below the strip, as paneOrigin() reports. The
// fixed-size constraint makes the window follow its contents: a pane of 800x600 gives a window of
// 800x630. addWidget() makes the window the owner of strip and surface.
PresentHost::PresentHost(QWidget* paneSurface) : window_(std::make_unique<QWidget>()) {
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(makeStrip());
    layout->addWidget(paneSurface);
}

// window_ is declared after onFrameSwapped and so is destroyed first, taking the surface with it
// while the callback member still exists.
PresentHost::~PresentHost() = default;

}  // namespace PresentBench
