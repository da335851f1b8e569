#pragma once

#include <cstdint>

namespace TermPTY {

// The grid size given to every transport: cells, and the text area in pixels. Made as
// SessionTransportSize{columns, rows, widthPixels, heightPixels}.
struct SessionTransportSize {
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;
    std::uint16_t widthPx = 0;
    std::uint16_t heightPx = 0;

    friend bool operator==(const SessionTransportSize&, const SessionTransportSize&) = default;
};

}  // namespace TermPTY
