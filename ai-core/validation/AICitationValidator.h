#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ai-core/redaction/AICompiledPattern.h"
#include "ai-core/runner/AIOutputValidator.h"

namespace VarekAICore {

// Checks the citation markers of an answer against the identifiers the turn's sources made known.
// The pattern's first capture group is the identifier. With the standard pattern every "[ref:"
// marker must also be well formed ("malformed-citation" wins over the other codes).
// Invariant: the pattern compiled and has at least one capture group.
class AICitationValidator final : public AIOutputValidator {
  public:
    // "[ref:" + identifier + "]", the identifier 1 to 64 of A-Z a-z 0-9 . _ -
    static constexpr std::string_view standardPattern = R"(\[ref:([A-Za-z0-9._\-]{1,64})\])";
    static constexpr std::string_view markerOpening = "[ref:";

    // Fails with AIError "policy-denied" when the pattern does not compile or has no group.
    AICitationValidator(std::string_view pattern, bool requiresAtLeastOne);

    const std::shared_ptr<const AICompiledPattern>& pattern() const { return pattern_; }
    bool requiresAtLeastOne() const { return requiresAtLeastOne_; }
    bool standardMarkerSyntax() const { return standardMarkerSyntax_; }

    // The first group of every non-overlapping match, in order, duplicates kept. Fails with
    // AIError provider "bad-request" when the search outruns the pattern's time limit.
    std::vector<std::string> citationIDs(const std::string& text) const;

    // A search that outruns the time limit rejects the answer: its citations are unverified.
    AIValidationResult validate(const std::string& text,
                                const AITurnEvidence& evidence) const override;

  private:
    static bool markersAreWellFormed(std::string_view text);

    std::shared_ptr<const AICompiledPattern> pattern_;
    bool requiresAtLeastOne_;
    bool standardMarkerSyntax_;
};

}  // namespace VarekAICore
