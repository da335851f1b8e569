#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace TermPTY::TmuxFields {

// Splits at every separator byte, keeping empty pieces, and stops after limit + 1 pieces, so a
// caller that wants exactly `limit` fields sees one too many without splitting a hostile row
// to its end.
inline std::vector<std::span<const std::uint8_t>> split(std::span<const std::uint8_t> text,
                                                        std::uint8_t separator, std::size_t limit) {
    std::vector<std::span<const std::uint8_t>> pieces;
    std::size_t start = 0;
    for (std::size_t index = 0; index <= text.size() && pieces.size() <= limit; ++index) {
        if (index == text.size() || text[index] == separator) {
            pieces.push_back(text.subspan(start, index - start));
            start = index + 1;
        }
    }
    return pieces;
}

}  // namespace TermPTY::TmuxFields
