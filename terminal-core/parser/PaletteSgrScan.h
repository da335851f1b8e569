#pragma once

// The 256-colour SGR forms read whole: ESC [, then "38;5;n" or "48;5;n", optionally a second of
// them after ';', and 'm', each n of one to three digits. Colour-dense output (every cell its
// own colours) is mostly this sequence; read as general parameters it costs a scan, six
// conversions and a walk of the attribute table, where here two numbers are read. What it
// declines (any other parameter, a longer number, a sequence the buffer cuts off) goes the
// general way, whose result it equals wherever it answers.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "parser/SgrScan.h"

namespace zaririrovi {

// The palette colours an SGR sets: an index 0-255, or -1 where it leaves the colour alone.
struct PaletteColours {
    int16_t foreground = -1;
    int16_t background = -1;
};

struct PaletteSgrScan {
    size_t length = 0;  // the bytes of the sequence, 'm' included; 0 when declined
    PaletteColours colours;
};

// The longest sequence taken: ESC [ 38;5;255;48;5;255 m. Every read stays within it.
inline constexpr size_t paletteSgrReadable = 20;

namespace palette_sgr_scan {

// One colour form at q[at] ('3' or '4', then "8;5;" and the index); on success `at` moves past
// the index. The index is taken modulo 256, as the general path takes it.
[[gnu::always_inline]] inline bool colourForm(const uint8_t* q, size_t& at,
                                              PaletteColours& colours) noexcept {
    const uint8_t which = q[at];
    if (which != '3' && which != '4') return false;
    constexpr uint8_t tail[4] = {'8', ';', '5', ';'};
    if (std::memcmp(q + at + 1, tail, sizeof tail) != 0) return false;
    uint32_t word;
    std::memcpy(&word, q + at + 5, sizeof word);
    const unsigned length = sgr_scan::leadingDigits(word);
    if (length == 0 || length > 3) return false;
    const uint16_t value = sgr_scan::digitsValue(q + at + 5, length);
    (which == '3' ? colours.foreground : colours.background) = static_cast<int16_t>(value & 0xFF);
    at += 5 + length;
    return true;
}

}  // namespace palette_sgr_scan

// Reads the sequence at `p` (ESC [ and a parameter byte); declines with fewer than
// paletteSgrReadable bytes. Forced in line: the run of coloured cells reads one a cell, where a
// call costs a fifth of the cell.
[[gnu::always_inline]] inline PaletteSgrScan scanPaletteSgr(const uint8_t* p,
                                                            size_t length) noexcept {
    using palette_sgr_scan::colourForm;
    PaletteSgrScan scan;
    // The '8' of 38 or 48 first: it tells most other sequences apart with one comparison.
    if (length < paletteSgrReadable || p[3] != '8') return scan;
    size_t at = 2;
    if (!colourForm(p, at, scan.colours)) return {};
    if (p[at] == ';') {
        ++at;
        if (!colourForm(p, at, scan.colours)) return {};
    }
    if (p[at] != 'm') return {};
    scan.length = at + 1;
    return scan;
}

}  // namespace zaririrovi
