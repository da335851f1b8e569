/*
 * Composes the sentence for the user once, in the constructor, and keeps it in the object, so
 * what() only hands out a pointer that stays valid as long as the error does.
 */
#include "OmbryLibrary/config/UserActionsError.h"

namespace OmbryLibrary {

UserActionsError::UserActionsError(Case failureCase, std::string message)
    : CaseFailure(failureCase, std::move(message)) {
    switch (failureCase) {
        case Case::invalid:
            sentence_ = "actions.toml: " + payload();
            break;
        case Case::tooLarge:
            sentence_ = "actions.toml exceeds the 64 KB limit.";
            break;
        case Case::unsupportedVersion:
            sentence_ = "actions.toml requires a newer Ombry version.";
            break;
    }
}

}  // namespace OmbryLibrary
