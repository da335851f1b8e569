/*
 * Composes the user's sentence once, in the constructor, so that what() only hands out stored
 * characters; the payload appears in it for the invalid case alone.
 */
#include "OmbryLibrary/config/HighlightRulesError.h"

namespace OmbryLibrary {

HighlightRulesError::HighlightRulesError(Case failureCase, std::string message)
    : CaseFailure(failureCase, std::move(message)) {
    switch (failureCase) {
        case Case::invalid:
            sentence_ = "highlights.toml: " + payload();
            break;
        case Case::tooLarge:
            sentence_ = "highlights.toml exceeds the 64 KB limit.";
            break;
        case Case::unsupportedVersion:
            sentence_ = "highlights.toml requires a newer Ombry version.";
            break;
    }
}

}  // namespace OmbryLibrary
