// Simple glyphs of the TrueType glyph data table built byte by byte, for the outline tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zaririrovi::testing {

struct GlyfBytes {
    std::string bytes;

    GlyfBytes& u8(uint8_t v) {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    GlyfBytes& u16(uint16_t v) { return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v)); }
    GlyfBytes& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    // numberOfContours and a zero bounding box.
    GlyfBytes& header(int16_t contours) { return i16(contours).u16(0).u16(0).u16(0).u16(0); }

    // A square contour of four on-curve points with 16-bit coordinates, no instructions.
    static GlyfBytes square(int16_t size) {
        GlyfBytes g;
        g.header(1).u16(3).u16(0);
        for (int i = 0; i < 4; ++i) g.u8(0x01);
        g.i16(0).i16(size).i16(0).i16(static_cast<int16_t>(-size));
        g.i16(0).i16(0).i16(size).i16(0);
        return g;
    }
};

}  // namespace zaririrovi::testing
