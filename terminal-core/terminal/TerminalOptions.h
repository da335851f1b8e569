#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "parser/Mode.h"
#include "screen/CursorShape.h"
#include "terminal/TerminalColors.h"

namespace zaririrovi {

// What a terminal is created with. The initial values are those the C constructor passes;
// columns and rows come from the caller and must both be non-zero.
struct TerminalOptions {
    // The explicit maxima of the primary screen's scrollback: page bytes and rows (none: no
    // explicit maximum).
    std::optional<uint64_t> scrollbackByteLimit = 10'000;
    std::optional<uint64_t> scrollbackRowLimit;
    // Taken over by the terminal, an owned default palette table with it.
    TerminalColors colors;
    // Only the bits of known modes are kept.
    uint64_t defaultModes = defaultModeWord;
    // The byte limit of each screen's image storage, and the four words handed to it.
    uint64_t imageStorageLimit = 10'000'000;
    std::array<uint64_t, 4> imageStorageWords{0, 0, 1, 0};
    uint16_t columns = 0;
    uint16_t rows = 0;
    CursorShape defaultCursorShape = CursorShape::block;
    std::optional<bool> defaultCursorBlink = false;
    // The default of the five-bit setting of the flags word, below 32.
    uint8_t defaultChecksumSetting = 0;
};

}  // namespace zaririrovi
