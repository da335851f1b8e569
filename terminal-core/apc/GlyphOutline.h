#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

struct OutlinePoint {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t onCurve = 0;
};

// One simple glyph of the TrueType glyph data table, reduced to its contours: the index of each
// contour's last point (strictly increasing) and the points in font units. The arrays belong to
// whoever holds the outline and are freed with release, from the allocator that decoded them.
struct GlyphOutline {
    static constexpr size_t maxInputBytes = 65'536;
    static constexpr uint32_t maxLastContourEnd = 5'460;  // 5,461 points
    static constexpr uint32_t inlineFlagCapacity = 4'096;

    uint16_t* contourEnds = nullptr;
    uint32_t contourCount = 0;
    OutlinePoint* points = nullptr;
    uint32_t pointCount = 0;

    std::span<const uint16_t> contours() const noexcept { return {contourEnds, contourCount}; }
    std::span<const OutlinePoint> pointList() const noexcept { return {points, pointCount}; }

    // Decodes big-endian glyph bytes: a composite glyph (negative contour count) gives
    // CompositeUnsupported, instructions HintingUnsupported, more than 5,461 points
    // PayloadTooLarge, truncated or inconsistent bytes MalformedPayload, a failed allocation
    // OutOfMemory. Never reads past the bytes; nothing stays allocated on failure.
    static Result<GlyphOutline> decodeGlyf(std::span<const uint8_t> bytes,
                                           Allocator& allocator) noexcept;

    void release(Allocator& allocator) noexcept;
};

}  // namespace zaririrovi
