#pragma once

#include <unicode/unistr.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai-core/redaction/AIRedacting.h"
#include "ai-core/redaction/AIRedactionRule.h"

namespace VarekAICore {

// The redactor of rules applied in order over the normalised text (see MatchingText.h): the
// placeholder brackets are neutralised first, and since later rules see earlier placeholders as
// plain text, where two rules could claim one span the earlier wins. Immutable.
class AIPatternRedactor final : public AIRedacting {
  public:
    // Shortest length the shrinking retry tries when a validator refuses a whole match.
    static constexpr std::int32_t minimumRetryLength = 8;

    explicit AIPatternRedactor(std::vector<AIRedactionRule> rules) : rules_(std::move(rules)) {}

    // EMAIL, IBAN, CARD, NIR, PHONE, IP, built once.
    static const std::vector<AIRedactionRule>& defaultRules();

    // Every "⟦" becomes "[" and every "⟧" "]".
    static std::string neutralizePlaceholderBrackets(std::string_view text);

    using AIRedacting::redact;
    std::string redact(std::string_view text, AIReidentificationMap& map) const override;

    const std::vector<AIRedactionRule>& rules() const { return rules_; }

  private:
    // The text with the rule's accepted matches replaced; nothing when none is accepted.
    static std::optional<icu::UnicodeString> apply(const AIRedactionRule& rule,
                                                   const icu::UnicodeString& text,
                                                   const icu::UnicodeString& normalized,
                                                   AIReidentificationMap& map);

    std::vector<AIRedactionRule> rules_;
};

}  // namespace VarekAICore
