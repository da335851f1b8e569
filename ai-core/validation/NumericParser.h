#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "ai-core/validation/AINumericLexicon.h"
#include "ai-core/validation/AINumericQuantity.h"

namespace VarekAICore {

// Reads the quantities of one token list: digits and number words, French and English idioms of
// time (half an hour, 10:30, 2 h 30), fractions, ordinals, approximations, signs and units.
// Nothing when the list holds an unreadable numeral or a value that cannot be represented.
std::optional<std::vector<AINumericQuantity>> extractQuantities(
    const std::vector<NumericToken>& tokens, const AINumericLexicon& lexicon);

}  // namespace VarekAICore
