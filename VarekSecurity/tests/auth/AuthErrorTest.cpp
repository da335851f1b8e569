// The code table, the outcomes, policies and enrollment verdicts.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "VarekSecurity/auth/AuthError.h"
#include "VarekSecurity/auth/AuthPolicy.h"
#include "VarekSecurity/auth/BiometryEnrollment.h"
#include "VarekSecurity/keychain/AuthContext.h"

namespace {

using namespace VarekSecurity;
using Case = AuthErrorCase;

TEST(AuthErrorTest, CodesMapToErrorsAndOutcomes) {
    struct Row {
        std::int64_t code;
        AuthError error;
        OwnerCheckOutcome outcome;
    };
    // Codes -9 and -10 share one error, so a code cannot be recovered from it. Codes without a
    // name of their own keep their number through other(), and 0 is one of them: it is not read as
    // success.
    const std::vector<Row> rows{
        {-1, AuthError(Case::authenticationFailed), OwnerCheckOutcome::failed},
        {-2, AuthError(Case::userCanceled), OwnerCheckOutcome::canceled},
        {-3, AuthError(Case::userFallback), OwnerCheckOutcome::canceled},
        {-4, AuthError(Case::systemCanceled), OwnerCheckOutcome::canceled},
        {-5, AuthError(Case::passcodeNotSet), OwnerCheckOutcome::unavailable},
        {-6, AuthError(Case::biometryNotAvailable), OwnerCheckOutcome::unavailable},
        {-7, AuthError(Case::biometryNotEnrolled), OwnerCheckOutcome::unavailable},
        {-8, AuthError(Case::biometryLockout), OwnerCheckOutcome::lockedOut},
        {-9, AuthError(Case::appCanceled), OwnerCheckOutcome::canceled},
        {-10, AuthError(Case::appCanceled), OwnerCheckOutcome::canceled},
        {-1004, AuthError(Case::notInteractive), OwnerCheckOutcome::unavailable},
        {-1000, AuthError::other(-1000), OwnerCheckOutcome::unavailable},
        {0, AuthError::other(0), OwnerCheckOutcome::unavailable},
    };
    for (const auto& row : rows) {
        const auto error = AuthError::fromCode(row.code);
        EXPECT_EQ(error, row.error) << row.code;
        EXPECT_EQ(outcomeOf(error), row.outcome) << row.code;
    }
    // No code in the table leads to these two errors, so their outcomes are checked separately.
    EXPECT_EQ(outcomeOf(AuthError(Case::policyUnavailable)), OwnerCheckOutcome::unavailable);
    EXPECT_EQ(outcomeOf(AuthError(Case::unsupportedPlatform)), OwnerCheckOutcome::unavailable);
    // Unnamed errors are equal only if their codes are, so two unknown codes stay distinguishable.
    EXPECT_NE(AuthError::other(-1000), AuthError::other(-1001));
}

TEST(AuthErrorTest, NamesAndBiometryTypes) {
    for (const auto policy : allAuthPolicies) EXPECT_EQ(authPolicy(rawValue(policy)), policy);
    // Names are matched with exact case, and an unknown name gives an empty result, not a default
    // policy.
    EXPECT_EQ(authPolicy("DeviceOwner"), std::nullopt);
    EXPECT_EQ(rawValue(OwnerCheckOutcome::lockedOut), "lockedOut");
    // The known types are not contiguous: 3 lies between two of them and still has to give none,
    // as does 5 beyond the last.
    const std::vector<std::pair<std::int64_t, BiometryKind>> types{
        {0, BiometryKind::none},    {1, BiometryKind::touchID}, {2, BiometryKind::faceID},
        {3, BiometryKind::none},    {4, BiometryKind::opticID}, {5, BiometryKind::none}};
    for (const auto& [type, kind] : types) EXPECT_EQ(biometryKindOfType(type), kind) << type;
}

TEST(AuthErrorTest, EnrollmentVerdictLooksAtTheCurrentHashFirst) {
    using Verdict = BiometryEnrollment::Verdict;
    const BiometryEnrollment::Hash none;
    const BiometryEnrollment::Hash one = std::vector<std::uint8_t>{1, 2, 3};
    const BiometryEnrollment::Hash other = std::vector<std::uint8_t>{1, 2, 4};
    // The current hash is the first argument and the baseline the second. Without a current hash
    // the verdict is unavailable whether or not a baseline exists; only then does a missing
    // baseline matter. Swapping the arguments would turn noBaseline into unavailable.
    EXPECT_EQ(BiometryEnrollment::verdict(none, none), Verdict::unavailable);
    EXPECT_EQ(BiometryEnrollment::verdict(none, one), Verdict::unavailable);
    EXPECT_EQ(BiometryEnrollment::verdict(one, none), Verdict::noBaseline);
    EXPECT_EQ(BiometryEnrollment::verdict(one, one), Verdict::unchanged);
    EXPECT_EQ(BiometryEnrollment::verdict(one, other), Verdict::changed);
}

TEST(AuthErrorTest, AContextIsInvalidatedOnceFromAnyNumberOfThreads) {
    auto context = std::make_shared<AuthContext>("reason");
    // This reference keeps the platform object alive, so its count can still be read once the
    // context is gone.
    const auto platform = context->platformContext();
    EXPECT_EQ(context->liveContext(), platform);
    std::vector<std::thread> threads;
    // The threads capture context by reference, so all of them must be joined before it is reset
    // below.
    for (int index = 0; index < 8; ++index) threads.emplace_back([&] { context->invalidate(); });
    for (auto& thread : threads) thread.join();
    context->invalidate();
    EXPECT_FALSE(context->isValid());
    EXPECT_EQ(context->liveContext(), nullptr);
    // Nine calls were made, eight from threads and one after the join, but only the first may
    // reach the platform object.
    EXPECT_EQ(platform->invalidationCount(), 1u);
    context.reset();
    // The destructor invalidates too, but it must not count a second time for a context that has
    // already ended.
    EXPECT_EQ(platform->invalidationCount(), 1u);

    // Dropping the last reference invalidates too.
    auto dropped = std::make_shared<AuthContext>();
    // Fetched before the reset, since the context can no longer be asked for it afterwards.
    const auto droppedPlatform = dropped->platformContext();
    dropped.reset();
    EXPECT_EQ(droppedPlatform->invalidationCount(), 1u);
}

}  // namespace
