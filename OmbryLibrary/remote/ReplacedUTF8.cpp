/*
 * Makes any bytes valid UTF-8, returning an unchanged copy when they already are.
 */
#include "OmbryLibrary/remote/ReplacedUTF8.h"

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

std::string replacedUTF8(std::string_view bytes) {
    if (VarekAICore::isValidUTF8(bytes)) return std::string(bytes);
    std::string text;
    // One bad byte can grow to the three of U+FFFD.
    text.reserve(bytes.size() + 8);
    VarekAICore::forEachScalar(bytes,
                               [&](char32_t scalar) { VarekAICore::appendScalar(text, scalar); });
    return text;
}

}  // namespace OmbryLibrary
