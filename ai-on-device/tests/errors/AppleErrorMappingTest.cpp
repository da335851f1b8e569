/*
 * Checks how AppleErrorMapping turns platform exceptions into AIError codes, depending on the
 * system version. A table pairs each exception with its code from 27.0 on and its code on 26.x;
 * the first test walks the table under several overridden versions, then under one below 26. The
 * second test covers what the codes do not show: AIErrors pass through with their payload, and
 * sizes and reset dates survive from some error families but not from others.
 */
#include <gtest/gtest.h>

#include "ai-on-device/errors/AppleErrorMapping.h"
#include "ai-on-device/tools/ToolCallIntercepted.h"
#include "platform/async/Async.h"
#include "platform/foundation_models/LanguageModelErrors.h"
#include "platform/foundation_models/SystemVersion.h"

namespace VarekAIFoundationModels {
namespace {

using namespace OmbryFoundationModels;
using VarekAICore::AIError;

// One fixed instant shared by the errors and the expectations, so a date that passes through the
// mapping can be compared exactly.
const Date resetAt{std::chrono::seconds(1'800'000'000)};

// Stores the error under its static type, so pass the concrete error class: an argument typed as a
// base class would be sliced and mapped as that base.
template <typename Error>
std::exception_ptr failure(Error error) {
    return std::make_exception_ptr(std::move(error));
}

// The name appears in the failure message, since many rows expect the same code and the code alone
// would not tell which one broke.
struct Row {
    const char* name;
    std::exception_ptr error;
    std::string newer;  // the code from 27.0 on
    std::string older;  // the code on 26.x
};

// Two patterns hold in the table. Rows of tables A and B fall back to provider.unknown on 26.x,
// while table C rows have the same code in both columns. The closing rows feed in exceptions the
// mapping has no table for, a thrown int and a null exception_ptr; these must still give a code
// and not crash. A new error case needs a row with both columns filled.
std::vector<Row> rows() {
    using A = LanguageModelErrorCase;
    using B = PrivateCloudComputeErrorCase;
    using C = GenerationErrorCase;
    const std::string unknown = "provider.unknown";
    return {
        // Table A: only from 27.0.
        {"A context",
         failure(LanguageModelError(A::contextSizeExceeded, {4096, 5000, std::nullopt})),
         "context-limit", unknown},
        {"A rate",
         failure(LanguageModelError(A::rateLimited, {std::nullopt, std::nullopt, resetAt})),
         "rate-limited", unknown},
        {"A rate no date", failure(LanguageModelError(A::rateLimited)), "rate-limited", unknown},
        {"A guardrail", failure(LanguageModelError(A::guardrailViolation)), "guardrail", unknown},
        {"A refusal", failure(LanguageModelError(A::refusal)), "refusal", unknown},
        {"A capability", failure(LanguageModelError(A::unsupportedCapability)),
         "provider.unsupported-capability", unknown},
        {"A transcript", failure(LanguageModelError(A::unsupportedTranscriptContent)),
         "provider.unsupported-capability", unknown},
        {"A guide", failure(LanguageModelError(A::unsupportedGenerationGuide)),
         "provider.unsupported-capability", unknown},
        {"A locale", failure(LanguageModelError(A::unsupportedLanguageOrLocale)),
         "unavailable.unsupported-locale", unknown},
        {"A timeout", failure(LanguageModelError(A::timeout)), "timeout", unknown},
        {"A other", failure(LanguageModelError(A::other)), unknown, unknown},
        {"session", failure(LanguageModelSessionError(LanguageModelSessionErrorCase::other)),
         "busy", unknown},
        // Table B.
        {"B network", failure(PrivateCloudComputeError(B::networkFailure)),
         "unavailable.network-required", unknown},
        {"B quota",
         failure(
             PrivateCloudComputeError(B::quotaLimitReached, {std::nullopt, std::nullopt, resetAt})),
         "quota-exceeded", unknown},
        {"B service", failure(PrivateCloudComputeError(B::serviceUnavailable)),
         "unavailable.system-not-ready", unknown},
        {"B other", failure(PrivateCloudComputeError(B::other)), unknown, unknown},
        {"parsing",
         failure(GeneratedContentParsingError(GeneratedContentParsingErrorCase::notJSON)),
         "invalid-output", unknown},
        {"system model", failure(SystemLanguageModelError(SystemLanguageModelErrorCase::other)),
         "unavailable.model-not-ready", unknown},
        // Table C: from 26.0.
        {"C context",
         failure(GenerationError(C::exceededContextWindowSize, {4096, 5000, std::nullopt})),
         "context-limit", "context-limit"},
        {"C assets", failure(GenerationError(C::assetsUnavailable)), "unavailable.model-not-ready",
         "unavailable.model-not-ready"},
        {"C guardrail", failure(GenerationError(C::guardrailViolation)), "guardrail", "guardrail"},
        {"C guide", failure(GenerationError(C::unsupportedGuide)),
         "provider.unsupported-capability", "provider.unsupported-capability"},
        {"C locale", failure(GenerationError(C::unsupportedLanguageOrLocale)),
         "unavailable.unsupported-locale", "unavailable.unsupported-locale"},
        {"C decoding", failure(GenerationError(C::decodingFailure)), "invalid-output",
         "invalid-output"},
        {"C rate", failure(GenerationError(C::rateLimited, {std::nullopt, std::nullopt, resetAt})),
         "rate-limited", "rate-limited"},
        {"C concurrent", failure(GenerationError(C::concurrentRequests)), "busy", "busy"},
        {"C refusal", failure(GenerationError(C::refusal)), "refusal", "refusal"},
        {"C other", failure(GenerationError(C::other)), unknown, unknown},
        // Everything else.
        {"cancellation", failure(OmbryAsync::CancellationError()), "cancelled", "cancelled"},
        {"intercepted", failure(ToolCallIntercepted(VarekAICore::UUID::random())), unknown,
         unknown},
        {"foreign", failure(std::runtime_error("x")), unknown, unknown},
        {"not an exception", std::make_exception_ptr(42), unknown, unknown},
        {"none", std::exception_ptr(), unknown, unknown},
    };
}

TEST(AppleErrorMappingTest, TablesPerVersion) {
    // The flag picks the expected column. 28.1 shows that the newer codes are not tied to major
    // version 27, and 26.4 that a later 26.x release still uses the older ones.
    const std::pair<OperatingSystemVersion, bool> versions[] = {
        {{27, 0, 0}, true}, {{28, 1, 0}, true}, {{26, 0, 0}, false}, {{26, 4, 0}, false}};
    for (const auto& [version, newer] : versions) {
        // Lasts for one pass of the outer loop, so the whole table runs under this version before
        // the next one is set.
        const SystemVersion::Override running(version);
        for (const auto& row : rows()) {
            const auto mapped = AppleErrorMapping::map(row.error);
            EXPECT_EQ(mapped.code(), newer ? row.newer : row.older)
                << row.name << " on " << version.major << "." << version.minor;
        }
    }
    // Below 26 only cancellation and AIErrors keep their meaning.
    const SystemVersion::Override old({25, 9, 0});
    for (const auto& row : rows()) {
        // Derived from the newer column, where cancelled occurs in one row. Every other row must
        // lose its meaning: table C's rate limit is rate-limited on 26.x but provider.unknown on
        // 25.9.
        const auto expected = row.newer == "cancelled" ? "cancelled" : "provider.unknown";
        EXPECT_EQ(AppleErrorMapping::map(row.error).code(), expected) << row.name;
    }
}

TEST(AppleErrorMappingTest, AIErrorsPassUnchangedWithTheirDetails) {
    // The samples carry different details: two sizes, a date, an unavailability reason, nothing, a
    // rejection and a provider category. Comparing the payload as well as the code catches a
    // mapping that rebuilds the error and drops its details.
    const AIError errors[] = {
        AIError::contextLimit(10, 20),
        AIError::rateLimited(resetAt),
        AIError::unavailable(VarekAICore::AIUnavailability::credentialMissing),
        AIError::refusal(),
        AIError::outputRejected({"too-long", 5}),
        AIError::provider(VarekAICore::AIProviderErrorCategory::server)};
    for (const auto& error : errors) {
        const auto mapped = AppleErrorMapping::map(std::make_exception_ptr(error));
        EXPECT_EQ(mapped.code(), error.code());
        EXPECT_EQ(mapped.payload(), error.payload());
    }
    // No version is overridden in this test, so the checks on the newer families rely on the
    // default version being one that maps them; otherwise they would see provider.unknown without
    // details.
    const auto sizes = AppleErrorMapping::map(failure(LanguageModelError(
        LanguageModelErrorCase::contextSizeExceeded, {4096, 5000, std::nullopt})));
    EXPECT_EQ(sizes.contextSize(), 4096);
    EXPECT_EQ(sizes.requiredTokens(), 5000);
    // The same sizes, 4096 and 5000, go in through the older family. The code is still
    // context-limit, but neither size is passed on, so callers must cope with a context limit that
    // has no numbers.
    const auto bare = AppleErrorMapping::map(failure(GenerationError(
        GenerationErrorCase::exceededContextWindowSize, {4096, 5000, std::nullopt})));
    EXPECT_EQ(bare.contextSize(), std::nullopt);
    EXPECT_EQ(bare.requiredTokens(), std::nullopt);
    // A reset date comes only from the newer families.
    EXPECT_EQ(
        AppleErrorMapping::map(failure(LanguageModelError(LanguageModelErrorCase::rateLimited,
                                                          {std::nullopt, std::nullopt, resetAt})))
            .resetAt(),
        resetAt);
    // The exhausted quota keeps its date too, although its code differs from that of a rate limit.
    EXPECT_EQ(AppleErrorMapping::map(
                  failure(PrivateCloudComputeError(PrivateCloudComputeErrorCase::quotaLimitReached,
                                                   {std::nullopt, std::nullopt, resetAt})))
                  .resetAt(),
              resetAt);
    // The error is built with a date, so the empty result shows that the mapping leaves it out,
    // not that there was none.
    EXPECT_EQ(
        AppleErrorMapping::map(failure(GenerationError(GenerationErrorCase::rateLimited,
                                                       {std::nullopt, std::nullopt, resetAt})))
            .resetAt(),
        std::nullopt);
}

}  // namespace
}  // namespace VarekAIFoundationModels
