#pragma once

#include <cstdint>
#include <string_view>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "screen/images/KittyImage.h"

namespace zaririrovi {

// The received-data buffer of an image in transmission: grows to needed + needed / 2 + 128
// bytes, never past the image byte limit.
namespace ImageBytes {

// Room for at least capacity bytes in total; OutOfMemory when it cannot be had.
Status reserve(LoadingImage& loading, Allocator& allocator, uint64_t capacity) noexcept;
// Appends a chunk: InvalidData past the image byte limit (logged; the data so far stays),
// OutOfMemory when the buffer cannot grow.
Status append(LoadingImage& loading, Allocator& allocator, std::string_view bytes) noexcept;
// Hands the buffer over as exactly `length` owned bytes (shrunk when larger); OutOfMemory when
// the exact block cannot be had. The loading image no longer owns it.
Result<std::byte*> takeExact(LoadingImage& loading, Allocator& allocator) noexcept;
// Replaces the buffer with an owned block of capacity bytes holding length bytes.
void replace(LoadingImage& loading, Allocator& allocator, std::byte* data, uint64_t length,
             uint64_t capacity) noexcept;
void release(LoadingImage& loading, Allocator& allocator) noexcept;

}  // namespace ImageBytes

}  // namespace zaririrovi
