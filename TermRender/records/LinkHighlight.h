#pragma once

#include <cstdint>

namespace TermRender {

// The hovered link: a viewport row and its first and last column, inclusive.
struct LinkHighlight {
    std::uint16_t row = 0;
    std::uint16_t startCol = 0;
    std::uint16_t endCol = 0;

    bool operator==(const LinkHighlight&) const = default;
};

}  // namespace TermRender
