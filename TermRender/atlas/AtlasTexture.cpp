#include "TermRender/atlas/AtlasTexture.h"

#include <algorithm>
#include <cstring>

namespace TermRender {

AtlasTexture::AtlasTexture(int size, Format format)
    : format_(format),
      image_(size, size,
             format == Format::gray8 ? QImage::Format_Grayscale8
                                     : QImage::Format_ARGB32_Premultiplied) {
    if (!image_.isNull()) {
        image_.fill(0);
    }
}

void AtlasTexture::upload(int x, int y, int width, int height, const std::uint8_t* bytes,
                          int bytesPerRow) {
    const auto rowBytes = static_cast<std::size_t>(width * bytesPerPixel());
    for (int row = 0; row < height; ++row) {
        std::memcpy(image_.scanLine(y + row) + x * bytesPerPixel(), bytes + row * bytesPerRow,
                    rowBytes);
    }
    dirty_.push_back({x, y, width, height});
    if (dirty_.size() > dirtyRectLimit) {
        Rect bounds = dirty_.front();
        for (const Rect& r : dirty_) {
            const int right = std::max(bounds.x + bounds.width, r.x + r.width);
            const int bottom = std::max(bounds.y + bounds.height, r.y + r.height);
            bounds.x = std::min(bounds.x, r.x);
            bounds.y = std::min(bounds.y, r.y);
            bounds.width = right - bounds.x;
            bounds.height = bottom - bounds.y;
        }
        dirty_.assign(1, bounds);
    }
}

std::vector<AtlasTexture::Rect> AtlasTexture::takeDirtyRects() {
    std::vector<Rect> taken;
    taken.swap(dirty_);
    return taken;
}

}  // namespace TermRender
