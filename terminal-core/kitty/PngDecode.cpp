/*
 * Decodes a PNG held in memory into RGBA pixels with libspng. Limits are set on the context before
 * the buffer is attached, then the header and decoded size are checked, and only after that is
 * pixel memory allocated. On success the caller owns the pixel array; on failure nothing is left
 * allocated.
 */
#include "kitty/PngDecode.h"

#include <spng.h>

#include "base/CoreLog.h"
#include "kitty/KittyLimits.h"

namespace zaririrovi {

namespace {

// Ties the decoder context to the scope, so each early return in decodePng frees it.
struct SpngContext {
    spng_ctx* ctx = spng_ctx_new(0);
    ~SpngContext() { spng_ctx_free(ctx); }
};

}  // namespace

Result<DecodedPng> decodePng(std::span<const std::byte> bytes, Allocator& allocator) noexcept {
    SpngContext context;
    if (context.ctx == nullptr) {
        return CoreError::outOfMemory;
    }
    spng_ctx* ctx = context.ctx;
    // Ancillary chunks are capped so that a hostile file cannot make the decoder hoard memory.
    spng_set_chunk_limits(ctx, 1u << 20, 1u << 22);
    spng_set_image_limits(ctx, KittyLimits::maxDimension, KittyLimits::maxDimension);
    if (spng_set_png_buffer(ctx, bytes.data(), bytes.size()) != 0) {
        return CoreError::invalidData;
    }
    spng_ihdr header{};
    const int headerStatus = spng_get_ihdr(ctx, &header);
    // Side-length errors are kept apart from other header errors, so the caller can tell an
    // oversized image from a damaged one.
    if (headerStatus == SPNG_EWIDTH || headerStatus == SPNG_EHEIGHT || headerStatus == SPNG_EUSER_WIDTH ||
        headerStatus == SPNG_EUSER_HEIGHT) {
        return CoreError::dimensionsTooLarge;
    }
    if (headerStatus != 0) {
        return CoreError::invalidData;
    }
    size_t length = 0;
    if (spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &length) != 0) {
        return CoreError::invalidData;
    }
    if (length > KittyLimits::maxImageBytes) {
        logMessage(LogLevel::warning, LogScope::kittyGraphics, "png image too large size=", length,
                   " max_size=", KittyLimits::maxImageBytes);
        return CoreError::invalidData;
    }
    auto* pixels = allocator.allocateArray<std::byte>(length);
    if (pixels == nullptr) {
        return CoreError::outOfMemory;
    }
    // SPNG_DECODE_TRNS applies a tRNS chunk to the alpha channel. A failed decode may have filled
    // part of the array, so it is given back whole.
    if (spng_decode_image(ctx, pixels, length, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
        allocator.deallocateArray(pixels, length);
        return CoreError::invalidData;
    }
    return DecodedPng{pixels, length, header.width, header.height};
}

}  // namespace zaririrovi
