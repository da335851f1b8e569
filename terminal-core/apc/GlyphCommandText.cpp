/*
 * Reads the values of glyph commands out of control text. findValue() picks a field's raw text,
 * and the parse functions turn such text into a codepoint, a 32-bit number or a fraction. Results
 * of findValue() point into the control text and are valid only as long as it is.
 */
#include "apc/GlyphCommandText.h"

#include "apc/ApcNumber.h"

namespace zaririrovi::GlyphCommandText {

std::optional<std::string_view> findValue(std::string_view control,
                                          std::string_view key) noexcept {
    std::optional<std::string_view> found;
    while (!control.empty()) {
        const size_t end = control.find(';');
        const std::string_view field = control.substr(0, end);
        control = end == std::string_view::npos ? std::string_view{} : control.substr(end + 1);
        const size_t equals = field.find('=');
        // The first '=' splits the field, so "a=b=c" has the value "b=c", and "a=" gives an empty
        // value, not none. The scan goes on after a match: "a=1;a=3" gives "3".
        if (equals != std::string_view::npos && field.substr(0, equals) == key) {
            found = field.substr(equals + 1);
        }
    }
    return found;
}

// The ceiling lies above the last Unicode codepoint, 0x10FFFF, and surrogates pass too, so success
// does not prove a valid codepoint. On failure out becomes 0.
Status parseCodepointHex(std::string_view text, uint32_t& out) noexcept {
    uint64_t value = 0;
    Status status = ApcInteger::parseUnsigned(text, 16, 0x1FFFFF, value);
    out = static_cast<uint32_t>(value);
    return status;
}

Status parseDecimalU32(std::string_view text, uint32_t& out) noexcept {
    uint64_t value = 0;
    Status status = ApcInteger::parseUnsigned(text, 10, 0xFFFFFFFFull, value);
    out = static_cast<uint32_t>(value);
    return status;
}

std::optional<double> parseUnitFraction(std::string_view text) noexcept {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0;
    double scale = 1;
    bool seenDot = false;
    int digits = 0;
    int fractionDigits = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (seenDot) return std::nullopt;
            seenDot = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        ++digits;
        if (!seenDot) {
            value = value * 10 + (c - '0');
        } else if (++fractionDigits <= 15) {
            scale /= 10;
            value += (c - '0') * scale;
        }
    }
    // Refuses a lone sign or dot, while ".5" and "1." pass.
    if (digits == 0) return std::nullopt;
    if (negative) value = -value;
    if (!(value >= 0.0 && value <= 1.0)) return std::nullopt;
    // Turns the negative zero of "-0" into plain zero.
    return value == 0.0 ? 0.0 : value;
}

}  // namespace zaririrovi::GlyphCommandText
