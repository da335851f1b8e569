/*
 * Turns the text of a colour specification into three 8-bit channels, or into nothing when no form
 * fits. `parse` trims the text and picks a form by its first character and its length; the parser
 * for that form cuts out three components and passes each one to `scaledHex` or `parseIntensity`.
 * One bad component rejects the whole colour, so a partly read value never gets out. The functions
 * here keep no state and work on views into the caller's text.
 */
#include "osc/OscColor.h"

#include "osc/OscX11Colors.h"

namespace zaririrovi {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1 to 4 hex digits scaled to 8 bits: v * 255 / (16^digits - 1).
std::optional<std::uint8_t> scaledHex(std::string_view digits) {
    // The empty check also keeps `maximum` below from being 0, which would make the division fail.
    if (digits.empty() || digits.size() > 4) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (char c : digits) {
        const int v = hexValue(c);
        if (v < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(v);
    }
    const std::uint32_t maximum = (1u << (4 * digits.size())) - 1;
    // Multiplying before dividing keeps the precision, and the largest product, 65535 * 255 =
    // 16711425, still fits 32 bits. The result is truncated: "8" gives 8 * 255 / 15 = 136, "800"
    // gives 2048 * 255 / 4095 = 127.
    return static_cast<std::uint8_t>(value * 255 / maximum);
}

// "#" followed by 1 to 4 hex digits per channel.
std::optional<ColorRgb> parseHash(std::string_view text) {
    // Needs a non-empty text, which `parse` ensures by having seen the '#'; otherwise the
    // subtraction would wrap around. A lone "#" gives 0 digits, which passes the modulo test and
    // is stopped by `digits < 3`.
    const std::size_t digits = text.size() - 1;
    if (digits % 3 != 0 || digits < 3 || digits > 12) {
        return std::nullopt;
    }
    const std::size_t width = digits / 3;
    // The 1 skips the '#'. For "#123456789" the width is 3, so the channels are read from "123",
    // "456" and "789".
    const auto red = scaledHex(text.substr(1, width));
    const auto green = scaledHex(text.substr(1 + width, width));
    const auto blue = scaledHex(text.substr(1 + 2 * width, width));
    if (!red || !green || !blue) {
        return std::nullopt;
    }
    return ColorRgb{*red, *green, *blue};
}

// Three or six hex digits without a prefix.
std::optional<ColorRgb> parseBareHex(std::string_view text) {
    if (text.size() != 3 && text.size() != 6) {
        return std::nullopt;
    }
    const std::size_t width = text.size() / 3;
    const auto red = scaledHex(text.substr(0, width));
    const auto green = scaledHex(text.substr(width, width));
    const auto blue = scaledHex(text.substr(2 * width, width));
    if (!red || !green || !blue) {
        return std::nullopt;
    }
    return ColorRgb{*red, *green, *blue};
}

// A decimal intensity from 0 to 1 inclusive, as 255 times its value, truncated. Computed in
// integers so that the result does not depend on floating-point rounding or the locale.
std::optional<std::uint8_t> parseIntensity(std::string_view text) {
    constexpr std::size_t kFractionDigits = 15;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool anyDigit = false;
    bool integerAboveOne = false;
    std::uint32_t integer = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        anyDigit = true;
        integer = integer * 10 + static_cast<std::uint32_t>(text[i] - '0');
        if (integer > 1) integerAboveOne = true;
        // Clamping keeps a long run of digits from overflowing: from 2 the next step reaches at
        // most 29 and is clamped again.
        if (integer > 1) integer = 2;  // only 0, 1 or "more" matter
    }
    std::uint64_t fraction = 0;
    std::uint64_t scale = 1;
    bool fractionNonZero = false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::size_t counted = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            anyDigit = true;
            if (text[i] != '0') fractionNonZero = true;
            // Digits after the fifteenth no longer change the value but are still checked and
            // still count for `fractionNonZero`. The cap keeps `fraction * 255` below 2.55e17,
            // well within 64 bits.
            if (counted < kFractionDigits) {
                fraction = fraction * 10 + static_cast<std::uint64_t>(text[i] - '0');
                scale *= 10;
                ++counted;
            }
        }
    }
    // A digit on either side of the point is enough, so ".5" and "1." pass, while an empty text,
    // "." and "0.5x" do not.
    if (!anyDigit || i != text.size()) {
        return std::nullopt;
    }
    const bool zero = integer == 0 && !fractionNonZero;
    // "-0.0" is accepted as zero, but "-0.1", "1.01" and "2" are out of range. The exact non-zero
    // flag matters here: a 1 in the twentieth decimal place still makes "1.00..." too large.
    if (integerAboveOne || (negative && !zero) || (integer == 1 && fractionNonZero)) {
        return std::nullopt;
    }
    if (integer == 1) {
        return std::uint8_t{255};
    }
    // ".5" has fraction 5 and scale 10, so it gives 1275 / 10 = 127. As the result is truncated, a
    // fraction just below 1 gives 254, and only an integer part of 1 gives 255.
    return static_cast<std::uint8_t>(fraction * 255 / scale);
}

// "rgb:" with hex components or "rgbi:" with decimal intensities, separated by '/'.
std::optional<ColorRgb> parseRgbForm(std::string_view text) {
    bool intensity;
    if (text.starts_with("rgb:")) {
        intensity = false;
        text.remove_prefix(4);
    } else if (text.starts_with("rgbi:")) {
        intensity = true;
        text.remove_prefix(5);
    } else {
        return std::nullopt;
    }
    const std::size_t first = text.find('/');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = text.find('/', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    // The third part takes everything after the second '/', so a further '/' ends up inside it and
    // is refused there as an invalid digit. Empty parts are refused by both component parsers.
    const std::string_view parts[3] = {
        text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)};
    std::uint8_t channels[3];
    for (int c = 0; c < 3; ++c) {
        const auto value = intensity ? parseIntensity(parts[c]) : scaledHex(parts[c]);
        if (!value) return std::nullopt;
        channels[c] = *value;
    }
    return ColorRgb{channels[0], channels[1], channels[2]};
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<ColorRgb> OscColor::parse(std::string_view specification) {
    const std::string_view text = trimSpacesAndTabs(specification);
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.front() == '#') {
        return parseHash(text);
    }
    // Names are tried before bare hex, so a text of 3 or 6 characters that fits both would be
    // taken as the name. A failed lookup falls through to the other forms.
    if (text.size() >= kX11ColorNameMinLength && text.size() <= kX11ColorNameMaxLength) {
        if (const auto named = lookupX11Color(text)) {
            return named;
        }
    }
    if (text.size() == 3 || text.size() == 6) {
        return parseBareHex(text);
    }
    // The shortest text that can succeed is "rgb:0/0/0", which has 9 characters.
    if (text.size() >= 9) {
        return parseRgbForm(text);
    }
    return std::nullopt;
}

}  // namespace zaririrovi
