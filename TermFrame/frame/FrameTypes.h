#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace TermEngine {

// A colour of eight bits per channel.
struct RGB {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(const RGB&, const RGB&) = default;
};

struct CursorInfo {
    enum class Style { block, bar, underline, hollowBlock };

    bool visible = false;
    bool inViewport = false;
    std::uint16_t col = 0;
    std::uint16_t row = 0;
    Style style = Style::block;
    bool blinking = false;
    // Set by the program or theme; absent: the renderer's default.
    std::optional<RGB> color;

    friend bool operator==(const CursorInfo&, const CursorInfo&) = default;
};

enum class FrameDamage { full, partial };

// How a cell's underline is drawn; the values are the core's underline kinds.
enum class UnderlineStyle : std::uint8_t { none, single, doubled, curly, dotted, dashed };

struct FrameHeader {
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;
    RGB background;
    RGB foreground;
    CursorInfo cursor;
    FrameDamage damage = FrameDamage::full;
    // For a partial frame: the rows its content moved up since the last frame (row r shows what
    // row r + scrolledRows showed; the rows that came in are dirty). 0 for none.
    std::uint16_t scrolledRows = 0;

    friend bool operator==(const FrameHeader&, const FrameHeader&) = default;
};

// What a cell looks like besides its colours.
struct CellFlags {
    std::uint16_t rawValue = 0;

    static constexpr std::uint16_t bold = 1;
    static constexpr std::uint16_t italic = 2;
    static constexpr std::uint16_t faint = 4;
    static constexpr std::uint16_t inverse = 8;
    static constexpr std::uint16_t invisible = 16;
    static constexpr std::uint16_t strikethrough = 32;
    static constexpr std::uint16_t underline = 64;
    static constexpr std::uint16_t overline = 128;
    static constexpr std::uint16_t selected = 256;
    static constexpr std::uint16_t wide = 512;
    // Content hidden; text exports draw one U+2588 per column.
    static constexpr std::uint16_t redacted = 1024;
    // The underline's style (UnderlineStyle) in three bits; `underline` is set for every style.
    static constexpr int underlineStyleShift = 11;
    static constexpr std::uint16_t underlineStyleMask = 0x7 << underlineStyleShift;

    // From the core's style flag word (bit 0 bold, 1 italic, 2 faint, 3 blink, 4 inverse,
    // 5 invisible, 6 strikethrough, 7 overline, 8-10 underline style). Blink gives nothing.
    static constexpr CellFlags fromStyle(std::uint16_t style) {
        CellFlags flags;
        if (style & 1) flags.rawValue |= bold;
        if (style & 2) flags.rawValue |= italic;
        if (style & 4) flags.rawValue |= faint;
        if (style & 16) flags.rawValue |= inverse;
        if (style & 32) flags.rawValue |= invisible;
        if (style & 64) flags.rawValue |= strikethrough;
        if (style & 128) flags.rawValue |= overline;
        if (const std::uint16_t kind = (style >> 8) & 0x7; kind != 0) {
            // Kinds the core does not define draw as a single line.
            const std::uint16_t known = kind <= static_cast<std::uint16_t>(UnderlineStyle::dashed)
                                            ? kind
                                            : static_cast<std::uint16_t>(UnderlineStyle::single);
            flags.rawValue |= underline | static_cast<std::uint16_t>(known << underlineStyleShift);
        }
        return flags;
    }
    constexpr UnderlineStyle underlineStyle() const {
        return static_cast<UnderlineStyle>((rawValue & underlineStyleMask) >> underlineStyleShift);
    }
    constexpr bool contains(std::uint16_t bits) const { return (rawValue & bits) == bits; }
    constexpr void insert(std::uint16_t bits) { rawValue |= bits; }
    friend constexpr bool operator==(CellFlags, CellFlags) = default;
};

// A search highlight on one viewport row: columns [start, end).
struct ViewportSpan {
    std::uint16_t row = 0;
    std::uint16_t start = 0;
    std::uint16_t end = 0;

    friend bool operator==(const ViewportSpan&, const ViewportSpan&) = default;
};

// The descriptor of a row handed with each of its cells.
struct RowDescriptor {
    std::uint16_t row = 0;
    // The row starts a prompt (and is not the cursor's row).
    bool gutter = false;
    bool dirty = false;
    bool rightToLeft = false;

    friend bool operator==(const RowDescriptor&, const RowDescriptor&) = default;
};

}  // namespace TermEngine

template <>
struct std::hash<TermEngine::RGB> {
    std::size_t operator()(const TermEngine::RGB& c) const noexcept {
        return (std::size_t{c.r} << 16) | (std::size_t{c.g} << 8) | c.b;
    }
};
