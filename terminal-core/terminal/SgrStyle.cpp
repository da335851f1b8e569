#include "terminal/SgrStyle.h"

#include <algorithm>
#include <array>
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

constexpr std::uint8_t low8(std::uint16_t value) noexcept {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// One parameter that stands alone (no colon after it, no parameters of its own): applied,
// true; false for the colour forms and anything unknown.
constexpr bool applyPlain(Style& style, std::uint16_t p) noexcept {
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

// What one parameter without a colon does to a style's two words: (word & keep) | set. Every
// plain code sets or clears fixed bits, so applying it to the all-zero and all-one words tells
// them apart. The colour forms 38, 48 and 58 clear their colour field and carry where the colour
// goes; codes above the table's range are unknown and change nothing.
struct PlainEffect {
    std::uint64_t keep[2] = {~std::uint64_t{0}, ~std::uint64_t{0}};
    std::uint64_t set[2] = {0, 0};
    bool colourForm = false;
    std::uint8_t colourWord = 0;
    std::uint8_t colourShift = 0;
};

constexpr std::uint16_t plainEffectCodes = 108;

constexpr std::array<PlainEffect, plainEffectCodes + 1> plainEffects = [] {
    std::array<PlainEffect, plainEffectCodes + 1> table{};
    for (std::uint16_t code = 0; code < plainEffectCodes; ++code) {
        PlainEffect& effect = table[code];
        Style zeros;
        Style ones;
        ones.words[0] = ones.words[1] = ~std::uint64_t{0};
        if (applyPlain(zeros, code)) {
            (void)applyPlain(ones, code);
            for (int w = 0; w < 2; ++w) {
                effect.keep[w] = ones.words[w] & ~zeros.words[w];
                effect.set[w] = zeros.words[w];
            }
            continue;
        }
        if (code != 38 && code != 48 && code != 58) continue;
        effect.colourForm = true;
        effect.colourWord = code == 58 ? 1 : 0;
        effect.colourShift = code == 48 ? 32 : 0;
        effect.keep[effect.colourWord] = ~(std::uint64_t{0xFFFFFFFF} << effect.colourShift);
    }
    return table;
}();

// The parameters of a list without colons applied from `at` on, without a branch on the code;
// returns the index it stopped at: the list's end, or a colour form cut short or of another
// kind, which `style` is left before.
std::size_t applyPlainList(Style& style, const CsiParameters& parameters, std::size_t at) noexcept {
    const std::size_t n = parameters.size();
    static constexpr std::size_t last = CsiParameters::kMaxCount - 1;
    const auto value = [&parameters](std::size_t i) -> std::uint32_t {
        return parameters.values[std::min(i, last)];
    };
    std::uint64_t w0 = style.words[0];
    std::uint64_t w1 = style.words[1];
    std::size_t i = at;
    while (i < n) {
        const PlainEffect& effect = plainEffects[std::min(parameters.values[i], plainEffectCodes)];
        // A colour form's colour, read whether or not the code is one (the reads stay in the
        // array and are dropped when it is not).
        const std::uint32_t kind = value(i + 1);
        const bool rgb = kind == 2;
        const std::size_t used = rgb ? 5 : 3;
        const std::uint64_t colour =
            rgb ? StyleColor::rgb(low8(static_cast<std::uint16_t>(value(i + 2))),
                                  low8(static_cast<std::uint16_t>(value(i + 3))),
                                  low8(static_cast<std::uint16_t>(value(i + 4))))
                      .raw
                : StyleColor::palette(low8(static_cast<std::uint16_t>(value(i + 2)))).raw;
        if (effect.colourForm && ((kind != 2 && kind != 5) || n - i < used)) [[unlikely]] {
            break;
        }
        const std::uint64_t placed = effect.colourForm ? colour << effect.colourShift : 0;
        w0 = (w0 & effect.keep[0]) | effect.set[0] | (effect.colourWord == 0 ? placed : 0);
        w1 = (w1 & effect.keep[1]) | effect.set[1] | (effect.colourWord == 1 ? placed : 0);
        i += effect.colourForm ? used : 1;
    }
    style.words[0] = w0;
    style.words[1] = w1;
    return i;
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
    if (colons == 0) {
        i = applyPlainList(style, parameters, 0);
        if (i == values.size()) return style;
    }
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
