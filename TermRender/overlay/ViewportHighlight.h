#pragma once

#include <cstdint>

#include "TermRender/records/Vectors.h"

namespace TermRender {

// A coloured run of columns on one viewport row: [lower, upper) in the cells' logical
// numbering, straight RGBA.
struct ViewportHighlight {
    // A frame draws the first this many highlights ...
    static constexpr std::size_t frameLimit = 128;
    // ... and at most this many highlighted columns in total.
    static constexpr int frameColumnLimit = 4096;

    std::uint16_t row = 0;
    std::uint16_t lower = 0;
    std::uint16_t upper = 0;
    Float4 color;

    bool operator==(const ViewportHighlight&) const = default;
};

}  // namespace TermRender
