#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace VarekAICore {

// The text that patterns are matched against: typographic dashes, exotic spaces and fullwidth
// ASCII forms read as plain ASCII. Invariant: every mapped scalar lies in the Basic Multilingual
// Plane and becomes one ASCII character, so the UTF-16 length never changes and a UTF-16 range
// found in the normalised text addresses the same characters of the original.

// The normalised form of one scalar.
char32_t normalizedScalarForMatching(char32_t scalar);

// The scalars of a UTF-8 text, normalised (invalid sequences read as U+FFFD).
std::u32string normalizedForMatching(std::string_view text);

// The same mapping over UTF-16 units; lone surrogates stay as they are.
icu::UnicodeString normalizedForMatching(const icu::UnicodeString& text);

}  // namespace VarekAICore
