/*
 * Parses signed and grouped integers for the APC values in one pass, building the magnitude
 * against a ceiling given by the caller. parseUnsigned() runs parse() and then turns away negative
 * values.
 */
#include "apc/ApcNumber.h"

namespace zaririrovi {

namespace {

int digitValue(char c, unsigned base) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Status ApcInteger::parse(std::string_view text, unsigned base, uint64_t max,
                         ApcInteger& out) noexcept {
    out = ApcInteger{};
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        out.negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return CoreError::invalidCharacter;
    }
    bool overflow = false;
    bool previousDigit = false;
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] == '_') {
            // previousDigit starts false, which refuses an underscore at the start or after
            // another one; the second test refuses it at the end. "1_0" gives 10.
            if (!previousDigit || k + 1 == text.size()) return CoreError::invalidCharacter;
            previousDigit = false;
            continue;
        }
        const int digit = digitValue(text[k], base);
        if (digit < 0) return CoreError::invalidCharacter;
        previousDigit = true;
        // After an overflow the magnitude stays frozen, but the remaining characters are still
        // checked, so a stray one is reported in preference to the overflow. The product is formed
        // before the comparison, so max * base + base - 1 must fit in 64 bits.
        if (!overflow) {
            out.magnitude = out.magnitude * base + static_cast<uint64_t>(digit);
            overflow = out.magnitude > max;
        }
    }
    return overflow ? Status(CoreError::overflow) : Status::success();
}

Status ApcInteger::parseUnsigned(std::string_view text, unsigned base, uint64_t max,
                                 uint64_t& out) noexcept {
    ApcInteger value;
    if (Status status = parse(text, base, max, value); !status) {
        return status;
    }
    // "-0" yields 0 and "-5" an overflow. On failure out keeps its old value.
    if (value.negative && value.magnitude != 0) {
        return CoreError::overflow;
    }
    out = value.magnitude;
    return Status::success();
}

}  // namespace zaririrovi
