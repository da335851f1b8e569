#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/Async.h"
#include "VarekSecurity/auth/AuthError.h"
#include "VarekSecurity/auth/AuthPolicy.h"
#include "VarekSecurity/keychain/AuthContext.h"

namespace VarekSecurity {

// Whether a policy can be evaluated now, and with which biometry.
struct AuthAvailability {
    BiometryKind biometry = BiometryKind::none;
    bool canEvaluate = false;
    std::optional<AuthError> error;

    bool operator==(const AuthAvailability&) const = default;
};

// Owner authentication. Every requirement continues off the caller's executor for its blocking
// work and resumes the caller on its own executor.
class Authenticator {
  public:
    virtual ~Authenticator() = default;

    virtual OmbryAsync::Awaitable<AuthAvailability> availability(AuthPolicy policy) = 0;
    // A valid context that has just been evaluated successfully (the caller owns it and
    // invalidates it when done), or AuthError. A cancelled task always ends as appCanceled, and
    // every failure invalidates the context it made.
    virtual OmbryAsync::Awaitable<std::shared_ptr<AuthContext>> authenticate(AuthPolicy policy,
                                                                             std::string reason) = 0;
    // The current biometric enrollment hash, or nothing.
    virtual OmbryAsync::Awaitable<std::optional<std::vector<std::uint8_t>>>
    biometryDomainState() = 0;
};

// One authentication reduced to one outcome; never fails and leaves no valid context behind.
OmbryAsync::Awaitable<OwnerCheckOutcome> checkOwner(std::shared_ptr<Authenticator> authenticator,
                                                    std::string reason, AuthPolicy policy);

}  // namespace VarekSecurity
