#pragma once

// One character-attribute change read from the parameters of an SGR sequence.

#include <cstdint>

namespace zaririrovi {

// A colour named by SGR. The kind numbers are those of the style's packed colour word: 0 none
// (the terminal's default colour), 1 palette, 2 rgb.
struct SgrColor {
    enum class Kind : std::uint8_t { none = 0, palette = 1, rgb = 2 };

    Kind kind = Kind::none;
    std::uint8_t index = 0;  // palette
    std::uint8_t red = 0;    // rgb
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    static constexpr SgrColor palette(std::uint8_t index) {
        SgrColor color;
        color.kind = Kind::palette;
        color.index = index;
        return color;
    }
    static constexpr SgrColor rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        SgrColor color;
        color.kind = Kind::rgb;
        color.red = red;
        color.green = green;
        color.blue = blue;
        return color;
    }

    bool operator==(const SgrColor&) const = default;
};

enum class SgrUnderline : std::uint8_t { none = 0, single, doubled, curly, dotted, dashed };

struct SgrAttribute {
    enum class Kind : std::uint8_t {
        unset,    // every attribute back to the default
        unknown,  // skipped; `firstParameter` and `parameterCount` say what it covered
        bold,
        resetBold,  // clears bold and faint
        italic,
        resetItalic,
        faint,
        underline,  // `underline` holds the style
        underlineColorRgb,
        underlineColorPalette,
        resetUnderlineColor,
        overline,
        resetOverline,
        blink,
        resetBlink,
        inverse,
        resetInverse,
        invisible,
        resetInvisible,
        strikethrough,
        resetStrikethrough,
        directColorFg,
        directColorBg,
        paletteFg,
        paletteBg,
        resetFg,
        resetBg,
        // The palette colours of 30-37, 40-47, 90-97 and 100-107; they set the foreground or
        // background as paletteFg and paletteBg do.
        paletteFg8,
        paletteBg8,
        brightPaletteFg8,
        brightPaletteBg8,
    };

    Kind kind = Kind::unset;
    SgrUnderline underline = SgrUnderline::none;
    SgrColor color;  // the colour kinds
    std::uint8_t firstParameter = 0;
    std::uint8_t parameterCount = 0;

    bool operator==(const SgrAttribute&) const = default;
};

}  // namespace zaririrovi
