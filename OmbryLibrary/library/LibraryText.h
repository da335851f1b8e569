// Text rules shared by the library: canonically equivalent texts are equal (records, field
// names, abbreviations), and the blanks a query or a name loses at its ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// canonicallyEqual of two texts.
#include "OmbryLibrary/history/HistoryEntry.h"

namespace OmbryLibrary {

// Lists of equal length whose texts are canonically equal pairwise.
bool canonicallyEqual(const std::vector<std::string>& a, const std::vector<std::string>& b);
// A hash that agrees with canonicallyEqual.
std::size_t canonicalHash(std::string_view text);

// Whether every byte is ASCII.
bool isASCII(std::string_view text);

// The text without spaces and tabs (class Zs and U+0009) at either end; line breaks stay.
std::string_view trimmedBlanks(std::string_view text);
// Whether the scalar is such a blank.
bool isBlank(char32_t scalar);

}  // namespace OmbryLibrary
