#pragma once

#include <QImage>
#include <cstdint>
#include <memory>

class QPainter;
class QPainterPath;

namespace TermRender {

// An 8-bit coverage bitmap exactly one cell in size, origin at the top-left, y downwards, with
// the stroke thickness of the cell's lines. Rectangles cover whole pixels and are clipped to the
// canvas; paths are drawn in white with antialiasing.
class SpriteCanvas {
  public:
    static constexpr std::uint8_t full = 255;

    SpriteCanvas(int width, int height, int thickness);
    ~SpriteCanvas();
    SpriteCanvas(const SpriteCanvas&) = delete;
    SpriteCanvas& operator=(const SpriteCanvas&) = delete;

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    int thickness() const { return thickness_; }

    // Sets every pixel of the rectangle (x, y, width, height), clipped, to level.
    void fillRect(int x, int y, int width, int height, std::uint8_t level = full);
    void strokePath(const QPainterPath& path, int lineWidth, bool squareCaps);
    void fillPath(const QPainterPath& path);

    // The finished bitmap (rows may be padded; see QImage::bytesPerLine).
    const QImage& image();

  private:
    QPainter& painter();

    QImage image_;
    int thickness_;
    std::unique_ptr<QPainter> painter_;
};

}  // namespace TermRender
