// Owner authentication against real PAM stacks in a private configuration folder.
#include <security/pam_appl.h>

#include "VarekSecurity/tests/auth/PamFixture.h"

namespace VarekSecurity::Testing::Auth {
namespace {

using Case = AuthErrorCase;
using Mode = ScriptedPrompt::Mode;

class SystemAuthenticatorTest : public PamFixture {};

TEST_F(SystemAuthenticatorTest, TheAcceptedPasswordConfirmsAndAWrongOneFails) {
    writeService(acceptingStack());
    auto prompt = std::make_shared<ScriptedPrompt>(Mode::answer);
    const auto result = authenticateOnce(authenticator(prompt));
    // The text after << is evaluated only when the assertion fails, which is just when the error
    // holds a value.
    ASSERT_FALSE(result.error) << result.error->what();
    ASSERT_TRUE(result.context);
    EXPECT_TRUE(result.context->isValid());
    EXPECT_EQ(prompt->presented(), 1);
    EXPECT_EQ(prompt->lastContent().reason, "unlock the test");
    EXPECT_EQ(prompt->lastContent().account, *realUserAccount());
    EXPECT_FALSE(prompt->lastContent().echoesInput);

    // A prefix of the accepted password. The checker compares the whole token, exits 1, and the
    // stack falls through to pam_deny.
    auto wrong = std::make_shared<ScriptedPrompt>(Mode::answer, "correct horse");
    EXPECT_EQ(complete(checkOwner(authenticator(wrong), "r", AuthPolicy::deviceOwner)),
              OwnerCheckOutcome::failed);
}

TEST_F(SystemAuthenticatorTest, StacksGiveTheirOutcomes) {
    struct Row {
        std::string stack;
        OwnerCheckOutcome outcome;
    };
    // pam_deny refuses, pam_debug returns the PAM_MAXTRIES it is told to, and the third stack
    // names a module that cannot be loaded. The first two are verdicts on the person, while the
    // last two rows say that no verdict was possible.
    const std::vector<Row> rows{
        {"auth required pam_deny.so\n", OwnerCheckOutcome::failed},
        {"auth required pam_debug.so auth=maxtries\n", OwnerCheckOutcome::lockedOut},
        {"auth required pam_module_that_is_not_there.so\n", OwnerCheckOutcome::unavailable},
        // No file for the service and no "other": nothing can be loaded.
        {"", OwnerCheckOutcome::unavailable},
    };
    for (const auto& row : rows) {
        // Earlier rows have written the service file, so it has to be removed again to leave the
        // folder without one.
        if (row.stack.empty()) {
            std::filesystem::remove(configuration().folder.value() /
                                    PamConfiguration::defaultService);
        } else {
            writeService(row.stack);
        }
        // The prompt would give the accepted password, so a refusal comes from the stack and not
        // from the answer.
        auto prompt = std::make_shared<ScriptedPrompt>(Mode::answer);
        EXPECT_EQ(complete(checkOwner(authenticator(prompt), "r", AuthPolicy::deviceOwner)),
                  row.outcome)
            << row.stack;
    }
}

TEST_F(SystemAuthenticatorTest, TheErrorsOfAFailedStackAreKept) {
    writeService("auth required pam_debug.so auth=maxtries\n");
    const auto result =
        authenticateOnce(authenticator(std::make_shared<ScriptedPrompt>(Mode::answer)));
    ASSERT_TRUE(result.error);
    // PAM_MAXTRIES is reported as biometryLockout although no biometry is involved. It is this
    // code's one error for a lockout.
    EXPECT_EQ(*result.error, AuthError(Case::biometryLockout));
    // The file is rewritten while the executor thread from the first run is still alive, and the
    // second authentication follows the new stack.
    writeService("auth required pam_deny.so\n");
    auto second = start(authenticator(std::make_shared<ScriptedPrompt>(Mode::answer)));
    const auto denied = finish(second);
    ASSERT_TRUE(denied.error);
    EXPECT_EQ(*denied.error, AuthError(Case::authenticationFailed));
}

// A cancel that comes from the prompt gives userCanceled. The tests that cancel the task expect
// appCanceled instead, so callers can tell the two apart.
TEST_F(SystemAuthenticatorTest, ThePersonCancellingIsUserCanceled) {
    writeService(acceptingStack());
    const auto result =
        authenticateOnce(authenticator(std::make_shared<ScriptedPrompt>(Mode::cancel)));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, AuthError(Case::userCanceled));
    EXPECT_EQ(outcomeOf(*result.error), OwnerCheckOutcome::canceled);
}

TEST_F(SystemAuthenticatorTest, ATaskCancelledBeforeItStartsShowsNoPrompt) {
    writeService(acceptingStack());
    auto prompt = std::make_shared<ScriptedPrompt>(Mode::answer);
    // This only queues the coroutine. The executor gets its thread in finish(), so the cancel
    // below comes before the first step has run.
    auto future = start(authenticator(prompt));
    task.cancel();
    const auto result = finish(future);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, AuthError(Case::appCanceled));
    EXPECT_EQ(prompt->presented(), 0);
}

