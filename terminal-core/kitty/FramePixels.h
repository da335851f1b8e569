#pragma once

#include <cstddef>
#include <cstdint>

#include "apc/KittyCommand.h"
#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

// Pixel work on animation frames, all 8-bit RGBA, not premultiplied.
namespace FramePixels {

// A new RGBA block of width * height pixels from pixels in format (alpha 255 where the format
// has none); OutOfMemory, or InvalidValue for png.
Result<std::byte*> convertToRgba(Allocator& allocator, TransmissionFormat format,
                                 const std::byte* pixels, uint32_t width, uint32_t height) noexcept;

// One pixel of source over destination (Porter-Duff source-over).
void blendPixel(std::byte* destination, const std::byte* source) noexcept;

// Writes a source image of sourceWidth x sourceHeight onto the canvas at (x, y), clipped to
// the canvas; overwrite copies instead of blending.
void blendFrameRect(std::byte* canvas, uint32_t canvasWidth, uint32_t canvasHeight,
                    const std::byte* source, uint32_t sourceWidth, uint32_t sourceHeight,
                    uint32_t x, uint32_t y, bool overwrite) noexcept;

// A width x height rectangle between two frames of rows of rowPixels pixels, unclipped.
void blitRect(std::byte* destination, const std::byte* source, uint32_t rowPixels, uint32_t width,
              uint32_t height, uint32_t sourceX, uint32_t sourceY, uint32_t destinationX,
              uint32_t destinationY, bool overwrite) noexcept;

}  // namespace FramePixels

}  // namespace zaririrovi
