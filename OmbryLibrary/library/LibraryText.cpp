// Canonical comparison and hashing, blank trimming.
#include "OmbryLibrary/library/LibraryText.h"

#include <unicode/uchar.h>

#include <functional>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {

// Provides the byte test, list comparison, hashing and end trimming that the library's texts
// share, with Unicode decoding and composition left to the base library.
bool isASCII(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool canonicallyEqual(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t index = 0; index < a.size(); ++index)
        if (!canonicallyEqual(a[index], b[index])) return false;
    return true;
}

std::size_t canonicalHash(std::string_view text) {
    // ASCII text is already in composed form, so it can skip that work. Equal contents hash alike
    // as a string and as a view.
    if (isASCII(text)) return std::hash<std::string_view>{}(text);
    return std::hash<std::string>{}(VarekAICore::canonicalComposition(text));
}

bool isBlank(char32_t scalar) {
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

std::string_view trimmedBlanks(std::string_view text) {
    std::size_t start = 0;
    // start moves on only after a blank, so the break leaves it at the first other scalar.
    for (std::size_t at = 0; at < text.size(); start = at) {
        if (!isBlank(VarekAICore::decodeScalar(text, at))) break;
    }
    std::size_t end = start;
    // end follows the last scalar that is not blank, so inner blanks survive: " a b " gives start
    // 1, end 4 and "a b".
    for (std::size_t at = start; at < text.size();) {
        if (!isBlank(VarekAICore::decodeScalar(text, at))) end = at;
    }
    return text.substr(start, end - start);
}

}  // namespace OmbryLibrary
