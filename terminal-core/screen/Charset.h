#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zaririrovi {

// A character set a designation slot can hold; unmapped passes every code point unchanged.
enum class Charset : uint32_t { unmapped = 0, ascii = 1, british = 2, decSpecial = 3 };

// The character-set state of a screen: slots G0-G3, the slots invoked into GL and GR, and a
// pending single shift that the next printed character consumes.
struct CharsetState {
    std::array<Charset, 4> slots{};
    uint8_t gl = 0;
    uint8_t gr = 2;
    std::optional<uint8_t> singleShift;

    friend bool operator==(const CharsetState&, const CharsetState&) = default;
};

}  // namespace zaririrovi
