// The system authenticator: PAM on a thread of its own, awaited with cancellation.
#include "VarekSecurity/auth/SystemAuthenticator.h"

#include <security/pam_appl.h>

#include <thread>

#include "platform/async/OneShot.h"

namespace VarekSecurity {

// The conversation is judged first because PAM's status blurs it: a cancelled question surfaces as
// some PAM failure, yet must be reported as userCanceled.
std::optional<AuthError> SystemAuthenticator::errorOf(const PamAuthentication::Result& result) {
    using End = PamAuthentication::ConversationEnd;
    switch (result.conversation) {
        case End::userCanceled:
            return AuthError(AuthErrorCase::userCanceled);
        case End::dismissed:
            return AuthError(AuthErrorCase::appCanceled);
        case End::noPrompt:
            return AuthError(AuthErrorCase::notInteractive);
        case End::tooLong:
            return AuthError(AuthErrorCase::authenticationFailed);
        case End::completed:
            break;
    }
    // pam_faillock refuses a locked account with a plain failure and a note saying why.
    if (result.status != PAM_SUCCESS && result.accountLocked) {
        // Decided before the status switch: PAM_AUTH_ERR with the note becomes biometryLockout,
        // without it authenticationFailed. After PAM_SUCCESS the note is ignored.
        return AuthError(AuthErrorCase::biometryLockout);
    }
    switch (result.status) {
        case PAM_SUCCESS:
            return std::nullopt;
        case PAM_AUTH_ERR:
            return AuthError(AuthErrorCase::authenticationFailed);
        case PAM_MAXTRIES:
            return AuthError(AuthErrorCase::biometryLockout);
        default:
            return AuthError::other(result.status);
    }
}

// Asks the person nothing, so availability and authenticate can share it. The policy is tested
// first: biometricsOnly without a prompt gives biometryNotAvailable, not notInteractive.
std::optional<AuthError> SystemAuthenticator::evaluationRefusal(AuthPolicy policy) const {
    if (policy != AuthPolicy::deviceOwner) return AuthError(AuthErrorCase::biometryNotAvailable);
    if (!prompt_) return AuthError(AuthErrorCase::notInteractive);
    if (!realUserAccount()) return AuthError::other(PAM_USER_UNKNOWN);
    return std::nullopt;
}

OmbryAsync::Awaitable<AuthAvailability> SystemAuthenticator::availability(AuthPolicy policy) {
    auto refusal = evaluationRefusal(policy);
    // Braced initialisers are evaluated left to right, so refusal is tested before it is moved
    // from.
    co_return AuthAvailability{BiometryKind::none, !refusal, std::move(refusal)};
}

OmbryAsync::Awaitable<std::shared_ptr<AuthContext>> SystemAuthenticator::authenticate(
    AuthPolicy policy, std::string reason) {
    // Tested before anything else, so a task that is already cancelled never shows a question.
    const bool cancelledBefore = co_await OmbryAsync::isCancelled();
    if (cancelledBefore) throw AuthError(AuthErrorCase::appCanceled);
    auto context = std::make_shared<AuthContext>(reason);
    if (context->isInvalidated()) throw AuthError(AuthErrorCase::appCanceled);
    if (auto refusal = evaluationRefusal(policy)) {
        context->invalidate();
        throw *refusal;
    }
    const auto account = *realUserAccount();
    auto outcome = OmbryAsync::OneShot<PamAuthentication::Result>::make();
    // PAM blocks while the person types, so it runs off the executor. The detached thread captures
    // its own copies and shared pointers, never this, and so does not depend on the authenticator
    // staying alive.
    std::thread([configuration = configuration_, account, reason, prompt = prompt_,
                 platform = context->platformContext(), outcome] {
        outcome->resolve(PamAuthentication::run(configuration, account, reason, prompt, platform));
    }).detach();
    // A cancellation of the task ends the context, which dismisses a waiting question; the
    // stack then finishes and is waited for.
    auto waiting = outcome->value(OmbryAsync::Notification::OnCancel::keepWaiting,
                                  [context] { context->invalidate(); });
    const auto result = co_await std::move(waiting);
    const bool cancelledAfter = co_await OmbryAsync::isCancelled();
    // Cancellation outranks the PAM result: a correct password that arrives as the task is
    // cancelled still ends as appCanceled, and so does a failure. The second test catches a
    // context that was ended while the task itself does not report cancellation.
    if (cancelledAfter || context->isInvalidated()) {
        context->invalidate();
        throw AuthError(AuthErrorCase::appCanceled);
    }
    if (auto error = errorOf(result)) {
        // Ended before the throw, so no failure leaves a valid context behind.
        context->invalidate();
        throw *error;
    }
    // The one path that leaves the context valid; ending it is now up to the caller.
    co_return context;
}

OmbryAsync::Awaitable<std::optional<std::vector<std::uint8_t>>>
SystemAuthenticator::biometryDomainState() {
    // With no hash to offer, BiometryEnrollment::check reports unavailable here, whatever the
    // baseline.
    co_return std::nullopt;
}

}  // namespace VarekSecurity
