/*
 * Decides whether the citations in an answer are well formed and refer to identifiers found in the
 * turn's evidence. The constructor establishes a usable pattern with a capture group, which
 * citationIDs relies on without checking again. validate first scans the raw markers when the
 * standard pattern is in use, then extracts identifiers by regular expression and looks each one
 * up.
 */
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
    // This matcher serves only to read the number of capture groups.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->regex().matcher(nothing, status));
    if (U_FAILURE(status) || !matcher || matcher->groupCount() < 1) throw AIError::policyDenied();
}

std::vector<std::string> AICitationValidator::citationIDs(const std::string& text) const {
    const icu::UnicodeString searched = icu::UnicodeString::fromUTF8(text);
    std::vector<std::string> found;
    // Locations and lengths count UTF-16 units of searched, so the identifier is cut from it and
    // not from the UTF-8 text.
    for (const auto& [location, length] : pattern_->matches(searched, 1)) {
        std::string identifier;
        searched.tempSubString(location, length).toUTF8String(identifier);
        found.push_back(std::move(identifier));
    }
    return found;
}

bool AICitationValidator::markersAreWellFormed(std::string_view text) {
    std::size_t from = 0;
    for (;;) {
        std::size_t opening = text.find(markerOpening, from);
        if (opening == std::string_view::npos) return true;
        std::size_t identifierStart = opening + markerOpening.size();
        // The first bracket after the opening ends the marker, so "[ref:a" fails for lack of one,
        // and in "[ref:a b]" the whole "a b" is tested as an identifier.
        std::size_t closing = text.find(']', identifierStart);
        if (closing == std::string_view::npos) return false;
        if (!isValidIdentifier(text.substr(identifierStart, closing - identifierStart)))
            return false;
        from = closing + 1;
    }
}

AIValidationResult AICitationValidator::validate(const std::string& text,
                                                 const AITurnEvidence& evidence) const {
    // The pattern simply skips a marker it cannot match, so without this scan a broken marker
    // would go unnoticed next to valid ones.
    if (standardMarkerSyntax_ && !markersAreWellFormed(text))
        return AIValidationFailures::malformedCitation();
    std::vector<std::string> identifiers;
    try {
        identifiers = citationIDs(text);
    } catch (const AIError&) {
        return AIValidationFailures::unknownCitation();
    }
    // An answer without citations passes unless at least one is required.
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