TEST_F(SystemAuthenticatorTest, CancellingWhileThePromptWaitsDismissesItOnce) {
    writeService(acceptingStack());
    auto prompt = std::make_shared<ScriptedPrompt>(Mode::hold);
    auto future = start(authenticator(prompt));
    // The thread has to be running before the wait below, because otherwise no question would
    // arrive by the deadline.
    run();
    const auto question = prompt->waitForQuestion();
    ASSERT_TRUE(question);
    task.cancel();
    // run() was already called, so finish() starts no second thread and just waits.
    const auto result = finish(future);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, AuthError(Case::appCanceled));
    EXPECT_EQ(prompt->dismissed.load(), 1);
    // The prompt can no longer answer.
    EXPECT_FALSE(question->answer(acceptedPassword));
}

TEST_F(SystemAuthenticatorTest, CancellingAfterThePasswordWasGivenIsAppCanceled) {
    writeService(acceptingStack());
    auto prompt = std::make_shared<ScriptedPrompt>(Mode::answer);
    // The hook runs inside present(), right after the password was accepted by the request, so the
    // cancel falls between the answer and the final result. `task` is already assigned by then,
    // because authenticateOnce() starts the thread only after start() has returned. Even the right
    // password must not turn a cancelled task into a success.
    prompt->afterPresent = [this] { task.cancel(); };
    const auto result = authenticateOnce(authenticator(prompt));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, AuthError(Case::appCanceled));
    // The answered question had nothing left to dismiss.
    EXPECT_EQ(prompt->dismissed.load(), 0);
}

TEST_F(SystemAuthenticatorTest, WithoutAPromptNothingCanBeEvaluated) {
    writeService(acceptingStack());
    // The stack would accept the password, so the missing prompt is the only obstacle here.
    const auto none = authenticator(nullptr);
    const auto result = authenticateOnce(none);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, AuthError(Case::notInteractive));
    // availability() returns the error inside its value, whereas authenticate() throws the same
    // error.
    EXPECT_EQ(complete(none->availability(AuthPolicy::deviceOwner)),
              (AuthAvailability{BiometryKind::none, false, AuthError(Case::notInteractive)}));
    EXPECT_EQ(complete(checkOwner(none, "r", AuthPolicy::deviceOwner)),
              OwnerCheckOutcome::unavailable);
}

TEST_F(SystemAuthenticatorTest, BiometricPoliciesAreNotAvailable) {
    writeService(acceptingStack());
    auto prompt = std::make_shared<ScriptedPrompt>(Mode::answer);
    const auto system = authenticator(prompt);
    // With the same authenticator the password policy is available, which shows that the refusals
    // below depend on the policy and not on the stack or the prompt.
    EXPECT_EQ(complete(system->availability(AuthPolicy::deviceOwner)),
              (AuthAvailability{BiometryKind::none, true, std::nullopt}));
    // These policies must not fall back to the password. The prompt would answer correctly, yet
    // the count at the end stays 0.
    for (const auto policy : {AuthPolicy::biometricsOnly, AuthPolicy::biometricsOrCompanion}) {
        EXPECT_EQ(
            complete(system->availability(policy)),
            (AuthAvailability{BiometryKind::none, false, AuthError(Case::biometryNotAvailable)}));
        EXPECT_EQ(complete(checkOwner(system, "r", policy)), OwnerCheckOutcome::unavailable);
    }
    EXPECT_EQ(complete(system->biometryDomainState()), std::nullopt);
    EXPECT_EQ(prompt->presented(), 0);
}

