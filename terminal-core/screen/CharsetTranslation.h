#pragma once

#include <array>
#include <cstdint>

#include "screen/Charset.h"

namespace zaririrovi {

// The byte-to-codepoint tables of the two translating character sets. Only codepoints up to
// 0xFF are translated; everything else passes unchanged.
using CharsetTable = std::array<uint16_t, 256>;

namespace charset_detail {

constexpr CharsetTable identity() noexcept {
    CharsetTable table{};
    for (unsigned i = 0; i < table.size(); ++i) {
        table[i] = static_cast<uint16_t>(i);
    }
    return table;
}

constexpr CharsetTable british() noexcept {
    CharsetTable table = identity();
    table[0x23] = 0x00A3;
    return table;
}

// DEC special graphics: 0x60-0x7E are line-drawing and symbol characters.
constexpr CharsetTable decSpecial() noexcept {
    constexpr uint16_t graphics[] = {0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1,
                                     0x2424, 0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA,
                                     0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534, 0x252C,
                                     0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7};
    static_assert(sizeof(graphics) / sizeof(graphics[0]) == 0x7F - 0x60);
    CharsetTable table = identity();
    for (unsigned i = 0; i < sizeof(graphics) / sizeof(graphics[0]); ++i) {
        table[0x60 + i] = graphics[i];
    }
    return table;
}

}  // namespace charset_detail

inline constexpr CharsetTable kBritishTable = charset_detail::british();
inline constexpr CharsetTable kDecSpecialTable = charset_detail::decSpecial();

// The table of a translating set; null for the sets that leave codepoints unchanged.
constexpr const CharsetTable* charsetTable(Charset set) noexcept {
    switch (set) {
        case Charset::british:
            return &kBritishTable;
        case Charset::decSpecial:
            return &kDecSpecialTable;
        case Charset::unmapped:
        case Charset::ascii:
            break;
    }
    return nullptr;
}

constexpr uint32_t translateCodepoint(Charset set, uint32_t cp) noexcept {
    const CharsetTable* table = charsetTable(set);
    return table != nullptr && cp <= 0xFF ? (*table)[cp] : cp;
}

}  // namespace zaririrovi
