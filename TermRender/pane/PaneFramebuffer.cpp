/*
 * Gives a pane its drawing target and keeps a copy of it in main memory for painting. make() picks
 * the context, fit() sizes the framebuffer and the image together, the renderer draws into
 * target(), and readBack() brings the changed rows into the image. The framebuffer and the image
 * have the same pixel size from fit() until release(), which the row arithmetic in readBack()
 * relies on.
 */
#include "TermRender/pane/PaneFramebuffer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace TermRender {
namespace {

// Starts from the application's default format, so its other settings are kept and just the
// version and profile are replaced.
QSurfaceFormat paneFormat() {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

bool atLeast33(const QSurfaceFormat& format) {
    // Pairs compare the major version first: 4.0 passes although its minor is below 3, and 3.2
    // does not.
    return std::make_pair(format.majorVersion(), format.minorVersion()) >= std::make_pair(3, 3);
}

std::unique_ptr<QOffscreenSurface> madeSurface(const QSurfaceFormat& format) {
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(format);
    surface->create();
    if (!surface->isValid()) return nullptr;
    return surface;
}

}  // namespace

std::unique_ptr<PaneFramebuffer> PaneFramebuffer::make(QOpenGLContext* common) {
    if (common && common->isValid() && atLeast33(common->format())) {
        // The surface takes the common context's own format, since a context can be made current
        // only on a compatible surface. If no surface comes of it, control falls through to a
        // context of the pane's own.
        if (auto surface = madeSurface(common->format()))
            return std::unique_ptr<PaneFramebuffer>(
                new PaneFramebuffer(common, nullptr, std::move(surface)));
    }
    const QSurfaceFormat format = paneFormat();
    auto surface = madeSurface(format);
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    if (common) context->setShareContext(common);
    // The version is checked after create() because the format asked for is a request; the context
    // then reports what it really got.
    if (!surface || !context->create() || !atLeast33(context->format())) return nullptr;
    // Taken before the move below empties the pointer.
    QOpenGLContext* own = context.get();
    return std::unique_ptr<PaneFramebuffer>(
        new PaneFramebuffer(own, std::move(context), std::move(surface)));
}

PaneFramebuffer::PaneFramebuffer(QOpenGLContext* common, std::unique_ptr<QOpenGLContext> own,
                                 std::unique_ptr<QOffscreenSurface> surface)
    : ownContext_(std::move(own)), context_(common), surface_(std::move(surface)) {}

PaneFramebuffer::~PaneFramebuffer() {
    // Deleting the framebuffer needs its context current, so it goes here, before the members
    // holding the surface and the context are destroyed.
    if (framebuffer_ && makeCurrent()) {
        framebuffer_.reset();
        doneCurrent();
    }
}

bool PaneFramebuffer::makeCurrent() {
    return context_ && context_->makeCurrent(surface_.get());
}

void PaneFramebuffer::doneCurrent() {
    if (context_) context_->doneCurrent();
}

bool PaneFramebuffer::fit(QSize pixels, double devicePixelRatio, QImage shown) {
    pixels = pixels.expandedTo(QSize(1, 1));
    // With the size unchanged the pixels stay valid, and only the ratio can differ, as after a
    // move to another screen.
    if (fits(pixels)) {
        image_.setDevicePixelRatio(devicePixelRatio);
        return false;
    }
    framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(pixels);
    if (shown.size() == pixels && shown.format() == QImage::Format_RGB32) {
        image_ = std::move(shown);
    } else {
        image_ = QImage(pixels, QImage::Format_RGB32);
        image_.fill(Qt::black);
    }
    image_.setDevicePixelRatio(devicePixelRatio);
    return true;
}

TerminalRenderer::RenderTarget PaneFramebuffer::target() const {
    if (!framebuffer_) return {};
    return {framebuffer_->handle(), image_.width(), image_.height()};
}

// The move comes first and the bands after it, so rows read from the framebuffer overwrite
// whatever the move left in them. A full region skips the move because every row is read anyway.
QRegion PaneFramebuffer::readBack(const RedrawRegion& region,
                                  const std::optional<TerminalRenderer::PixelMove>& move) {
    if (!framebuffer_) return {};
    const int width = image_.width();
    const int height = image_.height();
    const double ratio = image_.devicePixelRatio();
    const auto logical = [&](int top, int bottom) {
        // Rounds outwards so that partly covered logical rows are repainted too: at a ratio of
        // 1.5, pixel rows 10 to 20 become logical rows 6 to 14.
        const int from = static_cast<int>(std::floor(top / ratio));
        const int to = static_cast<int>(std::ceil(bottom / ratio));
        return QRect(0, from, static_cast<int>(std::ceil(width / ratio)), to - from);
    };
    QRegion changed;
    if (move && !region.full()) {
        // The clamps keep source and destination inside the image, with distance at most top. With
        // top 20, bottom 100 and distance 20, rows 20 to 99 move to rows 0 to 79; the ranges
        // overlap, hence memmove.
        const int top = std::clamp(move->top, 0, height);
        const int bottom = std::clamp(move->bottom, top, height);
        const int distance = std::clamp(move->distance, 0, top);
        if (bottom > top && distance > 0) {
            const auto line = static_cast<std::size_t>(image_.bytesPerLine());
            std::memmove(image_.scanLine(top - distance), image_.constScanLine(top),
                         line * static_cast<std::size_t>(bottom - top));
            changed += logical(top - distance, bottom - distance);
        }
    }
    const std::vector<RedrawRegion::Band> bands =
        region.full() ? std::vector<RedrawRegion::Band>{{0, height}} : region.clipped(height);
    QOpenGLExtraFunctions& gl = *context_->extraFunctions();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_->handle());
    // Pixel-store state belongs to the context, which other panes may draw in, so it is set for
    // each read-back. These values give rows of width times 4 bytes without padding, as an RGB32
    // image has them.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    for (const auto& band : bands) {
        const int rows = band.bottom - band.top;
        if (rows <= 0) continue;
        // Read straight into the band's rows of the image (no copy of a frame's size is kept);
        // OpenGL's rows run upwards, so the band arrives upside down and is turned in place.
        auto* first = reinterpret_cast<std::uint32_t*>(image_.scanLine(band.top));
        // The band's bottom edge is its lowest OpenGL row: in a height of 100, the band from 10 to
        // 30 is read from y = 70, 20 rows high.
        gl.glReadPixels(0, height - band.bottom, width, rows, GL_BGRA, GL_UNSIGNED_BYTE, first);
        // Swaps rows from both ends towards the middle. With an odd number of rows the middle one
        // meets itself: it is not swapped and gets its alpha set once.
        for (int top = 0, bottom = rows - 1; top <= bottom; ++top, --bottom) {
            std::uint32_t* upper = first + static_cast<std::size_t>(top) * width;
            std::uint32_t* lower = first + static_cast<std::size_t>(bottom) * width;
            if (top != bottom) std::swap_ranges(upper, upper + width, lower);
            // The window shows the framebuffer opaque, whatever its alpha.
            for (int x = 0; x < width; ++x) upper[x] |= 0xff000000u;
            if (top != bottom)
                for (int x = 0; x < width; ++x) lower[x] |= 0xff000000u;
        }
        changed += logical(band.top, band.bottom);
    }
    return changed;
}

// Afterwards fits() is false for any size, so the next fit() makes both anew and reports it.
void PaneFramebuffer::release() {
    framebuffer_.reset();
    image_ = QImage();
}

}  // namespace TermRender
