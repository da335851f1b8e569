#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ai-core/runner/AIOutputValidator.h"
#include "ai-core/validation/AINumericLexicon.h"
#include "ai-core/validation/AINumericQuantity.h"

namespace VarekAICore {

// Rejects ("ungrounded-number") an answer stating a quantity that the turn's evidence texts do
// not contain with the same value (to two decimals) and, when the answer gives a unit, the same
// unit. An answer with an unreadable numeral or an unrepresentable value is rejected; in the
// evidence such a numeral only drops the clause it stands in. Reads only the evidence's texts.
class AINumericGroundingValidator final : public AIOutputValidator {
  public:
    explicit AINumericGroundingValidator(AINumericLexicon lexicon) : lexicon_(std::move(lexicon)) {}

    const AINumericLexicon& lexicon() const { return lexicon_; }

    // The quantities of the whole text in order; empty when the text cannot be read.
    std::vector<AINumericQuantity> quantities(std::string_view text) const;

    // The comparison key of a value: rounded to two decimals (halves away from zero), written
    // with a point and without trailing zeros; never "-0". Independent of the process locale.
    static std::string canonicalText(double value);

    AIValidationResult validate(const std::string& text,
                                const AITurnEvidence& evidence) const override;

  private:
    AINumericLexicon lexicon_;
};

}  // namespace VarekAICore
