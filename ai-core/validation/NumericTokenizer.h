#pragma once

#include <string_view>
#include <vector>

#include "ai-core/validation/NumericToken.h"

namespace VarekAICore {

// The numeric tokens of a French or English text, in order. Digits of any script read as ASCII
// digits; a space, no-break space or narrow no-break space followed by exactly three digits
// continues a number; "," and "." before a digit are decimal marks; "-" is a sign only before a
// digit and after neither a letter nor a digit; other numerals (fractions, superscripts, Roman
// numerals) give +infinity. Words are lowercased and diacritic-folded, except "à". Never fails.
std::vector<NumericToken> numericTokens(std::string_view text);

}  // namespace VarekAICore
