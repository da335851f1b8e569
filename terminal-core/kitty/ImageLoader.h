#pragma once

#include <string_view>

#include "apc/KittyCommand.h"
#include "base/Allocator.h"
#include "base/CoreError.h"
#include "screen/images/ImageStorage.h"
#include "screen/images/KittyImage.h"

namespace zaririrovi {

// Turns a kitty transmission into an image: the image in transmission is created from the
// command (its payload, or the bytes of an indirect medium), collects later chunks, and is
// finished by inflating, decoding PNG and checking its dimensions and length.
namespace ImageLoader {

// Fills loading (which must be empty) from a transmission: UnsupportedFormat for an unknown
// format number; the indirect media only as the medium settings allow (UnsupportedMedium) and
// with a path free of NUL bytes (InvalidData); then the medium's reader, which takes at most
// encodedByteBudget bytes of a PNG file sent without a size (the storage's byte limit).
Status create(LoadingImage& loading, const Transmission& transmission, const Display* display,
              std::string_view payload, const ImageStorage::MediumSettings& media,
              uint64_t encodedByteBudget, Allocator& allocator) noexcept;

// Completes an image (or, with isFrame, an animation frame's pixels, whose extra bytes are cut
// off): the finished image owns the pixels, the loading image no longer does. Failures:
// DecompressionFailed, InvalidData, DimensionsRequired, DimensionsTooLarge, InsufficientData,
// OutOfMemory.
Result<KittyImage> finish(LoadingImage& loading, Allocator& allocator) noexcept;

// A new empty image in transmission from the allocator (null when it cannot be had), and its
// release with everything it holds.
LoadingImage* newLoading(Allocator& allocator) noexcept;
void freeLoading(Allocator& allocator, LoadingImage* loading) noexcept;

// The kitty reply text of a loading failure.
std::string_view replyText(CoreError error) noexcept;

}  // namespace ImageLoader

}  // namespace zaririrovi
