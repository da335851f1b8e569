#pragma once

#include <cstdint>
#include <optional>

namespace zaririrovi {

// The combining marks a kitty image placeholder cell carries to say which image row, image
// column and high byte of the image id it shows. The value of a mark is its position in the
// protocol's list of 297 row/column diacritics.
namespace PlaceholderDiacritics {

inline constexpr uint32_t count = 297;

// The value of a mark, or none when the mark is not in the list.
std::optional<uint32_t> value(uint32_t codepoint) noexcept;
// The mark of a value below count (the inverse of value).
uint32_t mark(uint32_t value) noexcept;

}  // namespace PlaceholderDiacritics
}  // namespace zaririrovi
