#include "terminal/SgrStyle.h"

#include <span>

#include "parser/SgrParser.h"

namespace zaririrovi {

namespace {

StyleColor styleColor(const SgrColor& color) noexcept {
    switch (color.kind) {
        case SgrColor::Kind::palette:
            return StyleColor::palette(color.index);
        case SgrColor::Kind::rgb:
            return StyleColor::rgb(color.red, color.green, color.blue);
        case SgrColor::Kind::none:
            break;
    }
    return StyleColor::none();
}

std::uint8_t low8(std::uint16_t value) noexcept {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// One parameter that stands alone (no colon after it, no parameters of its own): applied,
// true; false for the colour forms and anything unknown.
bool applyPlain(Style& style, std::uint16_t p) noexcept {
    switch (p) {
        case 0: style = Style{}; return true;
        case 1: style.set(Style::bold, true); return true;
        case 2: style.set(Style::faint, true); return true;
        case 3: style.set(Style::italic, true); return true;
        case 4: style.set_underline(Underline::single); return true;
        case 5:
        case 6: style.set(Style::blink, true); return true;
        case 7: style.set(Style::inverse, true); return true;
        case 8: style.set(Style::invisible, true); return true;
        case 9: style.set(Style::strikethrough, true); return true;
        case 21: style.set_underline(Underline::double_); return true;
        case 22: style.set_flags(style.flags() & ~(Style::bold | Style::faint)); return true;
        case 23: style.set(Style::italic, false); return true;
        case 24: style.set_underline(Underline::none); return true;
        case 25: style.set(Style::blink, false); return true;
        case 27: style.set(Style::inverse, false); return true;
        case 28: style.set(Style::invisible, false); return true;
        case 29: style.set(Style::strikethrough, false); return true;
        case 39: style.set_fg_color(StyleColor::none()); return true;
        case 49: style.set_bg_color(StyleColor::none()); return true;
        case 53: style.set(Style::overline, true); return true;
        case 55: style.set(Style::overline, false); return true;
        case 59: style.set_underline_color(StyleColor::none()); return true;
        default: break;
    }
    if (p >= 30 && p <= 37) {
        style.set_fg_color(StyleColor::palette(low8(p - 30)));
    } else if (p >= 40 && p <= 47) {
        style.set_bg_color(StyleColor::palette(low8(p - 40)));
    } else if (p >= 90 && p <= 97) {
        style.set_fg_color(StyleColor::palette(low8(p - 82)));
    } else if (p >= 100 && p <= 107) {
        style.set_bg_color(StyleColor::palette(low8(p - 92)));
    } else {
        return false;
    }
    return true;
}

// 38, 48 or 58 at `at` followed by ';': 5;index or 2;r;g;b applied. The parameters it took,
// or 0 for a form left to the parser (cut short, or another colour kind).
std::size_t applyColor(Style& style, std::span<const std::uint16_t> values,
                       std::size_t at) noexcept {
    const std::size_t n = values.size() - at;
    if (n < 3) return 0;
    StyleColor color;
    std::size_t used = 0;
    switch (values[at + 1]) {
        case 5:
            color = StyleColor::palette(low8(values[at + 2]));
            used = 3;
            break;
        case 2:
            if (n < 5) return 0;
            color = StyleColor::rgb(low8(values[at + 2]), low8(values[at + 3]),
                                    low8(values[at + 4]));
            used = 5;
            break;
        default: return 0;
    }
    switch (values[at]) {
        case 38: style.set_fg_color(color); break;
        case 48: style.set_bg_color(color); break;
        default: style.set_underline_color(color); break;
    }
    return used;
}

}  // namespace

void applySgrAttribute(Style& style, const SgrAttribute& attribute) noexcept {
    using Kind = SgrAttribute::Kind;
    switch (attribute.kind) {
        case Kind::unset: style = Style{}; break;
        case Kind::unknown: break;
        case Kind::bold: style.set(Style::bold, true); break;
        case Kind::resetBold:
            style.set(Style::bold, false);
            style.set(Style::faint, false);
            break;
        case Kind::italic: style.set(Style::italic, true); break;
        case Kind::resetItalic: style.set(Style::italic, false); break;
        case Kind::faint: style.set(Style::faint, true); break;
        case Kind::underline:
            style.set_underline(static_cast<Underline>(attribute.underline));
            break;
        case Kind::underlineColorRgb:
        case Kind::underlineColorPalette:
            style.set_underline_color(styleColor(attribute.color));
            break;
        case Kind::resetUnderlineColor: style.set_underline_color(StyleColor::none()); break;
        case Kind::overline: style.set(Style::overline, true); break;
        case Kind::resetOverline: style.set(Style::overline, false); break;
        case Kind::blink: style.set(Style::blink, true); break;
        case Kind::resetBlink: style.set(Style::blink, false); break;
        case Kind::inverse: style.set(Style::inverse, true); break;
        case Kind::resetInverse: style.set(Style::inverse, false); break;
        case Kind::invisible: style.set(Style::invisible, true); break;
        case Kind::resetInvisible: style.set(Style::invisible, false); break;
        case Kind::strikethrough: style.set(Style::strikethrough, true); break;
        case Kind::resetStrikethrough: style.set(Style::strikethrough, false); break;
        case Kind::directColorFg:
        case Kind::paletteFg:
        case Kind::paletteFg8:
        case Kind::brightPaletteFg8:
            style.set_fg_color(styleColor(attribute.color));
            break;
        case Kind::directColorBg:
        case Kind::paletteBg:
        case Kind::paletteBg8:
        case Kind::brightPaletteBg8:
            style.set_bg_color(styleColor(attribute.color));
            break;
        case Kind::resetFg: style.set_fg_color(StyleColor::none()); break;
        case Kind::resetBg: style.set_bg_color(StyleColor::none()); break;
    }
}

static_assert(static_cast<int>(SgrUnderline::dashed) == static_cast<int>(Underline::dashed));
static_assert(static_cast<int>(SgrUnderline::doubled) == static_cast<int>(Underline::double_));

// The frequent forms are applied straight from the parameters; whatever else comes (colon
// forms, cut or unknown attributes) is read by the parser, one attribute at a time.
Style applySgrAttributes(Style style, const CsiParameters& parameters) noexcept {
    const std::span<const std::uint16_t> values = parameters.view();
    if (values.empty()) return Style{};
    const std::uint32_t colons = parameters.colonBits & CsiParameters::kSeparatorMask;
    std::size_t i = 0;
    while (i < values.size()) {
        if (((colons >> i) & 1u) == 0) {
            const std::uint16_t p = values[i];
            if (applyPlain(style, p)) {
                ++i;
                continue;
            }
            if (p == 38 || p == 48 || p == 58) {
                if (const std::size_t used = applyColor(style, values, i)) {
                    i += used;
                    continue;
                }
            }
        }
        // A copy for the parser's attribute: `style` itself never has its address taken, so
        // it stays in registers instead of being stored in halves and reloaded whole.
        Style parsed = style;
        SgrParser parser(values, colons, i);
        applySgrAttribute(parsed, *parser.next());
        style = parsed;
        i = parser.position();
    }
    return style;
}

}  // namespace zaririrovi
