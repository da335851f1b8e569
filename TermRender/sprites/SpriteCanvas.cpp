/*
 * Collects one cell's coverage in a grayscale image through two routes: rectangles write bytes
 * straight into the rows, while paths go through a QPainter opened on first use. Both share the
 * image, so the painter is ended before bytes are written or the bitmap is handed out, and the
 * next path opens a new one.
 */
#include "TermRender/sprites/SpriteCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <cstring>

namespace TermRender {

SpriteCanvas::SpriteCanvas(int width, int height, int thickness)
    : image_(width, height, QImage::Format_Grayscale8), thickness_(thickness) {
    // QImage leaves new pixels uninitialised.
    image_.fill(0);
}

// Defined here because unique_ptr needs the complete QPainter, which the header only declares.
// painter_ is declared after image_, so it is destroyed before the image it paints on.
SpriteCanvas::~SpriteCanvas() = default;

void SpriteCanvas::fillRect(int x, int y, int width, int height, std::uint8_t level) {
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, image_.width());
    const int bottom = std::min(y + height, image_.height());
    if (left >= right || top >= bottom) {
        return;
    }
    painter_.reset();  // finish pending path drawing before touching bytes directly
    for (int row = top; row < bottom; ++row) {
        std::memset(image_.scanLine(row) + left, level, static_cast<std::size_t>(right - left));
    }
}

void SpriteCanvas::strokePath(const QPainterPath& path, int lineWidth, bool squareCaps) {
    // Filled as an outline: Qt draws pens of one pixel or less as hairlines, which would not
    // give the stroke's true coverage.
    QPainterPathStroker stroker;
    stroker.setWidth(lineWidth);
    stroker.setCapStyle(squareCaps ? Qt::SquareCap : Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    fillPath(stroker.createStroke(path));
}

void SpriteCanvas::fillPath(const QPainterPath& path) {
    // Copied because the fill rule must change. With the default odd-even rule, overlapping parts
    // of a stroke's outline would cancel out and leave holes.
    QPainterPath filled = path;
    filled.setFillRule(Qt::WindingFill);
    painter().fillPath(filled, Qt::white);
}

const QImage& SpriteCanvas::image() {
    painter_.reset();
    return image_;
}

QPainter& SpriteCanvas::painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, true);
    }
    return *painter_;
}

}  // namespace TermRender
