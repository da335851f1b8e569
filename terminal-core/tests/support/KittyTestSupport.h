// Kitty graphics commands sent to a terminal through the C interface, and the images they leave.
#pragma once

#include <gtest/gtest.h>

#include <spng.h>
#include <zlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/ApcTestSupport.h"

namespace zaririrovi::testing {

// ESC _ G keys ; payload ESC \ in plain text form.
inline std::string kittyReply(std::string_view keys, std::string_view message) {
    return "\x1b_G" + std::string(keys) + ";" + std::string(message) + "\x1b\\";
}

// w x h pixels of 4 bytes (or 3 when rgb), each pixel different.
inline std::string samplePixels(uint32_t w, uint32_t h, uint32_t bpp) {
    std::string out;
    out.reserve(size_t{w} * h * bpp);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            out.push_back(static_cast<char>(x * 7));
            out.push_back(static_cast<char>(y * 5));
            out.push_back(static_cast<char>(x + y));
            if (bpp == 4) out.push_back(static_cast<char>(0xFF));
        }
    }
    return out;
}

inline std::string zlibCompress(std::string_view bytes) {
    uLongf length = compressBound(bytes.size());
    std::string out(length, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                        reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), 6),
              Z_OK);
    out.resize(length);
    return out;
}

// An 8-bit RGBA PNG of the pixels.
inline std::string encodePng(const std::string& rgba, uint32_t w, uint32_t h) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = w;
    ihdr.height = h;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    EXPECT_EQ(spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    size_t length = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx, &length, &error);
    std::string out(static_cast<const char*>(buffer), length);
    free(buffer);
    spng_ctx_free(ctx);
    return out;
}

inline std::string pixelsOf(const KittyImage& image) {
    return std::string(reinterpret_cast<const char*>(image.data), image.length);
}

}  // namespace zaririrovi::testing
