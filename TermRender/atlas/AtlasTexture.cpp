/*
 * Backs a square texture with one zeroed block wrapped in a QImage, copies bitmaps into it and
 * records which areas changed. upload() adds a rectangle per write, and takeDirtyRects() hands the
 * list over and leaves it empty.
 */
#include "TermRender/atlas/AtlasTexture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace TermRender {
namespace {

// Zeroed memory from calloc: a large block comes straight from the kernel, so the pages no glyph
// was written to stay unbacked (a 2048-pixel colour texture is 16 MiB).
QImage zeroedImage(int size, AtlasTexture::Format format) {
    const bool gray = format == AtlasTexture::Format::gray8;
    const auto bytesPerLine = static_cast<std::size_t>(size) * (gray ? 1 : 4);
    void* memory = std::calloc(static_cast<std::size_t>(size), bytesPerLine);
    if (!memory) return {};
    // The image frees the block through std::free when its last sharer goes. The explicit row
    // length keeps gray rows unpadded.
    return QImage(static_cast<uchar*>(memory), size, size, static_cast<qsizetype>(bytesPerLine),
                  gray ? QImage::Format_Grayscale8 : QImage::Format_ARGB32_Premultiplied, std::free,
                  memory);
}

}  // namespace

AtlasTexture::AtlasTexture(int size, Format format)
    : format_(format), image_(zeroedImage(size, format)) {}

void AtlasTexture::upload(int x, int y, int width, int height, const std::uint8_t* bytes,
                          int bytesPerRow) {
    const auto rowBytes = static_cast<std::size_t>(width * bytesPerPixel());
    for (int row = 0; row < height; ++row) {
        // scanLine() would detach if another QImage shared the data, moving the texture to new
        // memory.
        std::memcpy(image_.scanLine(y + row) + x * bytesPerPixel(), bytes + row * bytesPerRow,
                    rowBytes);
    }
    dirty_.push_back({x, y, width, height});
    usedRows_ = std::max(usedRows_, y + height);
    if (dirty_.size() > dirtyRectLimit) {
        Rect bounds = dirty_.front();
        for (const Rect& r : dirty_) {
            // Right and bottom are computed before x and y change, as the width counts from the
            // old x: {0, 0, 10, 10} with {20, 5, 4, 4} gives {0, 0, 24, 10}.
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
