/*
 * Walks the parameters of an SGR sequence and returns one attribute for each call of `next`, until
 * the list is used up. `index_` is the only position: `next` moves it past one parameter, and the
 * underline, colour and unknown forms move it further over the parameters they cover. The colon
 * bits decide whether neighbouring numbers belong together, so 4:3 is one curly underline and 4;3
 * is underline followed by italic.
 */
#include "parser/SgrParser.h"

#include <algorithm>

namespace zaririrovi {

namespace {

using Kind = SgrAttribute::Kind;

SgrAttribute plain(Kind kind) {
    SgrAttribute attribute;
    attribute.kind = kind;
    return attribute;
}

SgrAttribute colored(Kind kind, SgrColor color) {
    SgrAttribute attribute = plain(kind);
    attribute.color = color;
    return attribute;
}

SgrAttribute underlined(SgrUnderline style) {
    SgrAttribute attribute = plain(Kind::underline);
    attribute.underline = style;
    return attribute;
}

// Values wrap modulo 256 and do not saturate: 300 becomes 44.
std::uint8_t low8(std::uint16_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

// Parameters beyond kMaxCount are cut off, so each index used here has its place in the colon
// bits.
SgrParser::SgrParser(std::span<const std::uint16_t> parameters, std::uint32_t colonBits)
    : parameters_(parameters.first(std::min(parameters.size(), CsiParameters::kMaxCount))),
      colonBits_(colonBits & CsiParameters::kSeparatorMask) {}

bool SgrParser::colonAfter(std::size_t i) const {
    // The bound is tested first because shifting a 32-bit value by 32 or more is undefined.
    return i < CsiParameters::kMaxCount && ((colonBits_ >> i) & 1u) != 0;
}

// Returns the index just past the parameters joined to `i` by colons: for 38:2:1:2:3;1 and i = 0
// that is 5. A colon after the last parameter does not carry it beyond the list.
std::size_t SgrParser::colonChainEnd(std::size_t i) const {
    while (i + 1 < parameters_.size() && colonAfter(i)) ++i;
    return i + 1;
}

// Covers the parameters from `first` up to but not including `end`, and resumes at `end`.
SgrAttribute SgrParser::unknown(std::size_t first, std::size_t end) {
    index_ = end;
    SgrAttribute attribute = plain(Kind::unknown);
    attribute.firstParameter = static_cast<std::uint8_t>(first);
    attribute.parameterCount = static_cast<std::uint8_t>(end - first);
    return attribute;
}

std::optional<SgrAttribute> SgrParser::next() {
    if (index_ >= parameters_.size()) {
        // An empty list, as in ESC [ m, means reset. The flag makes that answer come once, after
        // which the walk ends.
        if (parameters_.empty() && !emptyListDone_) {
            emptyListDone_ = true;
            return plain(Kind::unset);
        }
        return std::nullopt;
    }
    // The position moves before the code is examined, so single-parameter codes need no further
    // step and an unrecognised one cannot stall the walk.
    const std::size_t at = index_++;
    const std::uint16_t p = parameters_[at];

    // Sub-parameters belong only to underline and the colour forms.
    if (colonAfter(at) && p != 4 && p != 38 && p != 48 && p != 58) {
        // The whole chain is skipped: in 1:31 neither the bold nor the red is applied.
        return unknown(at, colonChainEnd(at));
    }

    switch (p) {
        case 0:
            return plain(Kind::unset);
        case 1:
            return plain(Kind::bold);
        case 2:
            return plain(Kind::faint);
        case 3:
            return plain(Kind::italic);
        case 4:
            return colonAfter(at) ? underlineForm(at) : underlined(SgrUnderline::single);
        case 5:
        case 6:
            return plain(Kind::blink);
        case 7:
            return plain(Kind::inverse);
        case 8:
            return plain(Kind::invisible);
        case 9:
            return plain(Kind::strikethrough);
        case 21:
            return underlined(SgrUnderline::doubled);
        case 22:
            return plain(Kind::resetBold);
        case 23:
            return plain(Kind::resetItalic);
        case 24:
            // Turning underline off is the underline kind with style none; there is no separate
            // reset kind for it.
            return underlined(SgrUnderline::none);
        case 25:
            return plain(Kind::resetBlink);
        case 27:
            return plain(Kind::resetInverse);
        case 28:
            return plain(Kind::resetInvisible);
        case 29:
            return plain(Kind::resetStrikethrough);
        case 38:
        case 48:
        case 58:
            return colorForm(at, p);
        case 39:
            return plain(Kind::resetFg);
        case 49:
            return plain(Kind::resetBg);
        case 53:
            return plain(Kind::overline);
        case 55:
            return plain(Kind::resetOverline);
        case 59:
            return plain(Kind::resetUnderlineColor);
        default:
            break;
    }
    if (p >= 30 && p <= 37) return colored(Kind::paletteFg8, SgrColor::palette(low8(p - 30)));
    if (p >= 40 && p <= 47) return colored(Kind::paletteBg8, SgrColor::palette(low8(p - 40)));
    // The bright colours are palette entries 8-15: 90 - 82 is 8 and 97 - 82 is 15. The background
    // range below maps 100-107 to the same entries.
    if (p >= 90 && p <= 97) return colored(Kind::brightPaletteFg8, SgrColor::palette(low8(p - 82)));
    if (p >= 100 && p <= 107) {
        return colored(Kind::brightPaletteBg8, SgrColor::palette(low8(p - 92)));
    }
    return unknown(at, at + 1);
}

// 4:s, the underline style as a sub-parameter.
SgrAttribute SgrParser::underlineForm(std::size_t at) {
    // A colon may be recorded with no parameter after it, so the read below needs this check.
    if (at + 1 >= parameters_.size()) return unknown(at, at + 1);
    // More than one sub-parameter is not a style: 4:3:1 is skipped as a whole.
    if (colonAfter(at + 1)) return unknown(at, colonChainEnd(at));
    index_ = at + 2;
    switch (parameters_[at + 1]) {
        case 0:
            return underlined(SgrUnderline::none);
        case 2:
            return underlined(SgrUnderline::doubled);
        case 3:
            return underlined(SgrUnderline::curly);
        case 4:
            return underlined(SgrUnderline::dotted);
        case 5:
            return underlined(SgrUnderline::dashed);
        default:
            // Style 1 and any style not listed, such as 4:9, give a single underline.
            return underlined(SgrUnderline::single);
    }
}

// 38, 48 and 58: 5;index, 2;r;g;b, and the colon forms 2:r:g:b and 2:colour-space:r:g:b.
SgrAttribute SgrParser::colorForm(std::size_t at, std::uint16_t which) {
    const std::size_t n = parameters_.size() - at;  // parameters from `at` to the end
    if (n < 2) return unknown(at, at + 1);

    const auto result = [which](SgrColor color) {
        const bool rgb = color.kind == SgrColor::Kind::rgb;
        switch (which) {
            case 38:
                return colored(rgb ? Kind::directColorFg : Kind::paletteFg, color);
            case 48:
                return colored(rgb ? Kind::directColorBg : Kind::paletteBg, color);
            default:
                return colored(rgb ? Kind::underlineColorRgb : Kind::underlineColorPalette, color);
        }
    };
    const auto rgbFrom = [this](std::size_t first) {
        return SgrColor::rgb(low8(parameters_[first]), low8(parameters_[first + 1]),
                             low8(parameters_[first + 2]));
    };

    switch (parameters_[at + 1]) {
        case 5:
            // Without an index only the first parameter is reported unknown; the 5 is then read as
            // a code of its own.
            if (n < 3) return unknown(at, at + 1);
            // The separators are not looked at, so 38;5;9 and 38:5:9 give the same colour.
            index_ = at + 3;
            return result(SgrColor::palette(low8(parameters_[at + 2])));
        case 2: {
            if (n < 5) return unknown(at, at + 1);
            // In the semicolon form exactly three components follow the 2, and whatever comes
            // after them is a new attribute.
            if (!colonAfter(at)) {
                index_ = at + 5;
                return result(rgbFrom(at + 2));
            }
            const std::size_t chainEnd = colonChainEnd(at);
            // Its length tells the two colon forms apart. With `at` 0, 38:2:10:20:30 has chainEnd
            // 5 and leaves 3, all components; 38:2:0:10:20:30 has chainEnd 6 and leaves 4, the
            // first being the colour space.
            const std::size_t afterTwo = chainEnd - (at + 2);  // joined to the 2 by colons
            if (afterTwo == 3) {
                index_ = at + 5;
                return result(rgbFrom(at + 2));
            }
            if (afterTwo == 4) {  // the colour space is ignored
                // Six parameters are consumed although only five were checked for above; the chain
                // end never exceeds the list, so a count of 4 proves the sixth is there.
                index_ = at + 6;
                return result(rgbFrom(at + 3));
            }
            // A chain of any other length is skipped entirely, so that its components are not
            // taken for attributes.
            return unknown(at, chainEnd);
        }
        default:
            return unknown(at, at + 1);
    }
}

}  // namespace zaririrovi