TEST_F(SystemAuthenticatorTest, AnOverlongAnswerFails) {
    writeService(acceptingStack());
    // One byte more than the limit, the shortest answer that is too long. It counts as a failed
    // attempt and not as a cancel or a missing service.
    auto prompt = std::make_shared<ScriptedPrompt>(
        Mode::answer, std::string(PasswordRequest::maxAnswerBytes + 1, 'x'));
    EXPECT_EQ(complete(checkOwner(authenticator(prompt), "r", AuthPolicy::deviceOwner)),
              OwnerCheckOutcome::failed);
}

TEST_F(SystemAuthenticatorTest, AnAccountThatFaillockLockedIsLockedOut) {
    // Two failures lock the account; the locked account is refused before any question.
    const auto tally = (configuration().folder.value() / "tally").string();
    // Root needs the extra options because pam_faillock otherwise leaves that account out, and the
    // test may run as root.
    const auto faillock = "pam_faillock.so dir=" + tally +
                          " deny=2 unlock_time=600 even_deny_root root_unlock_time=600 nodelay ";
    // preauth comes first and is requisite, so a locked account ends the stack before pam_exec can
    // ask for a password. An accepted password skips two modules, authfail and pam_deny, and
    // reaches authsucc. A wrong one is recorded by authfail and then refused by pam_deny.
    writeService("auth requisite " + faillock + "preauth\n" +
                 "auth [success=2 default=ignore] pam_exec.so expose_authtok quiet " +
                 checkerPath().string() + "\n" + "auth required " + faillock + "authfail\n" +
                 "auth requisite pam_deny.so\n" + "auth sufficient " + faillock + "authsucc\n");
    auto wrong = std::make_shared<ScriptedPrompt>(Mode::answer, "correct horse");
    // With deny=2 the two attempts bring the count to 2. Both are still reported as failed, and
    // the lock shows from the third attempt on.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(complete(checkOwner(authenticator(wrong), "r", AuthPolicy::deviceOwner)),
                  OwnerCheckOutcome::failed);
    }
    // The right password makes no difference any more: preauth refuses first, and the count of
    // questions below stays 0.
    auto right = std::make_shared<ScriptedPrompt>(Mode::answer);
    const auto result = authenticateOnce(authenticator(right));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, AuthError(Case::biometryLockout));
    // An error made from its numeric code must equal the one made from its case.
    EXPECT_EQ(*result.error, AuthError::fromCode(AuthErrorCode::biometryLockout));
    EXPECT_EQ(right->presented(), 0);
}

// errorOf() is static and works on plain values, so this needs neither the fixture nor a PAM
// stack.
TEST(SystemAuthenticatorMapping, PamResultsMapToErrors) {
    using End = PamAuthentication::ConversationEnd;
    struct Row {
        PamAuthentication::Result result;
        std::optional<AuthError> error;
    };
    // The rows fix an order of precedence: how the conversation ended, then success, then the
    // lockout note, then the PAM status. For example, PAM_AUTH_ERR with the note set is a lockout,
    // but with userCanceled it stays userCanceled. In the last row PAM_SYSTEM_ERR has no case of
    // its own and is carried along as its number.
    const std::vector<Row> rows{
        {{PAM_SUCCESS, End::completed, false}, std::nullopt},
        {{PAM_AUTH_ERR, End::completed, false}, AuthError(Case::authenticationFailed)},
        {{PAM_MAXTRIES, End::completed, false}, AuthError(Case::biometryLockout)},
        // The faillock note turns any refusal into a lockout, never a success into one.
        {{PAM_AUTH_ERR, End::completed, true}, AuthError(Case::biometryLockout)},
        {{PAM_PERM_DENIED, End::completed, true}, AuthError(Case::biometryLockout)},
        {{PAM_SUCCESS, End::completed, true}, std::nullopt},
        // How the conversation ended decides first.
        {{PAM_AUTH_ERR, End::userCanceled, true}, AuthError(Case::userCanceled)},
        {{PAM_CONV_ERR, End::dismissed, false}, AuthError(Case::appCanceled)},
        {{PAM_CONV_ERR, End::noPrompt, false}, AuthError(Case::notInteractive)},
        {{PAM_SYSTEM_ERR, End::completed, false}, AuthError::other(PAM_SYSTEM_ERR)},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SystemAuthenticator::errorOf(row.result), row.error)
            << row.result.status << " locked " << row.result.accountLocked;
    }
}

}  // namespace
}  // namespace VarekSecurity::Testing::Auth
