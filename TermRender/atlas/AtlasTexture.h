#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace TermRender {

// One square texture of the glyph atlas, kept as a CPU bitmap: 8-bit coverage, or 32-bit
// premultiplied colour in memory order blue, green, red, alpha. Every write is remembered as a
// dirty rectangle until the uploader takes them. The contents are never cleared: new bitmaps
// overwrite old ones.
class AtlasTexture {
  public:
    enum class Format { gray8, bgra8Premultiplied };
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Rect&) const = default;
    };
    // More dirty rectangles than this are merged into their bounding rectangle.
    static constexpr std::size_t dirtyRectLimit = 4096;

    // A zeroed texture; isValid() is false when its memory could not be had.
    AtlasTexture(int size, Format format);

    bool isValid() const { return !image_.isNull(); }
    int size() const { return image_.width(); }
    Format format() const { return format_; }
    int bytesPerPixel() const { return format_ == Format::gray8 ? 1 : 4; }
    // Writable in place: the image shares the texture's memory (never detach it).
    const QImage& image() const { return image_; }
    // The rows [0, usedRows) hold every bitmap ever written; the rows below were never written.
    int usedRows() const { return usedRows_; }

    // Copies a width x height bitmap (rows bytesPerRow apart) to (x, y); the place must lie
    // inside the texture.
    void upload(int x, int y, int width, int height, const std::uint8_t* bytes, int bytesPerRow);
    // The rectangles written since the last call, oldest first.
    std::vector<Rect> takeDirtyRects();
    const std::vector<Rect>& dirtyRects() const { return dirty_; }

  private:
    Format format_;
    QImage image_;
    std::vector<Rect> dirty_;
    int usedRows_ = 0;
};

}  // namespace TermRender
