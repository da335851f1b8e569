// The owner check: one authentication reduced to one outcome.
#include "VarekSecurity/auth/Authenticator.h"

namespace VarekSecurity {

OmbryAsync::Awaitable<OwnerCheckOutcome> checkOwner(std::shared_ptr<Authenticator> authenticator,
                                                    std::string reason, AuthPolicy policy) {
    std::shared_ptr<AuthContext> context;
    try {
        auto authenticating = authenticator->authenticate(policy, std::move(reason));
        context = co_await std::move(authenticating);
    } catch (const AuthError& error) {
        co_return outcomeOf(error);
    }
    // Success is all this check needs from the context, so it is ended before the cancellation
    // query and neither outcome leaves it valid.
    context->invalidate();
    // A cancellation that arrives after the authentication succeeded still turns the outcome into
    // canceled.
    const bool cancelled = co_await OmbryAsync::isCancelled();
    co_return cancelled ? OwnerCheckOutcome::canceled : OwnerCheckOutcome::confirmed;
}

}  // namespace VarekSecurity
