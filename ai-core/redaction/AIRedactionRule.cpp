/*
 * Builds the rules that redaction runs: a checked label, a compiled pattern and optional filters.
 * Both constructors end in the same checks, so a rule that exists has a valid label and a non-null
 * pattern. The built-in rules are function-local statics, which C++ initialises once even when
 * threads race for the first use.
 */
#include "ai-core/redaction/AIRedactionRule.h"

#include "ai-core/errors/AIError.h"
#include "ai-core/redaction/AIRedactionChecks.h"

namespace VarekAICore {

bool AIRedactionRule::isValidLabel(std::string_view label) {
    if (label.empty() || label.size() > maximumLabelLength) return false;
    for (char c : label)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Rules made this way have no required character, so their pattern is run on every text.
AIRedactionRule::AIRedactionRule(std::string label, std::string_view pattern, Validator validator)
    : AIRedactionRule(std::move(label), pattern, std::move(validator), std::nullopt) {}

AIRedactionRule::AIRedactionRule(std::string label, std::string_view pattern, Validator validator,
                                 std::optional<char32_t> requiredCharacter)
    : label_(std::move(label)),
      validator_(std::move(validator)),
      requiredCharacter_(requiredCharacter) {
    // Reads the member, since the parameter has been moved from.
    if (!isValidLabel(label_)) throw AIError::policyDenied();
    pattern_ = AICompiledPattern::compile(pattern, true);
    if (!pattern_) throw AIError::policyDenied();
}

// The patterns as stored: every backslash is one character of the pattern.
const AIRedactionRule& AIRedactionRule::email() {
    // The pattern contains a literal "@", so skipping texts without one loses no match. At least
    // one dotted part must follow the first, so "a@b" is not matched.
    static const AIRedactionRule rule(
        "EMAIL",
        R"([A-Z0-9._%+\-]{1,64}@[A-Z0-9](?:[A-Z0-9\-]{0,61}[A-Z0-9])?(?:\.[A-Z0-9](?:[A-Z0-9\-]{0,61}[A-Z0-9])?){1,8})",
        {}, U'@');
    return rule;
}

const AIRedactionRule& AIRedactionRule::iban() {
    // The pattern admits 12 to 35 letters and digits, separators aside; the validator narrows that
    // to 15 to 34 and checks the remainder.
    static const AIRedactionRule rule(
        "IBAN", R"(\b[A-Z]{2}\d{2}(?:[ .\-]?[A-Z0-9]{4}){2,7}(?:[ .\-]?[A-Z0-9]{1,3})?\b)",
        [](const std::string& text) { return AIRedactionChecks::isValidIBAN(text); });
    return rule;
}

const AIRedactionRule& AIRedactionRule::card() {
    static const AIRedactionRule rule(
        "CARD", R"(\b\d(?:[ \-]?\d){12,18}\b)",
        [](const std::string& text) { return AIRedactionChecks::passesLuhn(text); });
    return rule;
}

const AIRedactionRule& AIRedactionRule::nir() {
    // Fifteen characters besides separators. The third group takes 01 to 12 or 20 to 99. With no
    // validator, the pattern alone decides.
    static const AIRedactionRule rule(
        "NIR",
        R"(\b[12][ .\-]?\d{2}[ .\-]?(?:0[1-9]|1[0-2]|[2-9]\d)[ .\-]?(?:\d{2}|2A|2B)[ .\-]?\d{3}[ .\-]?\d{3}[ .\-]?\d{2}\b)");
    return rule;
}

const AIRedactionRule& AIRedactionRule::phone() {
    // The international form starts with a lookbehind because "\b" before "+" would demand a word
    // character there. The national form is ten digits starting with 0.
    static const AIRedactionRule rule(
        "PHONE",
        R"((?:(?<![\w+])(?:\+|00)[1-9]\d{0,2}[ .\-]?(?:\(0\)[ .\-]?)?\d(?:[ .\-]?\d){6,13}\b)|(?:\b0[1-9](?:[ .\-]?\d{2}){4}\b))");
    return rule;
}

const AIRedactionRule& AIRedactionRule::ipv4() {
    static const AIRedactionRule rule(
        "IP",
        R"(\b(?:(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.){3}(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\b)");
    return rule;
}

}  // namespace VarekAICore
