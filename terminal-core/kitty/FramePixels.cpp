#include "kitty/FramePixels.h"

#include <cstring>

namespace zaririrovi::FramePixels {

namespace {

// A row of pixels written over another.
void writeRow(std::byte* destination, const std::byte* source, size_t pixels, bool overwrite) noexcept {
    if (overwrite) {
        std::memcpy(destination, source, pixels * 4);
        return;
    }
    for (size_t i = 0; i < pixels; ++i) blendPixel(destination + 4 * i, source + 4 * i);
}

}  // namespace

Result<std::byte*> convertToRgba(Allocator& allocator, TransmissionFormat format,
                                 const std::byte* pixels, uint32_t width, uint32_t height) noexcept {
    const uint32_t bpp = bytesPerPixel(format);
    if (bpp == 0) return CoreError::invalidValue;
    const size_t count = size_t{width} * height;
    auto* out = allocator.allocateArray<std::byte>(count * 4);
    if (out == nullptr && count != 0) return CoreError::outOfMemory;
    for (size_t i = 0; i < count; ++i) {
        const std::byte* p = pixels + i * bpp;
        std::byte* q = out + i * 4;
        switch (format) {
            case TransmissionFormat::rgba: std::memcpy(q, p, 4); break;
            case TransmissionFormat::rgb:
                q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = std::byte{0xFF};
                break;
            case TransmissionFormat::grayAlpha: q[0] = q[1] = q[2] = p[0], q[3] = p[1]; break;
            case TransmissionFormat::gray: q[0] = q[1] = q[2] = p[0], q[3] = std::byte{0xFF}; break;
            case TransmissionFormat::png: break;
        }
    }
    return out;
}

void blendPixel(std::byte* destination, const std::byte* source) noexcept {
    const uint32_t sa = static_cast<uint32_t>(source[3]);
    if (sa == 255) {
        std::memcpy(destination, source, 4);
        return;
    }
    if (sa == 0) return;
    const uint32_t da = static_cast<uint32_t>(destination[3]);
    // Alpha and colour weights scaled by 255 * 255.
    const uint32_t sourceWeight = sa * 255;
    const uint32_t destinationWeight = da * (255 - sa);
    const uint32_t alpha = sourceWeight + destinationWeight;
    for (int c = 0; c < 3; ++c) {
        const uint32_t value = static_cast<uint32_t>(source[c]) * sourceWeight +
                               static_cast<uint32_t>(destination[c]) * destinationWeight;
        destination[c] = static_cast<std::byte>((value + alpha / 2) / alpha);
    }
    destination[3] = static_cast<std::byte>((alpha + 127) / 255);
}

void blendFrameRect(std::byte* canvas, uint32_t canvasWidth, uint32_t canvasHeight,
                    const std::byte* source, uint32_t sourceWidth, uint32_t sourceHeight,
                    uint32_t x, uint32_t y, bool overwrite) noexcept {
    if (x >= canvasWidth || y >= canvasHeight) return;
    const uint32_t rows = sourceHeight < canvasHeight - y ? sourceHeight : canvasHeight - y;
    const uint32_t pixels = sourceWidth < canvasWidth - x ? sourceWidth : canvasWidth - x;
    for (uint32_t i = 0; i < rows; ++i) {
        writeRow(canvas + (size_t{y + i} * canvasWidth + x) * 4, source + size_t{i} * sourceWidth * 4,
                 pixels, overwrite);
    }
}

void blitRect(std::byte* destination, const std::byte* source, uint32_t rowPixels, uint32_t width,
              uint32_t height, uint32_t sourceX, uint32_t sourceY, uint32_t destinationX,
              uint32_t destinationY, bool overwrite) noexcept {
    for (uint32_t i = 0; i < height; ++i) {
        writeRow(destination + (size_t{destinationY + i} * rowPixels + destinationX) * 4,
                 source + (size_t{sourceY + i} * rowPixels + sourceX) * 4, width, overwrite);
    }
}

}  // namespace zaririrovi::FramePixels
