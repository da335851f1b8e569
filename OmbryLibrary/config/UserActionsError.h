// The failure of reading actions.toml, with the sentence shown to the user ("actions.toml: " and
// the message for invalid).
#pragma once

#include <string>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class UserActionsErrorCase { invalid, tooLarge, unsupportedVersion };

class UserActionsError final : public OmbryCommon::CaseFailure<UserActionsErrorCase, std::string> {
  public:
    static UserActionsError invalid(std::string message) {
        return UserActionsError(Case::invalid, std::move(message));
    }
    static UserActionsError tooLarge() { return UserActionsError(Case::tooLarge, {}); }
    static UserActionsError unsupportedVersion() {
        return UserActionsError(Case::unsupportedVersion, {});
    }
    const std::string& message() const { return payload(); }
    const char* what() const noexcept override { return sentence_.c_str(); }

  private:
    UserActionsError(Case failureCase, std::string message);
    std::string sentence_;
};

}  // namespace OmbryLibrary
