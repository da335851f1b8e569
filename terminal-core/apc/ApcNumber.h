#pragma once

#include <cstdint>
#include <string_view>

#include "base/CoreError.h"

namespace zaririrovi {

// The integer form shared by the APC protocols' values: an optional '+' or '-', then digits of
// the base (10 or 16) with single '_' between digits (never first, last or right after the
// sign). InvalidCharacter for an empty text, a lone sign or a stray character; Overflow when
// the magnitude passes max.
struct ApcInteger {
    bool negative = false;
    uint64_t magnitude = 0;

    static Status parse(std::string_view text, unsigned base, uint64_t max,
                        ApcInteger& out) noexcept;
    // An unsigned value: a minus sign is accepted only before a zero magnitude (else Overflow).
    static Status parseUnsigned(std::string_view text, unsigned base, uint64_t max,
                                uint64_t& out) noexcept;
};

}  // namespace zaririrovi
