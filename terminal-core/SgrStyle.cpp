/*
 * Folds the attributes of one SGR sequence into a style. applySgrAttributes owns a parser over the
 * parameters and pulls attributes until it is exhausted, and apply edits the running style for
 * each one. Order matters, since a later attribute overrides or clears what an earlier one set. No
 * state outlives the call.
 */
#include "SgrStyle.h"

#include "SgrParser.h"

namespace zaririrovi {

namespace {

// Only the fields that belong to the kind are read. Kind none leaves the switch and gives the same
// value that the colour resets store.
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

void apply(Style& style, const SgrAttribute& attribute) noexcept {
    using Kind = SgrAttribute::Kind;
    switch (attribute.kind) {
        // Drops the incoming style as well as earlier attributes of this sequence: bold, unset,
        // italic ends as italic alone.
        case Kind::unset: style = Style{}; break;
        case Kind::unknown: break;
        case Kind::bold: style.set(Style::bold, true); break;
        // SGR 22 is the one code that ends both weights, so both flags must go.
        case Kind::resetBold:
            style.set(Style::bold, false);
            style.set(Style::faint, false);
            break;
        case Kind::italic: style.set(Style::italic, true); break;
        case Kind::resetItalic: style.set(Style::italic, false); break;
        case Kind::faint: style.set(Style::faint, true); break;
        case Kind::underline:
            // The cast keeps the number, so it is right only while both enums number their
            // underline styles alike.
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

}  // namespace

// Ties the two enums together for the cast in apply: renumbering either of these enumerators on
// one side alone stops the build.
static_assert(static_cast<int>(SgrUnderline::dashed) == static_cast<int>(Underline::dashed));
static_assert(static_cast<int>(SgrUnderline::doubled) == static_cast<int>(Underline::double_));

// Works on its own copy, so the caller's style changes only if the result is assigned back. When
// the parser yields nothing, the style comes back as it was given.
Style applySgrAttributes(Style style, const CsiParameters& parameters) noexcept {
    SgrParser parser(parameters);
    while (const std::optional<SgrAttribute> attribute = parser.next()) {
        apply(style, *attribute);
    }
    return style;
}

}  // namespace zaririrovi
