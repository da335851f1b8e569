#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace VarekAICore {

// The Unicode measures and edits the AI layer applies to UTF-8 text. Invalid UTF-8 counts one
// replacement character per bad sequence.

// Drops white-space and line-break characters (the White_Space property: tab, line feed,
// carriage return, next line, the space separators, the line and paragraph separators) at both
// ends.
std::string_view trimWhitespaceAndNewlines(std::string_view text);

// User-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);

// Unicode scalar values.
std::size_t scalarCount(std::string_view text);

// The byte offsets at which the text's extended grapheme clusters begin, followed by the text's
// length (so cluster i spans [boundaries[i], boundaries[i + 1])). Invalid bytes stay in place.
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

// Full Unicode lower-casing in the root locale; invalid sequences become U+FFFD.
std::string lowercased(std::string_view text);

// Whether the scalar has the White_Space property.
bool isWhitespaceScalar(char32_t scalar);

// Whether the text's first scalar has it (a character counts as whitespace by its first scalar).
bool startsWithWhitespace(std::string_view text);

// The canonical composition (NFC), so canonically equivalent texts compare equal.
std::string canonicalComposition(std::string_view text);

// Appends the text as a JSON string: quotes, backslashes and control characters escaped, "/" and
// non-ASCII kept as UTF-8, invalid sequences replaced by U+FFFD.
void appendJSONString(std::string& out, std::string_view text);

// Calls body(scalar) for each Unicode scalar, invalid sequences as U+FFFD.
template <typename Body>
void forEachScalar(std::string_view text, Body&& body);

// Decodes one scalar at index (advancing it); U+FFFD for an invalid sequence.
char32_t decodeScalar(std::string_view text, std::size_t& index);

// Whether the bytes are well-formed UTF-8.
bool isValidUTF8(std::string_view text);

// Appends one Unicode scalar as UTF-8.
void appendScalar(std::string& out, char32_t scalar);

template <typename Body>
void forEachScalar(std::string_view text, Body&& body) {
    std::size_t index = 0;
    while (index < text.size()) body(decodeScalar(text, index));
}

}  // namespace VarekAICore
