// An authenticator that confirms every owner check at once, for app lock tests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VarekSecurity/auth/Authenticator.h"

namespace Ombry::Testing {

// Each answer is a coroutine that awaits nothing, so no prompt or delay comes between the request
// and its result, and the policy passed in changes nothing.
class ConfirmingAuthenticator final : public VarekSecurity::Authenticator {
  public:
    OmbryAsync::Awaitable<VarekSecurity::AuthAvailability> availability(
        VarekSecurity::AuthPolicy) override {
        co_return VarekSecurity::AuthAvailability{VarekSecurity::BiometryKind::none, true,
                                                  std::nullopt};
    }
    OmbryAsync::Awaitable<std::shared_ptr<VarekSecurity::AuthContext>> authenticate(
        VarekSecurity::AuthPolicy, std::string reason) override {
        // A new, non-null context for each call, built from the caller's reason, so two checks
        // share none.
        co_return std::make_shared<VarekSecurity::AuthContext>(reason);
    }
    OmbryAsync::Awaitable<std::optional<std::vector<std::uint8_t>>> biometryDomainState() override {
        // Stays empty on every call, matching the biometry kind none in availability().
        co_return std::nullopt;
    }
};

}  // namespace Ombry::Testing
