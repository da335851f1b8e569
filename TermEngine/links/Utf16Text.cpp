// Conversion of UTF-16 row text to UTF-8, and the patterns run over it.
#include "TermEngine/links/Utf16Text.h"

#include <unicode/unistr.h>

#include <cstdlib>

namespace TermEngine {

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    icu::UnicodeString(false, text.data(), static_cast<std::int32_t>(text.size()))
        .toUTF8String(out);
    return out;
}

std::unique_ptr<const icu::RegexPattern> compileFixedPattern(std::u16string_view literal) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<const icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString(false, literal.data(), static_cast<std::int32_t>(literal.size())), 0,
        status));
    if (U_FAILURE(status) || compiled == nullptr) std::abort();
    return compiled;
}

}  // namespace TermEngine
