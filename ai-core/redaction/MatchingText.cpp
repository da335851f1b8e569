#include "ai-core/redaction/MatchingText.h"

#include <unicode/uchar.h>

#include "ai-core/base/UnicodeText.h"

namespace VarekAICore {

char32_t normalizedScalarForMatching(char32_t scalar) {
    if (scalar < 0x80 || scalar > 0xFFFF) return scalar;
    switch (u_charType(UChar32(scalar))) {
        case U_DASH_PUNCTUATION:
            return U'-';
        case U_SPACE_SEPARATOR:
            return U' ';
        default:
            break;
    }
    if (scalar == 0x2212 || scalar == 0xFE63) return U'-';  // minus sign, small hyphen-minus
    if (scalar >= 0xFF01 && scalar <= 0xFF5E) return scalar - 0xFEE0;  // fullwidth ASCII forms
    return scalar;
}

std::u32string normalizedForMatching(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    forEachScalar(text,
                  [&](char32_t scalar) { out.push_back(normalizedScalarForMatching(scalar)); });
    return out;
}

icu::UnicodeString normalizedForMatching(const icu::UnicodeString& text) {
    // The copy shares the text's buffer until the first unit that changes.
    icu::UnicodeString out(text);
    const int32_t length = text.length();
    const char16_t* units = text.getBuffer();
    int32_t first = 0;
    // Surrogates are of category Cs and map to themselves, so unit by unit is scalar by scalar.
    while (first < length && normalizedScalarForMatching(units[first]) == units[first]) ++first;
    if (first == length) return out;
    char16_t* writable = out.getBuffer(-1);
    for (int32_t index = first; index < length; ++index)
        writable[index] = static_cast<char16_t>(normalizedScalarForMatching(writable[index]));
    out.releaseBuffer(length);
    return out;
}

}  // namespace VarekAICore
