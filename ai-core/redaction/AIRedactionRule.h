#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ai-core/redaction/AICompiledPattern.h"

namespace VarekAICore {

// One kind of personal data: a label (the placeholder's stem), an expression compiled once,
// an optional validator that confirms a match as it reads in the normalised text, and an optional
// character without which the rule is not tried at all. Immutable; copies share the expression.
// Invariant: the label has 1 to 24 characters from A-Z, 0-9 and "_"; the pattern is compiled
// case-insensitively.
class AIRedactionRule final {
  public:
    // Callable from any thread.
    using Validator = std::function<bool(const std::string&)>;

    static constexpr std::size_t maximumLabelLength = 24;

    // Fails with AIError::policyDenied() for a bad label or a pattern that does not compile;
    // the engine's own error is not passed on.
    AIRedactionRule(std::string label, std::string_view pattern, Validator validator = {});

    // The built-in rules, each compiled once per process on first use.
    static const AIRedactionRule& email();
    static const AIRedactionRule& iban();
    static const AIRedactionRule& card();
    static const AIRedactionRule& nir();
    static const AIRedactionRule& phone();
    static const AIRedactionRule& ipv4();

    static bool isValidLabel(std::string_view label);

    const std::string& label() const { return label_; }
    const std::shared_ptr<const AICompiledPattern>& pattern() const { return pattern_; }
    const Validator& validator() const { return validator_; }
    const std::optional<char32_t>& requiredCharacter() const { return requiredCharacter_; }

  private:
    AIRedactionRule(std::string label, std::string_view pattern, Validator validator,
                    std::optional<char32_t> requiredCharacter);

    std::string label_;
    std::shared_ptr<const AICompiledPattern> pattern_;
    Validator validator_;
    std::optional<char32_t> requiredCharacter_;
};

}  // namespace VarekAICore
