#pragma once

#include <cstdint>

#include "page/Cell.h"

namespace zaririrovi {

enum class ColorKind : uint8_t { none = 0, palette = 1, rgb = 2 };

// A colour of a style, 32 bits: byte 0 the kind; palette: byte 1 the index; rgb: bytes 1-3
// red, green, blue; unused bytes are zero.
struct StyleColor {
    uint32_t raw = 0;

    static constexpr StyleColor none() noexcept { return StyleColor{0}; }
    static constexpr StyleColor palette(uint8_t index) noexcept {
        return StyleColor{1u | (static_cast<uint32_t>(index) << 8)};
    }
    static constexpr StyleColor rgb(uint8_t red, uint8_t green, uint8_t blue) noexcept {
        return StyleColor{2u | (static_cast<uint32_t>(red) << 8) |
                          (static_cast<uint32_t>(green) << 16) |
                          (static_cast<uint32_t>(blue) << 24)};
    }

    constexpr ColorKind kind() const noexcept { return static_cast<ColorKind>(raw & 0xFF); }
    constexpr uint8_t palette_index() const noexcept { return static_cast<uint8_t>(raw >> 8); }
    constexpr uint8_t red() const noexcept { return static_cast<uint8_t>(raw >> 8); }
    constexpr uint8_t green() const noexcept { return static_cast<uint8_t>(raw >> 16); }
    constexpr uint8_t blue() const noexcept { return static_cast<uint8_t>(raw >> 24); }

    friend constexpr bool operator==(StyleColor a, StyleColor b) noexcept { return a.raw == b.raw; }
};

enum class Underline : uint8_t { none = 0, single = 1, double_ = 2, curly = 3, dotted = 4, dashed = 5 };

// The visual attributes of a cell: two 64-bit words, kept once per page in its style set.
//   word 0: bits 0-31 fg_color, 32-63 bg_color
//   word 1: bits 0-31 underline_color, 32-39 flags (bold, italic, faint, blink, inverse,
//           invisible, strikethrough, overline), 40-42 underline, 43-63 zero
// The all-zero pair is the default style, never stored in a style set (style id 0).
struct Style {
    uint64_t words[2] = {0, 0};

    enum Flag : uint8_t {
        bold = 1 << 0,
        italic = 1 << 1,
        faint = 1 << 2,
        blink = 1 << 3,
        inverse = 1 << 4,
        invisible = 1 << 5,
        strikethrough = 1 << 6,
        overline = 1 << 7,
    };

    static constexpr unsigned flagsShift = 32;
    static constexpr unsigned underlineShift = 40;
    // Word 1 as handed to the host: its 43 significant bits.
    static constexpr uint64_t word1SignificantMask = (1ull << 43) - 1;

    constexpr StyleColor fg_color() const noexcept { return {static_cast<uint32_t>(words[0])}; }
    constexpr StyleColor bg_color() const noexcept {
        return {static_cast<uint32_t>(words[0] >> 32)};
    }
    constexpr StyleColor underline_color() const noexcept {
        return {static_cast<uint32_t>(words[1])};
    }
    constexpr uint8_t flags() const noexcept { return static_cast<uint8_t>(words[1] >> flagsShift); }
    constexpr bool has(Flag flag) const noexcept { return (flags() & flag) != 0; }
    constexpr Underline underline() const noexcept {
        return static_cast<Underline>((words[1] >> underlineShift) & 0x7);
    }

    constexpr void set_fg_color(StyleColor c) noexcept {
        words[0] = (words[0] & 0xFFFFFFFF00000000ull) | c.raw;
    }
    constexpr void set_bg_color(StyleColor c) noexcept {
        words[0] = (words[0] & 0xFFFFFFFFull) | (static_cast<uint64_t>(c.raw) << 32);
    }
    constexpr void set_underline_color(StyleColor c) noexcept {
        words[1] = (words[1] & ~0xFFFFFFFFull) | c.raw;
    }
    constexpr void set_flags(uint8_t flags) noexcept {
        words[1] = (words[1] & ~(0xFFull << flagsShift)) | (static_cast<uint64_t>(flags) << flagsShift);
    }
    constexpr void set(Flag flag, bool on) noexcept {
        set_flags(on ? (flags() | flag) : (flags() & ~flag));
    }
    constexpr void set_underline(Underline u) noexcept {
        words[1] = (words[1] & ~(0x7ull << underlineShift)) |
                   (static_cast<uint64_t>(u) << underlineShift);
    }

    constexpr bool isDefault() const noexcept { return words[0] == 0 && words[1] == 0; }

    // Styles that set nothing but a palette foreground and/or background (what 256-colour output
    // sends) are numbered 1 .. palettePairCount - 1: (fg + 1) * 257 + bg + 1, a colour that is
    // not set counting as -1. Every other style, the default included, has number 0.
    static constexpr uint32_t palettePairCount = 257 * 257;
    constexpr uint32_t palettePairNumber() const noexcept {
        // Both colours at once, one per 32-bit half: each is unset (all zero) or a palette
        // colour (kind 1, its index in byte 1, nothing above). The kind bit plus the index is
        // the colour's number.
        constexpr uint64_t outsidePalette = 0xFFFF00FEFFFF00FEull;
        constexpr uint64_t kindBits = 0x0000000100000001ull;
        constexpr uint64_t indexBytes = 0x000000FF000000FFull;
        const uint64_t colours = words[0];
        const uint64_t palette = colours & kindBits;
        const uint64_t index = (colours >> 8) & indexBytes;
        // An index under kind 0 is a colour that is not a palette one either.
        if (words[1] != 0 || (colours & outsidePalette) != 0 || (index & ~(palette * 0xFF)) != 0) {
            return 0;
        }
        const uint64_t numbers = index + palette;
        return static_cast<uint32_t>(numbers) * 257 + static_cast<uint32_t>(numbers >> 32);
    }

    // The hash the page's style set uses (its low bits pick the bucket).
    constexpr uint64_t hash() const noexcept {
        constexpr uint64_t k = 0xBEA225F9EB34556Dull;
        uint64_t h = words[0] ^ (words[1] * 0x9E3779B97F4A7C15ull);
        h ^= h >> 32;
        h *= k;
        h ^= h >> 29;
        h *= k;
        h ^= h >> 32;
        h *= k;
        h ^= h >> 29;
        return h;
    }

    friend constexpr bool operator==(const Style& a, const Style& b) noexcept {
        return a.words[0] == b.words[0] && a.words[1] == b.words[1];
    }

};

static_assert(sizeof(Style) == 16);

// The blank cell that erasing writes under a cursor style: a background-coloured blank when the
// cursor has a style (non-zero id) whose background is a palette or rgb colour, otherwise the
// zero cell. Nothing else of the style survives into the blank.
constexpr Cell eraseBlankCell(uint16_t cursorStyleId, const Style& cursorStyle) noexcept {
    if (cursorStyleId == 0) {
        return Cell{};
    }
    StyleColor bg = cursorStyle.bg_color();
    switch (bg.kind()) {
        case ColorKind::palette:
            return Cell::backgroundPalette(bg.palette_index());
        case ColorKind::rgb:
            return Cell::backgroundRgb(bg.red(), bg.green(), bg.blue());
        default:
            return Cell{};
    }
}

}  // namespace zaririrovi
