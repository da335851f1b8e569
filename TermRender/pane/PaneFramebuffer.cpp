#include "TermRender/pane/PaneFramebuffer.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace TermRender {
namespace {

QSurfaceFormat paneFormat() {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

}  // namespace

std::unique_ptr<PaneFramebuffer> PaneFramebuffer::make() {
    const QSurfaceFormat format = paneFormat();
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(format);
    surface->create();
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    if (QOpenGLContext* shared = QOpenGLContext::globalShareContext())
        context->setShareContext(shared);
    if (!surface->isValid() || !context->create()) return nullptr;
    const QSurfaceFormat made = context->format();
    if (std::make_pair(made.majorVersion(), made.minorVersion()) < std::make_pair(3, 3))
        return nullptr;
    return std::unique_ptr<PaneFramebuffer>(
        new PaneFramebuffer(std::move(context), std::move(surface)));
}

PaneFramebuffer::PaneFramebuffer(std::unique_ptr<QOpenGLContext> context,
                                 std::unique_ptr<QOffscreenSurface> surface)
    : context_(std::move(context)), surface_(std::move(surface)) {}

PaneFramebuffer::~PaneFramebuffer() {
    if (framebuffer_ && makeCurrent()) {
        framebuffer_.reset();
        doneCurrent();
    }
}

bool PaneFramebuffer::makeCurrent() {
    return context_->makeCurrent(surface_.get());
}

void PaneFramebuffer::doneCurrent() {
    context_->doneCurrent();
}

bool PaneFramebuffer::fit(QSize pixels, double devicePixelRatio) {
    pixels = pixels.expandedTo(QSize(1, 1));
    if (fits(pixels)) {
        image_.setDevicePixelRatio(devicePixelRatio);
        return false;
    }
    framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(pixels);
    image_ = QImage(pixels, QImage::Format_RGB32);
    image_.fill(Qt::black);
    image_.setDevicePixelRatio(devicePixelRatio);
    return true;
}

TerminalRenderer::RenderTarget PaneFramebuffer::target() const {
    if (!framebuffer_) return {};
    return {framebuffer_->handle(), image_.width(), image_.height()};
}

QRegion PaneFramebuffer::readBack(const RedrawRegion& region,
                                  const std::optional<TerminalRenderer::PixelMove>& move) {
    if (!framebuffer_) return {};
    const int width = image_.width();
    const int height = image_.height();
    const double ratio = image_.devicePixelRatio();
    const auto logical = [&](int top, int bottom) {
        const int from = static_cast<int>(std::floor(top / ratio));
        const int to = static_cast<int>(std::ceil(bottom / ratio));
        return QRect(0, from, static_cast<int>(std::ceil(width / ratio)), to - from);
    };
    QRegion changed;
    if (move && !region.full()) {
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
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (const auto& band : bands) {
        const int rows = band.bottom - band.top;
        if (rows <= 0) continue;
        rows_.resize(static_cast<std::size_t>(rows) * width);
        // OpenGL's rows run upwards: the band's last row comes first.
        gl.glReadPixels(0, height - band.bottom, width, rows, GL_BGRA, GL_UNSIGNED_BYTE,
                        rows_.data());
        for (int row = 0; row < rows; ++row) {
            auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(band.bottom - 1 - row));
            const std::uint32_t* source = rows_.data() + static_cast<std::size_t>(row) * width;
            // The window shows the framebuffer opaque, whatever its alpha.
            for (int x = 0; x < width; ++x) line[x] = source[x] | 0xff000000u;
        }
        changed += logical(band.top, band.bottom);
    }
    return changed;
}

void PaneFramebuffer::release() {
    framebuffer_.reset();
    image_ = QImage();
}

}  // namespace TermRender
