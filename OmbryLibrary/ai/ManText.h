// Small text measures shared by the manual-page parser, the command explainer and the command
// assistant, over valid UTF-8. White space here is that of a regular expression's "\s": tab,
// line feed, form feed, carriage return and the Unicode separators (spaces, line and paragraph
// separators).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace OmbryLibrary::ManText {

// The text without spaces and tabs at either end.
std::string_view trimmed(std::string_view text);
// The byte range of the first run of two or more white-space characters.
std::optional<std::pair<std::size_t, std::size_t>> firstGap(std::string_view text);
// Every run of white space as one space.
std::string collapsingWhiteSpace(std::string_view text);
// Whether a scalar is white space in the sense above.
bool isPatternWhiteSpace(char32_t scalar);
// The first scalar of a character (U+FFFD for invalid bytes, 0 for no text).
char32_t firstScalar(std::string_view character);
// Whether a character (one grapheme's bytes) is white space or a line end: its first scalar has
// the Unicode White_Space property.
bool isWhiteSpaceCharacter(std::string_view character);
// The text without white-space characters and line ends at either end.
std::string trimmingWhiteSpaceAndLineEnds(std::string_view text);
// Lowercased with the default Unicode case mapping, whatever the locale.
std::string lowercased(std::string_view text);

}  // namespace OmbryLibrary::ManText
