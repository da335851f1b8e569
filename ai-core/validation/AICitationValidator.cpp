#include "ai-core/validation/AICitationValidator.h"

#include "ai-core/identifiers/AIIdentifiers.h"
#include "ai-core/validation/AIValidationFailures.h"

namespace VarekAICore {

AICitationValidator::AICitationValidator(std::string_view pattern, bool requiresAtLeastOne)
    : pattern_(AICompiledPattern::compile(pattern, false)),
      requiresAtLeastOne_(requiresAtLeastOne),
      standardMarkerSyntax_(pattern == standardPattern) {
    if (!pattern_) throw AIError::policyDenied();
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString nothing;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->regex().matcher(nothing, status));
    if (U_FAILURE(status) || !matcher || matcher->groupCount() < 1) throw AIError::policyDenied();
}

std::vector<std::string> AICitationValidator::citationIDs(const std::string& text) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString searched = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->regex().matcher(searched, status));
    if (U_FAILURE(status) || !matcher) throw AIError::provider(AIProviderErrorCategory::badRequest);
    matcher->setTimeLimit(AICompiledPattern::matchingTimeLimit, status);
    std::vector<std::string> found;
    while (matcher->find(status)) {
        std::int32_t start = matcher->start(1, status);
        if (U_FAILURE(status)) break;
        if (start < 0) continue;  // the group took no part in this match
        std::string identifier;
        matcher->group(1, status).toUTF8String(identifier);
        found.push_back(std::move(identifier));
    }
    // A time-out ends find() with a failure status: the list would be incomplete.
    if (U_FAILURE(status)) throw AIError::provider(AIProviderErrorCategory::badRequest);
    return found;
}

bool AICitationValidator::markersAreWellFormed(std::string_view text) {
    std::size_t from = 0;
    for (;;) {
        std::size_t opening = text.find(markerOpening, from);
        if (opening == std::string_view::npos) return true;
        std::size_t identifierStart = opening + markerOpening.size();
        std::size_t closing = text.find(']', identifierStart);
        if (closing == std::string_view::npos) return false;
        if (!isValidIdentifier(text.substr(identifierStart, closing - identifierStart)))
            return false;
        from = closing + 1;
    }
}

AIValidationResult AICitationValidator::validate(const std::string& text,
                                                 const AITurnEvidence& evidence) const {
    if (standardMarkerSyntax_ && !markersAreWellFormed(text))
        return AIValidationFailures::malformedCitation();
    std::vector<std::string> identifiers;
    try {
        identifiers = citationIDs(text);
    } catch (const AIError&) {
        return AIValidationFailures::unknownCitation();
    }
    if (identifiers.empty()) {
        if (requiresAtLeastOne_) return AIValidationFailures::missingCitation();
        return std::nullopt;
    }
    for (const auto& identifier : identifiers)
        if (!evidence.citationIDs.contains(identifier))
            return AIValidationFailures::unknownCitation();
    return std::nullopt;
}

}  // namespace VarekAICore
