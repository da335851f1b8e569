/*
 * Confirms by checksum that text matched by a pattern is a plausible bank account or card number.
 * Both checks first reduce the text to the characters that count, then test their number, and only
 * then compute, so separators do not affect the result. Neither keeps state or reports why a text
 * was refused.
 */
#include "ai-core/redaction/AIRedactionChecks.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ai-core/base/UnicodeText.h"

namespace VarekAICore::AIRedactionChecks {

namespace {

bool isASCIIDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool isASCIIUpper(char32_t c) {
    return c >= U'A' && c <= U'Z';
}

std::string uppercased(std::string_view text) {
    std::string out;
    // The root locale keeps the mapping independent of the machine's language: under Turkish rules
    // "i" would not become "I".
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

}  // namespace

bool isValidIBAN(std::string_view text) {
    std::string compact;
    bool allAlphanumeric = true;
    forEachScalar(uppercased(text), [&](char32_t c) {
        if (isWhitespaceScalar(c) || c == U'.' || c == U'-') return;
        if (!isASCIIDigit(c) && !isASCIIUpper(c)) allAlphanumeric = false;
        // The cast may mangle a non-ASCII scalar, but the flag is already false then and the text
        // is refused below.
        compact.push_back(static_cast<char>(c));
    });
    if (!allAlphanumeric || compact.size() < minimumIBANLength ||
        compact.size() > maximumIBANLength)
        return false;
    // The minimum length checked above guarantees the four characters taken here.
    std::string rotated = compact.substr(4) + compact.substr(0, 4);
    unsigned remainder = 0;
    for (char c : rotated) {
        unsigned value = isASCIIDigit(static_cast<unsigned char>(c)) ? unsigned(c - '0')
                                                                     : unsigned(c - 'A' + 10);
        // A letter's value has two decimal digits, each folded in from the left.
        if (value >= 10) remainder = (remainder * 10 + value / 10) % 97;
        remainder = (remainder * 10 + value % 10) % 97;
    }
    return remainder == 1;
}

bool passesLuhn(std::string_view text) {
    std::vector<std::uint64_t> digits;
    forEachScalar(text, [&](char32_t c) {
        double value = u_getNumericValue(UChar32(c));
        // Whole numbers only; no character's value comes near 10^15.
        if (value == U_NO_NUMERIC_VALUE || value < 0 || std::floor(value) != value || value >= 1e15)
            return;
        digits.push_back(static_cast<std::uint64_t>(value));
    });
    if (digits.size() < minimumCardDigits || digits.size() > maximumCardDigits) return false;
    std::uint64_t sum = 0;
    bool doubled = false;
    // Runs from the right with the last digit taken as it is. A doubled 7 gives 14 and counts as
    // 5, the sum of its digits.
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, doubled = !doubled) {
        std::uint64_t value = doubled ? *digit * 2 : *digit;
        if (doubled && value > 9) value -= 9;
        sum += value;
    }
    return sum % 10 == 0;
}

}  // namespace VarekAICore::AIRedactionChecks
